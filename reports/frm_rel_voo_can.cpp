// The cancelled flight plans report form: its controls and queries, the checks of its
// parameters and the values it gives the report's query.
#include "reports/frm_rel_voo_can.h"

#include "module/host/busy.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/host/report/report_store.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "reports/rel_voo_can_sql.h"

namespace Cli_ate01502 {
TfrmRelVooCan* frmRelVooCan = nullptr;
// True from the creation of the form in CriaRelVooCan until FormClose. frmRelVooCan keeps its old
// value after that, so the pointer counts only while this is set.
bool boStCriado = false;
} // namespace Cli_ate01502

namespace {

constexpr int cdCancelado = 3;
constexpr int cdCanCobranca = 4;

// The field takes the focus back when its check fails (if it can).
template <class Check> void RefocusOnFailure(TWinControl& field, Check check) {
    // An exception of any type, EAbort included, is thrown on after the refocus, so the caller
    // still stops.
    try {
        check();
    } catch (...) {
        if (field.CanFocus())
            field.SetFocus();
        throw;
    }
}

// The branch query may restrict the branches to those the operator works at: it then names
// the operator as P_CDOPERADOR.
void BindOperator(TADOIBQuery& query) {
    for (const std::string& name : query.ParamNames())
        if (name == "P_CDOPERADOR")
            query.ParamByName(name).SetAsString(Operador());
}

// Focus the control (when it can take it), then show the error and abort.
[[noreturn]] void FailAt(TWinControl& control, const std::string& text) {
    if (control.CanFocus())
        control.SetFocus();
    MensErro(text);
    throw EAbort(); // MensErro aborts; this keeps the compiler informed
}

} // namespace

TfrmRelVooCan::TfrmRelVooCan(TComponent* owner, std::string name)
    : TfrmDadosGerRel(owner, std::move(name)) {
    SetCaption("Plano de Vôo Cancelado");
    SetScreenCode("ATE01502");
    SetReportCode("Ate015");
    SetHelpFile("AteHelp.hlp");
    SetHelpContext(10101502);
    SetBounds(0, 0, 420, 300);
    // The catalog is set before Msg is called; the constructor itself looks up N_Ha_Cia for
    // btpCia.
    msgPadrao->SetCatalog("msgPadrao_ATE01502");

    // The queries and data sources are made before the controls because the search buttons are
    // given their data sources as they are built.
    qryFilial = &Make<TADOIBQuery>("qryFilial");
    qryFilial->SQL.Add(rel_voo_can_sql::Filial);
    TField& code = qryFilial->AddField("CDFILIAL", FieldKind::Text, 4);
    code.SetDisplayLabel("Código");
    code.SetDisplayWidth(10);
    qryFilial->AddField("NMFILIAL", FieldKind::Text, 30).SetDisplayLabel("Nome");
    dtsFilial = &Make<TDataSource>("dtsFilial");
    dtsFilial->SetDataSet(qryFilial);

    qryCompanhia = &Make<TADOIBQuery>("qryCompanhia");
    qryCompanhia->SQL.Add(rel_voo_can_sql::Companhia);
    // Not visible as a column, yet btpCiaClick names it as the field that identifies the chosen
    // company.
    qryCompanhia->AddField("CDCIA", FieldKind::Text, 4).SetVisible(false);
    qryCompanhia->AddField("SGCIA", FieldKind::Text, 5).SetDisplayLabel("Sigla");
    qryCompanhia->AddField("NMCIA", FieldKind::Text, 50).SetDisplayLabel("Nome");
    dtsCompanhia__ = &Make<TDataSource>("dtsCompanhia__");
    dtsCompanhia__->SetDataSet(qryCompanhia);

    panParametros = &Make<TPanel>("panParametros");
    panParametros->SetParent(this);
    panParametros->SetAlign(TAlign::alClient);

    lblFilial = &Make<TLabel>("lblFilial");
    lblFilial->SetParent(panParametros);
    lblFilial->SetCaption("Filial");
    lblFilial->SetBounds(8, 8, 40, 13);
    medCdFilial = &Make<TMaskEdit>("medCdFilial");
    medCdFilial->SetParent(panParametros);
    medCdFilial->SetBounds(8, 24, 41, 21);
    medCdFilial->SetEditMask(">aaaa;0; ");
    medCdFilial->SetMaxLength(4);
    medCdFilial->SetCharCase(TEditCharCase::ecUpperCase);
    medCdFilial->SetColor(clInfoBk);
    medCdFilial->OnChange = [this](TComponent* s) { medCdFilialChange(s); };
    medCdFilial->OnExit = [this](TComponent* s) { medCdFilialExit(s); };
    lblFilial->SetFocusControl(medCdFilial);
    btpFilial = &Make<TBtnPesquisa>("btpFilial");
    btpFilial->SetParent(panParametros);
    btpFilial->SetBounds(50, 24, 21, 21);
    btpFilial->SetHint("Pesquisar");
    btpFilial->SetAssociate(medCdFilial);
    btpFilial->SetTitle("Filial");
    btpFilial->SetDataSource(dtsFilial);
    btpFilial->OnBeforePesq = [this](TComponent* s) { btpFilialBeforePesq(s); };
    btpFilial->OnAfterPesq = [this](TComponent* s) { btpFilialAfterPesq(s); };
    edtNmFilial = &Make<TEdit>("edtNmFilial");
    edtNmFilial->SetParent(panParametros);
    edtNmFilial->SetBounds(72, 24, 240, 21);
    edtNmFilial->SetEnabled(false);
    edtNmFilial->SetColor(clBtnFace);

    grbDataPV = &Make<TGroupBox>("grbDataPV");
    grbDataPV->SetParent(panParametros);
    grbDataPV->SetCaption("Data do Plano de Vôo");
    grbDataPV->SetBounds(8, 52, 304, 48);
    // Makes one label and date field in grbDataPV, the field 44 to the right of the label's left
    // edge: Final at 156 puts its field at 200 to 290, within the box's width of 304. Both fields
    // share one exit handler, which finds the field through its sender.
    auto date = [this](const char* name, const char* labelName, const char* caption, int left) {
        TLabel* l = &Make<TLabel>(labelName);
        l->SetParent(grbDataPV);
        l->SetCaption(caption);
        l->SetBounds(left, 20, 40, 13);
        TDateEditPlus* d = &Make<TDateEditPlus>(name);
        d->SetParent(grbDataPV);
        d->SetBounds(left + 44, 16, 90, 21);
        d->SetColor(clInfoBk);
        d->OnExit = [this](TComponent* s) { depDtIniPVExit(s); };
        l->SetFocusControl(d);
        return std::pair{l, d};
    };
    std::tie(lblDtIniPV, depDtIniPV) = date("depDtIniPV", "lblDtIniPV", "Inicial", 8);
    std::tie(lblDtFinPV, depDtFinPV) = date("depDtFinPV", "lblDtFinPV", "Final", 156);

    grbCompanhia = &Make<TGroupBox>("grbCompanhia");
    grbCompanhia->SetParent(panParametros);
    grbCompanhia->SetCaption("Companhia");
    grbCompanhia->SetBounds(8, 106, 148, 48);
    rbtTCia = &Make<TRadioButton>("rbtTCia");
    rbtTCia->SetParent(grbCompanhia);
    rbtTCia->SetCaption("Todas");
    rbtTCia->SetBounds(8, 20, 56, 17);
    // "Todas" starts checked, so btpCia starts disabled below. The click handlers are attached
    // later, so setting the initial state cannot run them.
    rbtTCia->SetChecked(true);
    rbtLCia = &Make<TRadioButton>("rbtLCia");
    rbtLCia->SetParent(grbCompanhia);
    rbtLCia->SetCaption("Lista");
    rbtLCia->SetBounds(68, 20, 50, 17);
    btpCia = &Make<TBtnPesquisa>("btpCia");
    btpCia->SetParent(grbCompanhia);
    btpCia->SetBounds(120, 18, 21, 21);
    btpCia->SetHint("Pesquisar");
    btpCia->SetAssociate(rbtLCia);
    btpCia->SetTitle("Companhia");
    btpCia->SetDataSource(dtsCompanhia__);
    btpCia->SetEmptyError(msgPadrao->Msg("N_Ha_Cia"));
    btpCia->SetEnabled(false);
    btpCia->OnClick = [this](TComponent* s) { btpCiaClick(s); };
    rbtTCia->OnClick = [this](TComponent* s) { rbtLCiaClick(s); };
    rbtLCia->OnClick = [this](TComponent* s) { rbtLCiaClick(s); };

    grbSituacao = &Make<TGroupBox>("grbSituacao");
    grbSituacao->SetParent(panParametros);
    grbSituacao->SetCaption("Situação");
    grbSituacao->SetBounds(164, 106, 148, 64);
    ckbCancel = &Make<TCheckBox>("ckbCancel");
    ckbCancel->SetParent(grbSituacao);
    ckbCancel->SetCaption("Cancelado");
    ckbCancel->SetBounds(8, 18, 130, 17);
    ckbCancel->SetChecked(true);
    // The tag starts at the code because the box starts checked. A click flips it between the code
    // and 0, so the handlers are attached after the starting state is set.
    ckbCancel->SetTag(cdCancelado);
    ckbCanCob = &Make<TCheckBox>("ckbCanCob");
    ckbCanCob->SetParent(grbSituacao);
    ckbCanCob->SetCaption("Canc. c/ Cobrança");
    ckbCanCob->SetBounds(8, 38, 130, 17);
    ckbCanCob->SetChecked(true);
    ckbCanCob->SetTag(cdCanCobranca);
    ckbCancel->OnClick = [this](TComponent* s) { ckbCancelClick(s); };
    ckbCanCob->OnClick = [this](TComponent* s) { ckbCanCobClick(s); };

    // Uses the caption set at the top, so SetCaption has to come first.
    UseReportDefinitions(HostReportFolder(), Caption());
}

void TfrmRelVooCan::FormCreate(TComponent* sender) {
    TfrmDadosGerRel::FormCreate(sender);
    medCdFilial->SetText(FiliProc());
    Vd_Filial(false);
    // When ModuFili returns true, the label, field and search button are disabled and the person
    // stays with the branch from FiliProc.
    const bool free = !ModuFili();
    lblFilial->SetEnabled(free);
    medCdFilial->SetEnabled(free);
    btpFilial->SetEnabled(free);
}

void TfrmRelVooCan::FormActivate(TComponent* sender) {
    TfrmDadosGerRel::FormActivate(sender);
    Repaint();
}

void TfrmRelVooCan::FormClose(TComponent* sender, TCloseAction& action) {
    TfrmDadosGerRel::FormClose(sender, action);
    // The next CriaRelVooCan then creates a new form instead of showing this one.
    Cli_ate01502::boStCriado = false;
}

// Looks the branch up by code and writes back the code and name found. An empty code stops with an
// error when required and is otherwise accepted without a query; a code with no matching row stops
// in either case. Failures leave by exception, with the focus back on the field where possible.
void TfrmRelVooCan::Vd_Filial(bool required) {
    RefocusOnFailure(*medCdFilial, [&] {
        if (EmptyString(medCdFilial->Text())) {
            if (required)
                MensErro(msgPadrao->Msg("FILIAL"));
            return;
        }
        medCdFilial->SetText(Ajusta(medCdFilial->Text(), 4));
        qryFilial->ParamByName("P_CDFILIAL").SetAsString(medCdFilial->Text());
        // "N" goes with a single code; btpFilialBeforePesq sends "T" with an empty code to fill
        // the search list.
        qryFilial->ParamByName("P_TCDFILIAL").SetAsString("N");
        BindOperator(*qryFilial);
        qryFilial->Open();
        if (qryFilial->IsEmpty())
            MensErro(msgPadrao->Msg("FILI_NCAD"));
        // The code first: writing it empties the name (medCdFilialChange).
        medCdFilial->SetText(qryFilial->FieldByName("CDFILIAL").AsString());
        edtNmFilial->SetText(qryFilial->FieldByName("NMFILIAL").AsString());
    });
}

void TfrmRelVooCan::medCdFilialChange(TComponent*) {
    // The name belongs to the last code looked up, so a change of the code drops it until the next
    // lookup.
    edtNmFilial->SetText("");
}

void TfrmRelVooCan::medCdFilialExit(TComponent*) {
    Vd_Filial(false);
}

void TfrmRelVooCan::btpFilialBeforePesq(TComponent*) {
    qryFilial->ParamByName("P_CDFILIAL").SetAsString("");
    qryFilial->ParamByName("P_TCDFILIAL").SetAsString("T");
    BindOperator(*qryFilial);
    qryFilial->Open();
}

void TfrmRelVooCan::btpFilialAfterPesq(TComponent*) {
    // Code before name, as in Vd_Filial, or the change handler would wipe the name.
    medCdFilial->SetText(qryFilial->FieldByName("CDFILIAL").AsString());
    edtNmFilial->SetText(qryFilial->FieldByName("NMFILIAL").AsString());
}

void TfrmRelVooCan::depDtIniPVExit(TComponent* sender) {
    if (auto* edit = dynamic_cast<TDateEditPlus*>(sender))
        edit->CheckValidDate();
}

void TfrmRelVooCan::rbtLCiaClick(TComponent*) {
    btpCia->SetEnabled(rbtLCia->Checked());
}

void TfrmRelVooCan::btpCiaClick(TComponent*) {
    qryCompanhia->ParamByName("P_CDFILIAL").SetAsString(medCdFilial->Text());
    {
        ActiveShowAvi(this, 1);
        // The destructor calls DeactiveShowAvi even when Open throws, and the block ends before
        // PesquisaLista, so that call is made before the person is asked to choose.
        struct Hide {
            ~Hide() { DeactiveShowAvi(); }
        } hide;
        qryCompanhia->Open();
    }
    std::string chosen;
    // Only a true result replaces stCdCia_; when PesquisaLista returns false, the earlier choice
    // stays.
    if (PesquisaLista(*dtsCompanhia__, "CDCIA", btpCia->Title() + "|" + msgPadrao->Msg("N_Ha_Cia"),
                      chosen))
        stCdCia_ = chosen;
}

void TfrmRelVooCan::ckbCancelClick(TComponent*) {
    ckbCancel->SetTag(ckbCancel->Tag() == cdCancelado ? 0 : cdCancelado);
}

void TfrmRelVooCan::ckbCanCobClick(TComponent*) {
    ckbCanCob->SetTag(ckbCanCob->Tag() == cdCanCobranca ? 0 : cdCanCobranca);
}

void TfrmRelVooCan::CheckDates() {
    depDtIniPV->CheckValidDate();
    depDtFinPV->CheckValidDate();
}

// Run before print, preview and save. MensErro and FailAt do not return, so the first problem is
// the one shown and later checks can rely on earlier ones: the dates are compared only once both
// are filled. Equal dates pass.
void TfrmRelVooCan::CheckOutput() {
    Vd_Filial(true);
    CheckDates();
    if (depDtIniPV->IsEmpty())
        FailAt(*depDtIniPV, msgPadrao->Msg("DtIni_Vaz"));
    if (depDtFinPV->IsEmpty())
        FailAt(*depDtFinPV, msgPadrao->Msg("DtFin_Vaz"));
    if (depDtFinPV->Date() < depDtIniPV->Date())
        FailAt(*depDtIniPV, msgPadrao->Msg("DtIni>DtFin"));
    // "Lista" without a chosen company is refused; with "Todas" an earlier choice in stCdCia_ is
    // ignored, here and in the report parameters.
    if (rbtLCia->Checked() && EmptyString(stCdCia_))
        FailAt(*rbtLCia, msgPadrao->Msg("Cia_Vaz"));
    if (!ckbCancel->Checked() && !ckbCanCob->Checked())
        FailAt(*ckbCancel, msgPadrao->Msg("Sit_Vaz"));
}

void TfrmRelVooCan::sbtPrintClick(TComponent* sender) {
    // A failed check leaves by exception, so the base class never starts the output. Preview and
    // save work the same way.
    CheckOutput();
    TfrmDadosGerRel::sbtPrintClick(sender);
}

void TfrmRelVooCan::sbtPreviewClick(TComponent* sender) {
    CheckOutput();
    TfrmDadosGerRel::sbtPreviewClick(sender);
}

void TfrmRelVooCan::sbtSalvarComoClick(TComponent* sender) {
    CheckOutput();
    TfrmDadosGerRel::sbtSalvarComoClick(sender);
}

void TfrmRelVooCan::sbtReportEditClick(TComponent* sender) {
    // Editing the report needs less than output: the branch and dates may be empty, and the
    // company and situation are not checked. The dates are compared only when both are filled.
    Vd_Filial(false);
    CheckDates();
    if (!depDtIniPV->IsEmpty() && !depDtFinPV->IsEmpty() && depDtFinPV->Date() < depDtIniPV->Date())
        FailAt(*depDtIniPV, msgPadrao->Msg("DtIni>DtFin"));
    TfrmDadosGerRel::sbtReportEditClick(sender);
}

void TfrmRelVooCan::rpddPadraoBeforeGetQueryParams(TReportParams& parameters) {
    const bool comCobranca = ckbCanCob->Checked();
    parameters.Set("P_CDFILIAL", medCdFilial->Text());
    parameters.Set("DTINIPV", Variant::FromDateTime(depDtIniPV->Date()));
    parameters.Set("DTFINPV", Variant::FromDateTime(depDtFinPV->Date()));
    parameters.Set("CDCIA", rbtTCia->Checked() ? std::string("T") : stCdCia_);
    // An unchecked box sends 0 rather than leaving its parameters out. With both checked the
    // report gets CA 3, SE 4, VA 5, PE 6; with only ckbCancel 3, 0, 0, 0; with only ckbCanCob 0,
    // 4, 5, 6.
    parameters.Set("CA", ckbCancel->Checked() ? cdCancelado : 0);
    parameters.Set("SE", comCobranca ? cdCanCobranca : 0);
    parameters.Set("VA", comCobranca ? 5 : 0);
    parameters.Set("PE", comCobranca ? 6 : 0);
}

void CriaRelVooCan() {
    using namespace Cli_ate01502;
    Screen->SetCursor(TCursor::crHourGlass);
    // The destructor puts the default cursor back however the function ends, by return or
    // exception.
    struct Restore {
        ~Restore() { Screen->SetCursor(TCursor::crDefault); }
    } restore;
    if (!boStCriado) {
        frmRelVooCan = &CreateForm<TfrmRelVooCan>(nullptr);
        // Set only after CreateForm returns, so a failed creation is tried again on the next call.
        boStCriado = true;
    }
    TfrmRelVooCan* form = frmRelVooCan;
    form->ShowModal();
    // FormClose clears the flag, so the form is touched after ShowModal only if it did not go
    // through there.
    if (boStCriado)
        form->SetWindowState(TWindowState::wsNormal);
}
