// The proportion strip below the services grid, the derived quantities of a row, and the two
// fills of a new row: from the service catalog and from the services configured for the flight.
#include "module/busy_guard.h"
#include "module/frm_altera_plano.h"
#include "module/server_error_rule.h"
#include "services/services_page.h"

namespace {

double Num(TClientDataSet& cds, const char* field) {
    return cds.FieldByName(field).AsFloat(); // an empty value counts as 0
}

void Set(TClientDataSet& cds, const char* field, const Variant& value) {
    cds.FieldByName(field).SetAsVariant(value);
}

} // namespace

// Shows the entry that belongs to the list's position. Positions start at 0 while the codes in
// IDTIPSCBOSP start at 1, so position 1 is code "2" (fixed proportion) and position 3 is code "4"
// (loading). At the other positions, and at -1 for no choice, both panels are hidden.
void TServicesPage::AplicaPainelProporcao() {
    const int position = cbbProporcao->ItemIndex();
    panLoading->SetVisible(position == 3);
    panPropFixa->SetVisible(position == 1);
}

// Rebuilds the two derived quantities from the row's parts. With 10 requested, 2 fixed, 1 stand-by
// and 3 courtesy, QTSERFATSP becomes 12 and QTATUAPRODSP becomes 16. When IDTPPRECO is "2",
// QTSERFATSP is 1 whatever the quantities are.
void TServicesPage::cdsServPlanoQuantidadeChange(TField& field) {
    TClientDataSet& cds = field.DataSet();
    // A row that is not being edited keeps the totals it was loaded with.
    if (!cds.Editing())
        return;
    const double requested = Num(cds, "QTSESOLICSP"), fixed = Num(cds, "QTSERVFIXSP");
    cds.FieldByName("QTSERFATSP")
        .SetAsFloat(cds.FieldByName("IDTPPRECO").AsString() == "2" ? 1.0 : requested + fixed);
    cds.FieldByName("QTATUAPRODSP")
        .SetAsFloat(requested + fixed + Num(cds, "QTSESBYPRSP") + Num(cds, "QTCORTSERVSP"));
}

// The courtesy quantity counts in QTATUAPRODSP but not in QTSERFATSP, so only the first is rebuilt
// here. The sum must stay the same as in cdsServPlanoQuantidadeChange.
void TServicesPage::cdsServPlanoQTCORTSERVSPChange(TField& field) {
    TClientDataSet& cds = field.DataSet();
    if (!cds.Editing())
        return;
    cds.FieldByName("QTATUAPRODSP")
        .SetAsFloat(Num(cds, "QTSESOLICSP") + Num(cds, "QTSERVFIXSP") + Num(cds, "QTSESBYPRSP") +
                    Num(cds, "QTCORTSERVSP"));
}

// Sends the current row's values to the server and leaves the answer in cdsCalculaQuant, where the
// callers read it straight afterwards. The type goes along as IDTIPSCBOSP, so a newly chosen type
// must be in the row before this is called.
void TServicesPage::CalculaDaLinha(int busyKind) {
    TClientDataSet& cds = *frm.cdsServPlano;
    auto text = [&cds](const char* f) { return cds.FieldByName(f).AsString(); };
    auto value = [&cds](const char* f) { return cds.FieldByName(f).AsVariant(); };
    try {
        // The busy object lives inside the try block, so it is already destroyed when the handler
        // below deals with the error.
        TShowAvi busy(&frm, busyKind);
        cdsCalculaQuant->SetData(
            frm.Chama("CalculaQuantidades",
                      {text("CDFILIAL"), text("CDCIA"), text("NRVOO"), text("CDTRECHO"),
                       text("CDSERVICO"), text("CDCLASSE"), text("CDCICLO"), value("QTTOTPAXAT"),
                       text("IDTIPSCBOSP"), value("VRLOADSESP"), value("NRPROPAXSP"),
                       value("QTSERVFIXSP"), value("QTSESBYPRSP")}));
    } catch (...) {
        TServerErrorCall rule;
        rule.catalog = frm.msgPadrao;
        ApplyServerErrorRule(std::current_exception(), rule);
    }
}

// Stores the chosen type and prepares the row for it. Position 0 is calculated at once and
// position 4 waits for a fixed quantity in the grid. Positions 1 and 3 need a number first, so
// their calculation is left to dbePropFixaExit and dbeLoadingExit.
void TServicesPage::cbbProporcaoChange(TComponent*) {
    AplicaPainelProporcao();
    TClientDataSet& cds = *frm.cdsServPlano;
    if (!cds.Editing()) {
        try {
            // Edit can be refused by cdsServPlanoBeforeEdit, for instance when the row already has
            // a delivery number. The list has moved by then, so the handler has to bring it back
            // to the row's own type.
            cds.Edit();
        } catch (...) {
            // The row keeps its type: the list shows it again, with its panel.
            cdsServPlanoAfterScroll(cds);
            throw;
        }
    }
    const int position = cbbProporcao->ItemIndex();
    // Position 0 is stored as "1" and position 4 as "5"; with nothing chosen the field is emptied,
    // which cdsServPlanoBeforePost refuses.
    if (position < 0)
        cds.FieldByName("IDTIPSCBOSP").Clear();
    else
        cds.FieldByName("IDTIPSCBOSP").SetAsString(std::to_string(position + 1));
    if (position == 0) {
        // The zeros for loading and proportion are written after the call, so the server still
        // receives the values the row held before.
        CalculaDaLinha(1);
        Set(cds, "VRLOADSESP", 0.0);
        Set(cds, "NRPROPAXSP", 0.0);
        Set(cds, "QTSESOLICSP", cdsCalculaQuant->FieldByName("QTSESOLICSP").AsVariant());
        Set(cds, "QTSESBYPRSP", cdsCalculaQuant->FieldByName("QTSESBYPRSP").AsVariant());
    } else if (position == 4) {
        Set(cds, "VRLOADSESP", 0.0);
        Set(cds, "NRPROPAXSP", 0.0);
        // The fixed quantity is typed in the grid, so the cursor is taken to its column. The
        // requested quantity becomes 0 and no longer adds to the totals.
        dbgServPlanoLog->SetSelectedField(&cds.FieldByName("QTSERVFIXSP"));
        if (dbgServPlanoLog->CanFocus())
            dbgServPlanoLog->SetFocus();
        Set(cds, "QTSESOLICSP", 0.0);
    }
    // An entry is emptied whenever its panel is hidden, so a number typed for one type does not
    // linger under another.
    if (position != 1)
        dbePropFixa->Clear();
    if (position != 3)
        dbeLoading->Clear();
}

// Calculates a row of fixed proportion once its number has been entered. The server's NRPROPAXSE
// replaces the typed number, and loading becomes 0 because a row uses either loading or
// proportion.
void TServicesPage::dbePropFixaExit(TComponent*) {
    TClientDataSet& cds = *frm.cdsServPlano;
    if (!cds.Editing())
        return;
    CalculaDaLinha(6);
    Set(cds, "VRLOADSESP", 0.0);
    Set(cds, "NRPROPAXSP", ArredondaPar(cdsCalculaQuant->FieldByName("NRPROPAXSE").AsFloat()));
    Set(cds, "QTSESOLICSP", cdsCalculaQuant->FieldByName("QTSESOLICSP").AsVariant());
}

// The counterpart of dbePropFixaExit for loading: the server's VRPELOADSE is kept and the
// proportion becomes 0. Here the stand-by quantity is also taken from the answer.
void TServicesPage::dbeLoadingExit(TComponent*) {
    TClientDataSet& cds = *frm.cdsServPlano;
    if (!cds.Editing())
        return;
    CalculaDaLinha(6);
    Set(cds, "VRLOADSESP", cdsCalculaQuant->FieldByName("VRPELOADSE").AsVariant());
    Set(cds, "NRPROPAXSP", 0.0);
    Set(cds, "QTSESOLICSP", cdsCalculaQuant->FieldByName("QTSESOLICSP").AsVariant());
    Set(cds, "QTSESBYPRSP", cdsCalculaQuant->FieldByName("QTSESBYPRSP").AsVariant());
}

// Asks the server for the item number of the selected segment's plan and leaves it in
// cdsGerCodigo. Both fills of a new row add 1 to it.
void TServicesPage::GeraItem() {
    TVOOTRECHO* segment = frm.TrechoSelecionado();
    if (!segment)
        throw Exception("Nenhum trecho escolhido: o plano do serviço não é conhecido.");
    // The call receives the addresses of these values, so they are locals that live until it
    // returns.
    Variant branch = segment->CDFILIAL, airline = segment->CDCIA, flight = segment->NRVOO,
            code = segment->CDTRECHO, date = Variant::FromDateTime(segment->DTHRPLAVOOPV);
    cdsGerCodigo->SetData(frm.Chama("GetGerCodigo", {&branch, &airline, &flight, &code, &date}));
}

// The count is asked for the row's flight and class, so CDCLASSE must be in the row before this is
// called; both fills copy it first.
void TServicesPage::BuscaQtdePax() {
    TClientDataSet& cds = *frm.cdsServPlano;
    cdsQtdePax->SetData(frm.Chama(
        "GetQtdePax",
        {frm.medFilial->Text(), cds.FieldByName("CDCIA").AsString(),
         cds.FieldByName("NRVOO").AsString(), cds.FieldByName("CDTRECHO").AsString(),
         cds.FieldByName("DTHRPLAVOOPV").AsVariant(), cds.FieldByName("CDCLASSE").AsString()}));
}

// Fills a new row from the service found in cdsPesqCadServico. A row that is not being inserted is
// left untouched, so looking up a code never overwrites an existing service.
void TServicesPage::Joga_Valores_Cad() {
    if (frm.dtsPadrao->State() != TDataSetState::dsInsert)
        return;
    TClientDataSet& cds = *frm.cdsServPlano;
    TClientDataSet& cat = *frm.cdsPesqCadServico;
    {
        TShowAvi busy(&frm, 6);
        GeraItem();
        auto copy = [&](const char* from, const char* to) {
            Set(cds, to, cat.FieldByName(from).AsVariant());
        };
        // CDSERVICO and CDARVSERV go in before the descriptions because cdsServPlanoCodigoChange
        // empties DSSERVICO, SGCLASSE and IDCICLO on a new row.
        for (const char* f :
             {"CDSERVICO", "CDARVSERV", "DSSERVICO", "CDCLASSE", "SGCLASSE", "CDCICLO", "IDCICLO"})
            copy(f, f);
        // An answer of 7 makes this row item 8; an empty answer counts as 0 and makes it item 1.
        Set(cds, "NRITEMPLANSP",
            ArredondaPar(cdsGerCodigo->FieldByName("NRITEMPLANSP").AsFloat()) + 1);
        copy("VRPESOSE", "VRPESOSESP");
        copy("IDTIPMANUAL", "IDTIPMANUALSP");
        copy("CDCLASSE", "CDAGRDEDE");
        copy("IDSERVESP", "IDSERVESP");
        copy("SGUNIDADE", "SGUNIDADE");
        TShowAvi again(&frm, 6);
        BuscaQtdePax();
    }
    Set(cds, "QTTOTPAXAT", ArredondaPar(cdsQtdePax->FieldByName("QTTOTPAXAT").AsFloat()));
    AplicaPainelProporcao();
}

// Fills a new row from a service configured for the flight. Unlike the catalog, that service
// brings its own type and quantities, so they are calculated by the server and then spread over
// the row according to the type.
void TServicesPage::Joga_Valores_Serv() {
    if (frm.dtsPadrao->State() != TDataSetState::dsInsert)
        return;
    TClientDataSet& cds = *frm.cdsServPlano;
    TClientDataSet& voo = *cdsPesqSerVoo;
    auto copy = [&](const char* from, const char* to) {
        Set(cds, to, voo.FieldByName(from).AsVariant());
    };
    {
        TShowAvi busy(&frm, 6);
        GeraItem();
        copy("CDSERVICO", "CDSERVICO");
        copy("CDARVPROD", "CDARVSERV");
        copy("SERVICO", "DSSERVICO");
        for (const char* f : {"CDCLASSE", "SGCLASSE", "CDCICLO", "IDCICLO"})
            copy(f, f);
        Set(cds, "NRITEMPLANSP",
            ArredondaPar(cdsGerCodigo->FieldByName("NRITEMPLANSP").AsFloat()) + 1);
        copy("VRPESOSE", "VRPESOSESP");
        copy("IDTIPMANUAL", "IDTIPMANUALSP");
        copy("CDCLASSE", "CDAGRDEDE");
        copy("IDSERVESP", "IDSERVESP");
        // The configured type is put in the row here and read back below to choose the branch.
        copy("IDPROPSERV", "IDTIPSCBOSP");
        copy("QTTOTPAXAT", "QTTOTPAXAT");
        copy("SGUNIDADE", "SGUNIDADE");
        BuscaQtdePax();
        Set(cds, "QTTOTPAXAT", ArredondaPar(cdsQtdePax->FieldByName("QTTOTPAXAT").AsFloat()));
    }
    try {
        TShowAvi busy(&frm, 6);
        auto text = [&voo](const char* f) { return voo.FieldByName(f).AsString(); };
        auto value = [&voo](const char* f) { return voo.FieldByName(f).AsVariant(); };
        // The inputs come from the configured service, not from the row, whose quantities are not
        // filled yet. Only the stand-by quantity is the row's own.
        cdsCalculaQuant->SetData(
            frm.Chama("CalculaQuantidades",
                      {text("CDFILIAL"), text("CDCIA"), text("NRVOO"), text("CDTRECHO"),
                       text("CDSERVICO"), text("CDCLASSE"), text("CDCICLO"), value("QTTOTPAXAT"),
                       text("IDPROPSERV"), value("VRLOADSE"), value("NRPROPAX"), value("QTSERV"),
                       cds.FieldByName("QTSESBYPRSP").AsVariant()}));
    } catch (...) {
        TServerErrorCall rule;
        rule.catalog = frm.msgPadrao;
        ApplyServerErrorRule(std::current_exception(), rule);
    }
    TClientDataSet& result = *cdsCalculaQuant;
    auto r = [&result](const char* f) { return result.FieldByName(f).AsVariant(); };
    // Types "1" and "5" take this configured stand-by quantity; types "2", "3" and "4" take the
    // one the server calculated.
    const Variant standby = voo.FieldByName("QTSESTBY").AsVariant();
    const std::string type = cds.FieldByName("IDTIPSCBOSP").AsString();
    // Loading, proportion, fixed, courtesy, requested, stand-by, left to right.
    if (type == "1") {
        for (const char* f : {"VRLOADSESP", "NRPROPAXSP", "QTSERVFIXSP", "QTCORTSERVSP"})
            Set(cds, f, 0.0);
        Set(cds, "QTSESOLICSP", r("QTSESOLICSP"));
        Set(cds, "QTSESBYPRSP", standby);
    } else if (type == "2") {
        Set(cds, "VRLOADSESP", 0.0);
        Set(cds, "NRPROPAXSP", ArredondaPar(result.FieldByName("NRPROPAXSE").AsFloat()));
        Set(cds, "QTSERVFIXSP", 0.0);
        Set(cds, "QTCORTSERVSP", 0.0);
        Set(cds, "QTSESOLICSP", r("QTSESOLICSP"));
        Set(cds, "QTSESBYPRSP", r("QTSESBYPRSP"));
    } else if (type == "3") {
        for (const char* f : {"VRLOADSESP", "NRPROPAXSP", "QTSERVFIXSP", "QTCORTSERVSP"})
            Set(cds, f, 0.0);
        Set(cds, "QTSESOLICSP", r("QTSESOLICSP"));
        Set(cds, "QTSESBYPRSP", r("QTSESBYPRSP"));
    } else if (type == "4") {
        // Only this type keeps a loading value, as only type "2" keeps a proportion. Both write 0
        // for the other one.
        Set(cds, "VRLOADSESP", r("VRPELOADSE"));
        for (const char* f : {"NRPROPAXSP", "QTSERVFIXSP", "QTCORTSERVSP"})
            Set(cds, f, 0.0);
        Set(cds, "QTSESOLICSP", r("QTSESOLICSP"));
        Set(cds, "QTSESBYPRSP", r("QTSESBYPRSP"));
    } else if (type == "5") {
        Set(cds, "VRLOADSESP", 0.0);
        Set(cds, "NRPROPAXSP", 0.0);
        // The fixed quantity carries the whole service: with QTSERVFIX 20 and stand-by 2, the row
        // gets 20 fixed, 0 requested and 2 stand-by.
        Set(cds, "QTSERVFIXSP", r("QTSERVFIX"));
        Set(cds, "QTCORTSERVSP", 0.0);
        Set(cds, "QTSESOLICSP", 0.0);
        Set(cds, "QTSESBYPRSP", standby);
    }
    // Code "4" selects position 3. An empty or unknown code selects nothing, and the panels, which
    // follow the list's position, are then both hidden.
    cbbProporcao->SetItemIndex(type.size() == 1 && type[0] >= '1' && type[0] <= '5' ? type[0] - '1'
                                                                                    : -1);
    AplicaPainelProporcao();
}
