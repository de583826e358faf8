// The events of the services set: the checks before a row is inserted or edited, a new row's
// defaults, the lookup of a typed code, the validation before a post, the post itself (the
// set's pending changes to the server, services and forecast reloaded from its answer) and the
// current row's proportion list and passenger name.
#include <cmath>

#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/host/dialogs.h"
#include "module/host/helpers.h"
#include "module/host/login.h"
#include "module/host/query/adoibquery.h"
#include "module/server_error_rule.h"
#include "platform/data/clock.h"
#include "services/services_page.h"

namespace {

bool Empty(const TField& field) {
    return field.IsNull() || EmptyString(field.AsString());
}

} // namespace

// Takes the user to the place where the field is entered and then reports the error. Type,
// proportion and loading have controls outside the grid. The last two fall back to their grid
// column when their entry cannot take the focus, as when its panel is hidden.
void TServicesPage::ParaNoCampo(const std::string& field, const std::string& message) {
    TClientDataSet& cds = *frm.cdsServPlano;
    if (field == "IDTIPSCBOSP") {
        if (cbbProporcao->CanFocus())
            cbbProporcao->SetFocus();
    } else if (field == "NRPROPAXSP" && dbePropFixa->CanFocus()) {
        dbePropFixa->SetFocus();
    } else if (field == "VRLOADSESP" && dbeLoading->CanFocus()) {
        dbeLoading->SetFocus();
    } else {
        dbgServPlanoLog->SetSelectedField(&cds.FieldByName(field));
        if (dbgServPlanoLog->CanFocus())
            dbgServPlanoLog->SetFocus();
    }
    // The message comes last because callers rely on it to stop the operation; the focus must have
    // moved by then.
    MensErro(message);
}

// Requires a price table in force on the plan's day. The query is reopened on each call, so a
// table entered meanwhile is seen, and the first table that covers the day ends the search.
void TServicesPage::TestaTabPrecoSe() {
    qryTabPrecoSe->Close();
    qryTabPrecoSe->Open();
    const TDateTime day = DateOf(frm.depPlanoVoo->Date());
    for (qryTabPrecoSe->First(); !qryTabPrecoSe->Eof(); qryTabPrecoSe->Next()) {
        const TField& from = qryTabPrecoSe->FieldByName("DTINIVIGTAB");
        const TField& to = qryTabPrecoSe->FieldByName("DTFIMVIGTAB");
        // An empty end is a date long past: such a table is never in force.
        if (from.IsNull() || to.IsNull())
            continue;
        // Times are dropped and both ends count: a table from the 1st to the 31st still covers a
        // plan on the evening of the 31st.
        if (DateOf(from.AsDateTime()) <= day && day <= DateOf(to.AsDateTime()))
            return;
    }
    // No table covers the day. A row still being entered is dropped before the message, so it does
    // not stay open behind it.
    if (frm.cdsServPlano->Editing())
        frm.cdsServPlano->Cancel();
    MensErro(frm.msgPadrao->Msg("not_tab"));
}

// Refuses a new row before it exists, when no price table is in force, when ValidaServFat objects
// or when the segment's situation is "3". With no segment selected the last check is passed over.
void TServicesPage::cdsServPlanoBeforeInsert(TClientDataSet&) {
    TestaTabPrecoSe();
    frm.ValidaServFat();
    const TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (segment && segment->IDSITABASPV == "3")
        MensErro(frm.msgPadrao->Msg("nao_manut_voocancel"));
}

// Ties the new row to the selected segment and gives it its starting values. The quantities start
// at 0 rather than null, so they can be summed at once.
void TServicesPage::cdsServPlanoNewRecord(TClientDataSet& cds) {
    if (const TVOOTRECHO* segment = frm.TrechoSelecionado()) {
        cds.FieldByName("CDFILIAL").SetAsString(segment->CDFILIAL);
        cds.FieldByName("CDCIA").SetAsString(segment->CDCIA);
        cds.FieldByName("NRVOO").SetAsString(segment->NRVOO);
        cds.FieldByName("CDTRECHO").SetAsString(segment->CDTRECHO);
        cds.FieldByName("DTHRPLAVOOPV").SetAsDateTime(segment->DTHRPLAVOOPV);
    }
    for (const char* quantity : {"QTSESBYPRSP", "QTSESOLICSP", "QTSERVFIXSP", "QTCORTSERVSP"})
        cds.FieldByName(quantity).SetAsFloat(0);
    for (const char* flag : {"IDSITSERSP", "IDSEREXTSP", "IDSTKDTSP"})
        cds.FieldByName(flag).SetAsString("1");
    cds.FieldByName("CDUSRRESPSP").SetAsString(Operador());
    // Code "5" and position 4 are the same type and must change together. The list stays disabled
    // until the service is known; cdsServPlanoDSSERVICOChange enables it when the description
    // arrives.
    cds.FieldByName("IDTIPSCBOSP").SetAsString("5");
    cbbProporcao->SetItemIndex(4);
    cbbProporcao->SetEnabled(false);
}

// On a new row another code makes the descriptions stale. Emptying DSSERVICO also matters to
// Vd_CdServico, which skips the lookup as long as a description is present.
void TServicesPage::cdsServPlanoCodigoChange(TField& field) {
    TClientDataSet& cds = field.DataSet();
    if (cds.State() != TDataSetState::dsInsert)
        return;
    for (const char* f : {"DSSERVICO", "SGCLASSE", "IDCICLO"})
        cds.FieldByName(f).Clear();
}

void TServicesPage::cdsServPlanoDSSERVICOChange(TField& field) {
    cbbProporcao->SetEnabled(!Empty(field));
}

// Keeps the list in step when the code is written from elsewhere: "3" selects position 2, and an
// empty or unknown code selects nothing. After a choice in the list itself the position already
// matches and is not set again.
void TServicesPage::cdsServPlanoIDTIPSCBOSPChange(TField& field) {
    const std::string code = field.AsString();
    const int position = code.size() == 1 && code[0] >= '1' && code[0] <= '5' ? code[0] - '1' : -1;
    if (cbbProporcao->ItemIndex() != position)
        cbbProporcao->SetItemIndex(position);
}

// Looks up the typed code and has Joga_Valores_Cad fill the row from the service found. A
// description already present means the code has been resolved, so repeated calls cost no server
// call. An empty code is an error only when required is true.
void TServicesPage::Vd_CdServico(bool required) {
    TClientDataSet& cds = *frm.cdsServPlano;
    if (!Empty(cds.FieldByName("DSSERVICO")))
        return;
    TField& code = cds.FieldByName("CDARVSERV");
    code.SetAsString(Ajusta(code.AsString(), 20));
    if (Empty(code)) {
        if (required)
            ParaNoCampo("CDARVSERV", frm.msgPadrao->Msg("serv_null"));
        return;
    }
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        return;
    Variant airline = segment->CDCIA, flight = segment->NRVOO, segmentCode = segment->CDTRECHO;
    {
        TShowAvi busy(&frm, 1);
        frm.cdsPesqCadServico->SetData(
            frm.Chama("GetPesqCadServ", {&airline, code.AsString(), "", frm.medFilial->Text(),
                                         frm.DataPlano(), &flight, &segmentCode}));
    }
    // Nothing found is told first; the row is filled only from a service found.
    if (frm.cdsPesqCadServico->IsEmpty()) {
        // An unknown code stops a new row; an existing row is simply left as it is.
        if (cds.State() == TDataSetState::dsInsert)
            ParaNoCampo("CDARVSERV", frm.msgPadrao->Msg("serv_erro"));
        return;
    }
    Joga_Valores_Cad();
}

// Decides whether a row may be edited. The delivery number in the row is tested first because that
// needs no server call.
void TServicesPage::cdsServPlanoBeforeEdit(TClientDataSet& cds) {
    if (!Empty(cds.FieldByName("NRDELIVERY")))
        MensErro(frm.msgPadrao->Msg("not_altera_del_gerado"));
    frm.ValidaServFat();
    {
        TShowAvi busy(&frm, 1);
        // The server is asked for the item's present situation, since the row on the screen may be
        // older; "2" refuses the edit. The answer stays in cdsTestaServ, and cdsServPlanoAfterEdit
        // reads it next.
        cdsTestaServ->SetData(frm.Chama(
            "GetTestaServ",
            {cds.FieldByName("CDFILIAL").AsString(), cds.FieldByName("CDCIA").AsString(),
             cds.FieldByName("NRVOO").AsString(), cds.FieldByName("CDTRECHO").AsString(),
             cds.FieldByName("DTHRPLAVOOPV").AsVariant(), cds.FieldByName("CDSERVICO").AsString(),
             cds.FieldByName("NRITEMPLANSP").AsString()}));
    }
    if (cdsTestaServ->FieldByName("IDSITSERSP").AsString() == "2")
        MensErro(frm.msgPadrao->Msg("not_altera_del_gerado"));
}

// Remembers the production quantity before the user changes it, for cdsServPlanoBeforePost to
// store as the previous one. An edit from 12 to 15 is posted with QTANTAPRODSP 12 and QTREALPROD
// 15.
void TServicesPage::cdsServPlanoAfterEdit(TClientDataSet& cds) {
    doQtAnterior = cds.FieldByName("QTATUAPRODSP").AsFloat();
    if (Empty(cds.FieldByName("CDAGRDECO")))
        cds.FieldByName("CDAGRDECO")
            .SetAsVariant(cdsTestaServ->FieldByName("CDAGRDECO").AsVariant());
}

// Completes the row and checks it; the first failed check stops the post.
void TServicesPage::cdsServPlanoBeforePost(TClientDataSet& cds) {
    // CancelaServico changes only the situation and the time, so a cancellation passes without
    // these checks.
    if (boCancel)
        return;
    const TMessages& msg = *frm.msgPadrao;
    // The code is resolved first because the lookup fills fields that the checks below read.
    Vd_CdServico(true);
    // Taking the focus to the grid makes a proportion or loading entry still in use run its exit
    // handler, so its calculation is in the row before the checks.
    if (dbgServPlanoLog->CanFocus())
        dbgServPlanoLog->SetFocus();
    for (const char* quantity : {"QTSESBYPRSP", "QTSESOLICSP", "QTCORTSERVSP", "QTSERVFIXSP"})
        if (cds.FieldByName(quantity).IsNull())
            cds.FieldByName(quantity).SetAsFloat(0);
    cds.FieldByName("QTREALPROD").SetAsVariant(cds.FieldByName("QTATUAPRODSP").AsVariant());
    const std::string type = cds.FieldByName("IDTIPSCBOSP").AsString();
    auto num = [&cds](const char* f) { return cds.FieldByName(f).AsFloat(); };
    if (type == "3") {
        // The passengers with stand-by as the server gave them; a new row has none yet, and then
        // the class's passengers choose the band, as the server does.
        const TField& withStandby = cds.FieldByName("QTTOTPAX_STBY");
        const double passengers = withStandby.IsNull() ? num("QTTOTPAXAT") : withStandby.AsFloat();
        // This type needs a proportion band for the branch, airline, service and passenger count.
        // The post is refused when none is found.
        qryPropServico->Close();
        qryPropServico->ParamByName("P_CDFILIAL")
            .SetAsString(cds.FieldByName("CDFILIAL").AsString());
        qryPropServico->ParamByName("P_CDCIA").SetAsString(cds.FieldByName("CDCIA").AsString());
        qryPropServico->ParamByName("P_CDSERVICO")
            .SetAsString(cds.FieldByName("CDSERVICO").AsString());
        qryPropServico->ParamByName("P_QTTOTPAX").SetAsFloat(passengers);
        qryPropServico->Open();
        if (qryPropServico->IsEmpty())
            ParaNoCampo("IDTIPSCBOSP", msg.Msg("tab_prop_erro"));
    }
    if (type == "2" && num("NRPROPAXSP") == 0)
        ParaNoCampo("NRPROPAXSP", msg.Msg("nrprop_null"));
    if (type == "4" && num("VRLOADSESP") == 0)
        ParaNoCampo("VRLOADSESP", msg.Msg("vrload_null"));
    if (type.empty())
        ParaNoCampo("IDTIPSCBOSP", msg.Msg("proporcao_null"));
    // A fixed service may consist of stand-by alone: 0 fixed and 3 stand-by pass, 0 and 0 do not.
    if (num("QTSERVFIXSP") + num("QTSESBYPRSP") == 0 && type == "5") {
        std::string text = msg.Msg("QTDE_OBR1");
        // The message has places for two labels. Each search starts again from the beginning, so
        // the first "%s" receives the label of QTSERVFIXSP and the next that of QTSESBYPRSP; a
        // text with fewer places is left as it is.
        for (const char* field : {"QTSERVFIXSP", "QTSESBYPRSP"}) {
            const std::size_t at = text.find("%s");
            if (at != std::string::npos)
                text.replace(at, 2, cds.FieldByName(field).DisplayLabel());
        }
        ParaNoCampo("QTSERVFIXSP", text);
    }
    // This holds for every type. The courtesy quantity does not count, so a row with 5 courtesy
    // and nothing else is refused.
    if (num("QTSESOLICSP") == 0 && num("QTSERVFIXSP") == 0 && num("QTSESBYPRSP") == 0)
        ParaNoCampo("QTSESOLICSP", msg.Msg("qtdefixa_qtdesoli_obr"));
    if (cds.FieldByName("QTSERFATSP").IsNull())
        ParaNoCampo("QTSERFATSP", msg.Msg("QTDEAFAT_OBR"));
    if (!frm.Vd_PeriodoFaturamento(&cds))
        throw EAbort();
    // A new row has no earlier production, so its previous quantity is 0. An edited row takes the
    // one kept by cdsServPlanoAfterEdit.
    if (cds.State() == TDataSetState::dsInsert) {
        cds.FieldByName("DTHRINCSESP").SetAsDateTime(Now());
        cds.FieldByName("QTANTAPRODSP").SetAsFloat(0);
        cds.FieldByName("QTSESBYUTSP").SetAsFloat(0);
    } else {
        cds.FieldByName("QTANTAPRODSP").SetAsFloat(doQtAnterior);
    }
    for (const char* price : {"VRPRUDOLSESP", "VRPRURESESP"})
        if (cds.FieldByName(price).IsNull())
            cds.FieldByName(price).SetAsFloat(0);
}

// Sends the pending changes of the services set with the plan they belong to, and reloads services
// and forecast from the answer. Both the post and the deletion in the grid end here.
void TServicesPage::EnviaServicos() {
    TClientDataSet& cds = *frm.cdsServPlano;
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        throw Exception("Nenhum trecho escolhido: os serviços não têm plano para onde ir.");
    Variant branch = segment->CDFILIAL, airline = segment->CDCIA, flight = segment->NRVOO,
            code = segment->CDTRECHO, date = Variant::FromDateTime(segment->DTHRPLAVOOPV),
            situation = segment->IDSITABASPV;
    TShowAvi busy(&frm, 1);
    const Variant answer = frm.Chama(
        "SetServPlano", {&branch, &airline, &flight, &code, &date, &situation,
                         cds.FieldByName("CDSERVICO").AsString(),
                         frm.cdsPlanoVoo->FieldByName("DTHRABASTPV").AsVariant(),
                         frm.cdsPlanoVoo->FieldByName("CDEQUIP").AsString(),
                         frm.cdsPlanoVoo->FieldByName("SGPREFIXO").AsString(), cds.Delta()});
    cds.SetData(answer[0]);
    frm.cdsPrevisaoPax->SetData(answer[1]);
    // The reloaded rows become the unchanged state. Without this step ChangeCount could still
    // report changes that the server has already taken.
    cds.MergeChangeLog();
}

// Sends the posted row and returns to it. The item number is read before sending, because the
// reload replaces the rows and loses the current position.
void TServicesPage::cdsServPlanoAfterPost(TClientDataSet& cds) {
    try {
        const std::string item = cds.FieldByName("NRITEMPLANSP").AsString();
        if (cds.ChangeCount() > 0)
            EnviaServicos();
        cds.Locate("NRITEMPLANSP", std::stod(item.empty() ? "0" : item));
        MostraPassageiro();
    } catch (...) {
        TServerErrorCall rule;
        rule.catalog = frm.msgPadrao;
        rule.bareKeys = {"serv_setor_null", "serv_sem_compos", "receita_sem_setor"};
        rule.bareKeyTest = TBareKeyTest::BeforeRepaint;
        // Gives the error rule the way to drop the pending changes, so that a refused row need not
        // stay in the set and go out with the next post.
        rule.undo = [&cds] { cds.CancelUpdates(); };
        ApplyServerErrorRule(std::current_exception(), rule);
    }
}

// The passenger's name belongs only to services whose IDSERVESP is "2"; on other rows the entry
// and its label are hidden.
void TServicesPage::MostraPassageiro() {
    const bool special = frm.cdsServPlano->FieldByName("IDSERVESP").AsString() == "2";
    dbeNmPassageiro->SetVisible(special);
    lblPassageiro->SetVisible(special);
}

// Shows the type, panel and passenger of the row just reached. cbbProporcaoChange also calls it to
// restore the display after a refused edit.
void TServicesPage::cdsServPlanoAfterScroll(TClientDataSet& cds) {
    const std::string code = cds.FieldByName("IDTIPSCBOSP").AsString();
    cbbProporcao->SetItemIndex(code.size() == 1 && code[0] >= '1' && code[0] <= '5' ? code[0] - '1'
                                                                                    : -1);
    AplicaPainelProporcao();
    MostraPassageiro();
}

void TServicesPage::dtsServPlanoStateChange(TDataSource&) {
    TClientDataSet& cds = *frm.cdsServPlano;
    const TDataSetState state = cds.State();
    for (int i = 0; i < dbgServPlanoLog->Columns().Count(); ++i) {
        TColumn& column = dbgServPlanoLog->Columns()[i];
        if (!SameText(column.FieldName(), "CDARVSERV"))
            continue;
        // The code can be typed only while a row is inserted, so an existing service cannot be
        // turned into another. The search button appears during both insert and edit.
        column.SetReadOnly(state != TDataSetState::dsInsert);
        column.SetButtonStyle(Editing(state) ? TColumnButtonStyle::cbsEllipsis
                                             : TColumnButtonStyle::cbsNone);
    }
    // The proportion controls need a row to act on: one being inserted, or any row of an open set.
    const bool enabled = state == TDataSetState::dsInsert || (cds.Active() && !cds.IsEmpty());
    for (TControl* control : panProp->ChildControls())
        control->SetEnabled(enabled);
}
