// The services page: its grid over the plan's services, the proportion strip, the passenger
// name of a special service, and the sets the services' server methods answer into.
#include "services/services_page.h"

#include <cmath>

#include "contract/services.h"
#include "module/frm_altera_plano.h"
#include "module/host/login.h"
#include "module/host/query/adoibquery.h"
#include "platform/data/field.h"

// Builds the services page and ties the plan's services set to the page's handlers. Build adds the
// tab and menu item, makes the answer sets and then lays out the controls; RoomFormCreate and
// RoomFormActivate set field tags and edit masks later. The set's change, edit and post events are
// thin lambdas that forward to a method of the page. They hold the page's this pointer while
// hanging on the screen's sets, so the page must last as long as those sets can raise events. A
// rounding helper, to the nearest whole number with halves to even, stands apart from all this.
double ArredondaPar(double value) {
    const double down = std::floor(value);
    const double rest = value - down;
    if (rest > 0.5)
        return down + 1;
    if (rest < 0.5)
        return down;
    // An exact half falls through to here: 2.5 has down 2, which is even, and gives 2; 3.5 has
    // down 3 and gives 4. Floor goes towards minus infinity, so -2.5 has down -3 and rest 0.5, and
    // gives -2.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

namespace {

// A set shaped as the packet its method answers.
TClientDataSet& PacketSet(TfrmAlteraPlano& frm, const char* name, const contract::Packet& packet) {
    // The fields come from the contract before any data has arrived, which is what lets
    // CriaConjuntosServico look them up by name at once. frm.Make creates the set; the page keeps
    // only a pointer.
    auto& cds = frm.Make<TClientDataSet>(name);
    for (const contract::Field& f : packet.fields)
        cds.AddField(f.name, f.kind, f.size);
    return cds;
}

// The grid's columns: field, width (0: the field's), read-only.
struct TColunaServico {
    const char* field;
    int width;
    bool readOnly;
};
// The order here is the order of the grid's columns. The flag locks the grid's column, not the
// field behind it: code can still write to VRPRURESESP, for one.
constexpr TColunaServico colunas[] = {
    {"IDSITSERSP", 0, true},   {"CDARVSERV", 121, true},    {"NRITEMPLANSP", 25, true},
    {"DSSERVICO", 143, true},  {"SGUNIDADE", 33, true},     {"SGCLASSE", 0, true},
    {"IDCICLO", 28, true},     {"QTSESOLICSP", 52, false},  {"QTSERVFIXSP", 51, false},
    {"QTSESBYPRSP", 0, false}, {"QTCORTSERVSP", 46, false}, {"QTSERFATSP", 0, false},
    {"QTATUAPRODSP", 0, true}, {"VRPRURESESP", 61, true},   {"VRPRUDOLSESP", 0, true},
    {"VRPRUSBYSP", 0, true},
};

} // namespace

void TServicesPage::Build() {
    tshServico = &frm.Make<TTabSheet>("tshServico");
    tshServico->SetCaption("Serviço");
    tshServico->SetPageControl(frm.pgcPadrao);
    mnuServico = &frm.Make<TMenuItem>("mnuServico");
    mnuServico->SetCaption("&Serviço");
    // PageIndex is meaningful only once the sheet has its page control, so SetPageControl must
    // come first. Inserting the item at that index keeps the menu in the order of the tabs.
    frm.mnuOperacao->Insert(tshServico->PageIndex(), mnuServico);
    mnuServico->OnClick = [this](TComponent* s) { mnuServicoClick(s); };
    CriaConjuntosServico();
    CriaPagina();
}

void TServicesPage::CriaConjuntosServico() {
    cdsCalculaQuant = &PacketSet(frm, "cdsCalculaQuant", contract::CalculaQuant);
    cdsQtdePax = &PacketSet(frm, "cdsQtdePax", contract::QtdePax);
    cdsGerCodigo = &PacketSet(frm, "cdsGerCodigo", contract::GerCodigo);
    cdsTestaServ = &PacketSet(frm, "cdsTestaServ", contract::TestaServ);
    cdsPesqSerVoo = &PacketSet(frm, "cdsPesqSerVoo", contract::PesqSerVoo);
    // The flight's services search shows these columns; the rest are hidden.
    const std::pair<const char*, const char*> shown[] = {
        {"CDSERVICO", "Código"}, {"SERVICO", "Descrição"}, {"SGCLASSE", "Classe"},
        {"IDCICLO", "Ciclo"},    {"SGUNIDADE", "Unid."},   {"CDARVPROD", "Código"}};
    // Everything is hidden first and then shown by name, so a field added to the contract's packet
    // stays out of the search until it is listed above.
    for (int i = 0; i < cdsPesqSerVoo->FieldCount(); ++i)
        cdsPesqSerVoo->Fields(i).SetVisible(false);
    for (const auto& [field, label] : shown) {
        cdsPesqSerVoo->FieldByName(field).SetVisible(true);
        cdsPesqSerVoo->FieldByName(field).SetDisplayLabel(label);
    }
    cdsPesqSerVoo->FieldByName("DSSERVICO").SetDisplayLabel("Descrição/Classe/Ciclo");
    dtsPesqCadServico = &frm.Make<TDataSource>("dtsPesqCadServico");
    dtsPesqCadServico->SetDataSet(frm.cdsPesqCadServico);
    dtsPesqSerVoo = &frm.Make<TDataSource>("dtsPesqSerVoo");
    dtsPesqSerVoo->SetDataSet(cdsPesqSerVoo);

    // The catalog search's display texts: the description with its national or international
    // kind, the kind itself, and normal or special (the same for the flight's services).
    TClientDataSet& cat = *frm.cdsPesqCadServico;
    // Changes the displayed text only; the stored value stays the plain description. The kind is
    // read from the same record through f.DataSet(), and its value completes the catalog key:
    // IDTIPMANUAL "1" would look up "Nac_1".
    cat.FieldByName("DSSERVICO").OnGetText = [this](TField& f, std::string& text, bool) {
        text = f.AsString() + " - " +
               frm.msgPadrao->Msg("Nac_" + f.DataSet().FieldByName("IDTIPMANUAL").AsString());
    };
    cat.FieldByName("IDTIPMANUAL").OnGetText = [this](TField& f, std::string& text, bool) {
        text = frm.msgPadrao->Msg("IdNac_" + f.AsString());
    };
    for (TClientDataSet* set : {&cat, cdsPesqSerVoo})
        set->FieldByName("IDSERVESP").OnGetText = [this](TField& f, std::string& text, bool) {
            // Everything but "1" reads as special, an empty value included.
            text = frm.msgPadrao->Msg(f.AsString() == "1" ? "normal" : "especial");
        };

    qryTabPrecoSe = &frm.Make<TADOIBQuery>("qryTabPrecoSe");
    qryTabPrecoSe->SQL.Add("SELECT CDCIA, NRTABPRECO, NMTABPRECO, DTINIVIGTAB, DTFIMVIGTAB, "
                           "DTINCTAB FROM TABPRECOSE WHERE CDFILIAL = :CDFILIAL AND CDCIA = "
                           ":CDCIA ORDER BY NRTABPRECO");
    qryTabPrecoSe->AddField("CDCIA", FieldKind::Text, 4).SetRequired(true);
    qryTabPrecoSe->AddField("NRTABPRECO", FieldKind::Text, 3).SetRequired(true);
    qryTabPrecoSe->AddField("NMTABPRECO", FieldKind::Text, 40);
    qryTabPrecoSe->AddField("DTINIVIGTAB", FieldKind::DateTime);
    qryTabPrecoSe->AddField("DTFIMVIGTAB", FieldKind::DateTime);
    qryTabPrecoSe->AddField("DTINCTAB", FieldKind::DateTime);
    // The query's :CDFILIAL and :CDCIA are not set here; they are named like fields so that the
    // linked source can supply them from its current record.
    qryTabPrecoSe->SetDataSource(frm.dtsCompanhia);

    qryPropServico = &frm.Make<TADOIBQuery>("qryPropServico");
    // Both ends of a band belong to it: a band from 51 to 100 answers for 51 and for 100
    // passengers. Bands that shared a limit would both answer for that total, giving two rows. The
    // cast matches the Number field declared below.
    qryPropServico->SQL.Add("SELECT CAST(QTSERVICO AS FLOAT) QTSERVICO FROM PROPSERVICO WHERE "
                            "(CDFILIAL = :P_CDFILIAL ) AND (CDCIA = :P_CDCIA ) AND (CDSERVICO = "
                            ":P_CDSERVICO) AND (:P_QTTOTPAX >= QTPAXDE) AND (:P_QTTOTPAX <= "
                            "QTPAXATE)");
    qryPropServico->AddField("QTSERVICO", FieldKind::Number);

    TClientDataSet& cds = *frm.cdsServPlano;
    for (const char* quantity : {"QTSESOLICSP", "QTSERVFIXSP", "QTSESBYPRSP"})
        cds.FieldByName(quantity).OnChange = [this](TField& f) { cdsServPlanoQuantidadeChange(f); };
    cds.FieldByName("QTCORTSERVSP").OnChange = [this](TField& f) {
        cdsServPlanoQTCORTSERVSPChange(f);
    };
    for (const char* code : {"CDSERVICO", "CDARVSERV"})
        cds.FieldByName(code).OnChange = [this](TField& f) { cdsServPlanoCodigoChange(f); };
    cds.FieldByName("DSSERVICO").OnChange = [this](TField& f) { cdsServPlanoDSSERVICOChange(f); };
    cds.FieldByName("IDTIPSCBOSP").OnChange = [this](TField& f) {
        cdsServPlanoIDTIPSCBOSPChange(f);
    };
    cds.BeforeInsert = [this](TClientDataSet& s) { cdsServPlanoBeforeInsert(s); };
    cds.OnNewRecord = [this](TClientDataSet& s) { cdsServPlanoNewRecord(s); };
    cds.BeforeEdit = [this](TClientDataSet& s) { cdsServPlanoBeforeEdit(s); };
    cds.AfterEdit = [this](TClientDataSet& s) { cdsServPlanoAfterEdit(s); };
    cds.BeforePost = [this](TClientDataSet& s) { cdsServPlanoBeforePost(s); };
    cds.AfterPost = [this](TClientDataSet& s) { cdsServPlanoAfterPost(s); };
    cds.AfterScroll = [this](TClientDataSet& s) { cdsServPlanoAfterScroll(s); };
    // The header's lock (the plan room's) stays; the page's own handling comes after it.
    frm.dtsServPlano->OnStateChange = [this,
                                       header = frm.dtsServPlano->OnStateChange](TDataSource& s) {
        // This is a copy made while the lambda was built, before the assignment replaced the
        // handler; reading OnStateChange here instead would make this handler call itself. It is
        // empty when no handler was set before.
        if (header)
            header(s);
        dtsServPlanoStateChange(s);
    };
    cds.BeforeDelete = [this](TClientDataSet& s) { cdsServPlanoBeforeDelete(s); };
    cds.AfterDelete = [this](TClientDataSet& s) { cdsServPlanoAfterDelete(s); };
}

void TServicesPage::CriaPagina() {
    dbgServPlanoLog = &frm.Make<TDBGrid>("dbgServPlanoLog");
    dbgServPlanoLog->SetParent(tshServico);
    dbgServPlanoLog->SetAlign(TAlign::alClient);
    // dgAlwaysShowSelection is left out, so the painter highlights the current cell only while the
    // grid has the focus.
    dbgServPlanoLog->SetOptions(dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines |
                                dgTabs);
    dbgServPlanoLog->SetDataSource(frm.dtsServPlano);
    dbgServPlanoLog->SetColor(clInfoBk);
    dbgServPlanoLog->OnDrawColumnCell = [this](TComponent* s, const TRect& r, int d, TColumn& c,
                                               TGridDrawState st) {
        dbgServPlanoLogDrawColumnCell(s, r, d, c, st);
    };
    dbgServPlanoLog->OnKeyPress = [this](TComponent* s, char32_t& k) {
        dbgServPlanoLogKeyPress(s, k);
    };
    dbgServPlanoLog->OnKeyDown = [this](TComponent* s, int& k, TShiftState sh) {
        dbgServPlanoLogKeyDown(s, k, sh);
    };
    dbgServPlanoLog->OnEditButtonClick = [this](TComponent* s) {
        dbgServPlanoLogEditButtonClick(s);
    };
    dbgServPlanoLog->OnColExit = [this](TComponent* s) { dbgServPlanoLogColExit(s); };
    for (const TColunaServico& c : colunas) {
        TColumn& column = dbgServPlanoLog->Columns().Add();
        column.SetFieldName(c.field);
        if (c.width)
            column.SetWidth(c.width);
        column.SetReadOnly(c.readOnly);
    }

    // Bottom up: the remark group, two splitters, the proportion strip; the grid takes the rest.
    grbComent = &frm.Make<TGroupBox>("grbComent");
    grbComent->SetParent(tshServico);
    grbComent->SetAlign(TAlign::alBottom);
    grbComent->SetHeight(56);
    grbComent->SetCaption("Observação");
    grbComent->Font().SetBold(true);
    dbmComent = &frm.Make<TDBMemo>("dbmComent");
    dbmComent->SetParent(grbComent);
    dbmComent->SetAlign(TAlign::alClient);
    dbmComent->SetDataSource(frm.dtsServPlano);
    dbmComent->SetDataField("TXOBSUSRSP");
    dbmComent->SetMaxLength(200);
    // The loop goes through the addresses of the two members so that it can fill them, and tells
    // them apart by address to pick the component's name. splComent is made first, right after the
    // remark group.
    for (TSplitter** splitter : {&splComent, &splProp}) {
        *splitter = &frm.Make<TSplitter>(splitter == &splComent ? "splComent" : "splProp");
        (*splitter)->SetParent(tshServico);
        (*splitter)->SetAlign(TAlign::alBottom);
        (*splitter)->SetHeight(3);
    }
    panProp = &frm.Make<TPanel>("panProp");
    panProp->SetParent(tshServico);
    panProp->SetAlign(TAlign::alBottom);
    panProp->SetHeight(28);
    lblProporcao = &frm.Make<TLabel>("lblProporcao");
    lblProporcao->SetParent(panProp);
    lblProporcao->SetCaption("Proporção");
    lblProporcao->Font().SetBold(true);
    cbbProporcao = &frm.Make<TComboBox>("cbbProporcao");
    cbbProporcao->SetParent(panProp);
    cbbProporcao->SetStyle(TComboStyle::csDropDownList);
    // The position in this list is what decides the panel: 1, "Prop. Fixa", goes with panPropFixa,
    // and 3, "Loading", with panLoading. A new item in the middle would shift them.
    for (const char* item : {"1 por Pax", "Prop. Fixa", "Prop. Variável", "Loading", "Qtde. Fixa"})
        cbbProporcao->Items().Add(item);
    cbbProporcao->OnChange = [this](TComponent* s) { cbbProporcaoChange(s); };

    // The two panels share one place on the strip; the panel rule shows at most one.
    panPropFixa = &frm.Make<TPanel>("panPropFixa");
    panPropFixa->SetParent(panProp);
    panPropFixa->SetVisible(false);
    dbePropFixa = &frm.Make<TDBEdit>("dbePropFixa");
    dbePropFixa->SetParent(panPropFixa);
    dbePropFixa->SetDataSource(frm.dtsServPlano);
    dbePropFixa->SetDataField("NRPROPAXSP");
    // Leaving the edit, not each keystroke, triggers the handler, so a half-typed proportion does
    // not reach dbePropFixaExit.
    dbePropFixa->OnExit = [this](TComponent* s) { dbePropFixaExit(s); };
    panLoading = &frm.Make<TPanel>("panLoading");
    panLoading->SetParent(panProp);
    panLoading->SetVisible(false);
    dbeLoading = &frm.Make<TDBEdit>("dbeLoading");
    dbeLoading->SetParent(panLoading);
    dbeLoading->SetDataSource(frm.dtsServPlano);
    dbeLoading->SetDataField("VRLOADSESP");
    dbeLoading->OnExit = [this](TComponent* s) { dbeLoadingExit(s); };
    lblPercLoading = &frm.Make<TLabel>("lblPercLoading");
    lblPercLoading->SetParent(panLoading);
    lblPercLoading->SetCaption("%");

    lblPassageiro = &frm.Make<TLabel>("lblPassageiro");
    lblPassageiro->SetParent(panProp);
    lblPassageiro->SetCaption("Passageiro");
    // The label and the name field start hidden together; code that shows one must show the other,
    // since nothing here ties them.
    lblPassageiro->SetVisible(false);
    dbeNmPassageiro = &frm.Make<TDBEdit>("dbeNmPassageiro");
    dbeNmPassageiro->SetParent(panProp);
    dbeNmPassageiro->SetDataSource(frm.dtsServPlano);
    dbeNmPassageiro->SetDataField("NMPAXESPSP");
    dbeNmPassageiro->SetVisible(false);
}

// The unit prices are the server's: their tag makes the grid's key filter drop typing.
void TServicesPage::RoomFormCreate() {
    // Any odd tag would do for dbgServPlanoLogKeyPress, which tests Tag() % 2; setting an even one
    // would let typing through its filter again.
    for (const char* name : {"VRPRURESESP", "VRPRUDOLSESP", "VRPRUSBYSP"})
        frm.cdsServPlano->FieldByName(name).SetTag(1);
    frm.cdsParamComis->SetData(frm.Chama("GetParamComis", {FiliProc()}));
    frm.mnuCancelServ->OnClick = [this](TComponent* s) { sbtCancelServClick(s); };
}

void TServicesPage::RoomFormActivate() {
    // Both sets take the same mask, so a code looks the same in the grid and in the catalog
    // search. The picture is asked for each time this runs, not once when the page is built.
    frm.cdsServPlano->FieldByName("CDARVSERV").SetEditMask(DBPict(0));
    frm.cdsPesqCadServico->FieldByName("CDARVSERV").SetEditMask(DBPict(0));
}

void TServicesPage::mnuServicoClick(TComponent*) {
    frm.MostraPagina(tshServico);
}
