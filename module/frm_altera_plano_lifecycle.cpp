// Creation, activation and closing of the main screen.
#include "module/busy_guard.h"
#include "module/display_rule.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/server/server_result.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"

void TfrmAlteraPlano::netAlteraPlanoVooBeforeConnect(TNetConnection& connection) {
    connection.SetHost(WebURL());
    connection.SetPort(WebPort());
}

void TfrmAlteraPlano::FormCreate(TComponent* sender) {
    TfrmPadraoGrid::FormCreate(sender);
    TShowAvi busy(this, 6);
    netAlteraPlanoVoo->Connect();
    boActive = false;
    for (TScreenRoom* room : Rooms())
        room->RoomFormCreate();
}

void TfrmAlteraPlano::FormActivate(TComponent* sender) {
    TfrmPadraoGrid::FormActivate(sender);
    Repaint();
    for (TScreenRoom* room : Rooms())
        room->RoomFormActivate();
    if (!boPrimVez)
        return;

    TShowAvi busy(this, 6);
    if (IsSmallDisplay())
        SetWindowState(TWindowState::wsMaximized);
    const bool branchFree = !ModuFili();
    medFilial->SetEnabled(branchFree);
    lblFilial->SetEnabled(branchFree);
    btpFilial->SetEnabled(branchFree);

    // Key of the originating screen's row into the header, then the segments once more (the
    // first fill used the context) and the plan of the first segment.
    auto loadFrom = [this](TClientDataSet& source) {
        medSgCia->SetText(source.FieldByName("SGCIA").AsString());
        medSgCiaExit(nullptr);
        medNrVoo->SetText(source.FieldByName("NRVOO").AsString());
        medNrVooExit(nullptr);
        {
            TShowAvi loading(this, 6);
            cdsVooTrecho->SetData(
                Chama("GetVooTrecho", {medFilial->Text(), cdsVoo->FieldByName("CDCIA").AsString(),
                                       cdsVoo->FieldByName("NRVOO").AsString(), DataPlano()}));
        }
        pgcPadrao->SetFocus();
        panPlaVooCiaExit(nullptr);
    };

    if (StLocalCriacao == "PROGRAMA") {
        if (!boActive)
            AtivacaoInicialPagina();
        medFilial->SetText(ComponenteOrigem<TCustomEdit>("medFilial", "an edit").Text());
        edtFilial->SetText(ComponenteOrigem<TCustomEdit>("edtFilial", "an edit").Text());
        TComponent& servedGrid = ComponenteOrigem("dbgVoo_Atendidos");
        const bool served = FormOrigem().ActiveControl() == &servedGrid;
        TClientDataSet& source = ComponenteOrigem<TClientDataSet>(
            served ? "cdsVoo_Atendidos" : "cdsVooProd", "a data set");
        depPlanoVoo->SetDate(DateOf(source.FieldByName("DTHRPLAVOOPV").AsDateTime()));
        loadFrom(source);
    } else {
        if (EmptyString(medFilial->Text())) {
            medFilial->SetText(FiliProc());
            edtFilial->SetText(NomeFiliProc());
        }
        if (StLocalCriacao == "ATE01500") {
            depPlanoVoo->SetDate(
                ComponenteOrigem<TDateEditPlus>("depProxData", "a date edit").Date());
            loadFrom(ComponenteOrigem<TClientDataSet>("cdsVoo_Gerados", "a data set"));
        }
        if (!boActive)
            AtivacaoInicialPagina();
    }
    boPrimVez = false;
}

void TfrmAlteraPlano::AtivacaoInicialPagina() {
    MostraPagina(tshPadrao);
    Repaint();
    boActive = true;
}

void TfrmAlteraPlano::FormClose(TComponent* sender, TCloseAction& action) {
    netAlteraPlanoVoo->Disconnect();
    boStCriado = false;
    frmAlteraPlano = nullptr;
    TfrmPadraoGrid::FormClose(sender, action);
}

void TfrmAlteraPlano::dtsPadraoStateChange(TDataSource& source) {
    TfrmPadraoGrid::dtsPadraoStateChange(source);
    TravaCabecalho();
    HabilitaComandosClasse();
}

void TfrmAlteraPlano::sbtAlterarClick(TComponent* sender) {
    TfrmPadraoGrid::sbtAlterarClick(sender);
    if (pgcPadrao->ActivePage() == tshPadrao && cdsPrevisaoPax->Active())
        dbgPadrao->SetSelectedField(&cdsPrevisaoPax->FieldByName("QTTOTPAXAT"));
    else if (pgcPadrao->ActivePage() == tshTrocaPref && edtSgEquip->CanFocus())
        edtSgEquip->SetFocus();
}

void TfrmAlteraPlano::sbtExcluirClick(TComponent*) {
    if (pgcPadrao->ActivePage() == tshPadrao)
        ExcluiPrevPax();
    else if (pgcPadrao->ActivePage() == tshServico)
        ExcluiServico();
}

void TfrmAlteraPlano::sbtIncluirClick(TComponent* sender) {
    TfrmPadraoGrid::sbtIncluirClick(sender);
    if (pgcPadrao->ActivePage() == tshServico && cdsServPlano->Active()) {
        dbgServPlanoLog->SetSelectedField(&cdsServPlano->FieldByName("CDARVSERV"));
        if (dbgServPlanoLog->CanFocus())
            dbgServPlanoLog->SetFocus();
        TestaTabPrecoSe();
        ValidaServFat();
    }
    TfrmPadraoGrid::sbtIncluirClick(sender);
}

void TfrmAlteraPlano::sbtConfirmarClick(TComponent* sender) {
    TField& code = cdsServPlano->FieldByName("CDSERVICO");
    struct TDetached {
        TField& field;
        TField::ChangeEvent kept;
        ~TDetached() { field.OnChange = std::move(kept); }
    } detached{code, std::move(code.OnChange)};
    code.OnChange = nullptr;
    TfrmPadraoGrid::sbtConfirmarClick(sender);
}

void TfrmAlteraPlano::dbgPadraoKeyPress(TComponent* sender, char32_t& key) {
    TfrmPadraoGrid::dbgPadraoKeyPress(sender, key);
    FiltraTeclaPrevPax(key);
}

Variant TfrmAlteraPlano::Chama(const std::string& method, const std::vector<TCallArg>& args) {
    return CheckResultServ(netAlteraPlanoVoo->Call(method, args), true, 0);
}

TForm& FormOrigem() {
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i) == frmOrig && frmOrig)
            return *frmOrig;
    throw Exception("The screen that opened the flight plan alteration is no longer open");
}

TComponent& ComponenteOrigem(const std::string& name) {
    TForm& origin = FormOrigem();
    if (TComponent* found = origin.FindComponent(name))
        return *found;
    throw Exception("The screen that opened this one (" + origin.Name() + ") has no component '" +
                    name + "'");
}
