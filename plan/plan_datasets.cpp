// The screen's client data sets: their fields in order, kinds, sizes, labels, formats and
// hidden flags, and the data sources that bind them. The server's packets carry the same
// fields; a packet that does not fit is refused when loaded.
#include "module/frm_altera_plano.h"
#include "platform/data/field.h"

namespace {
constexpr FieldKind Text = FieldKind::Text;
constexpr FieldKind Number = FieldKind::Number;
constexpr FieldKind DateTime = FieldKind::DateTime;
constexpr bool Hidden = true;
constexpr bool Shown = false;

TField& Add(TClientDataSet& cds, const char* name, FieldKind kind, int size, bool hidden,
            const char* label = "") {
    TField& field = cds.AddField(name, kind, kind == Text ? size : 0);
    if (*label)
        field.SetDisplayLabel(label);
    field.SetVisible(!hidden);
    return field;
}

void CompanhiaFields(TClientDataSet& cds) {
    Add(cds, "CDCIA", Text, 4, Hidden);
    Add(cds, "SGCIA", Text, 5, Shown, "Sigla");
    Add(cds, "NMCIA", Text, 50, Shown, "Nome");
    Add(cds, "NRHRLIMPREV", Text, 4, Hidden);
    Add(cds, "CDFILIAL", Text, 4, Shown, "Código");
}

void VooFields(TClientDataSet& cds) {
    Add(cds, "CDCIA", Text, 4, Hidden);
    Add(cds, "NRVOO", Text, 10, Shown, "Vôo");
    Add(cds, "SGBASEORI", Text, 5, Shown, "Base Origem");
    Add(cds, "SGBASEDES", Text, 5, Shown, "Base Destino");
    Add(cds, "CDFILIAL", Text, 4, Hidden);
}

void VooTrechoFields(TClientDataSet& cds) {
    Add(cds, "CDCIA", Text, 4, Hidden);
    Add(cds, "NRVOO", Text, 5, Hidden);
    Add(cds, "CDTRECHO", Text, 4, Hidden);
    Add(cds, "SGBASEORI", Text, 5, Hidden);
    Add(cds, "SGBASEDES", Text, 5, Hidden);
    Add(cds, "CDBASEORI", Text, 5, Hidden);
    Add(cds, "CDBASEDES", Text, 4, Hidden);
    Add(cds, "IDBREAKGERA", Text, 1, Hidden);
    Add(cds, "IDSITABASPV", Text, 1, Hidden);
    Add(cds, "HRPREVDECPV", Text, 4, Shown);
    Add(cds, "IDABASATEN", Text, 1, Shown);
    Add(cds, "CDFILIAL", Text, 4, Shown);
}

void PrevisaoPaxFields(TClientDataSet& cds) {
    Add(cds, "SGCLASSE", Text, 5, Shown, "Classe");
    Add(cds, "CDCLASSE", Text, 4, Hidden);
    Add(cds, "QTTOTPAXAT", Number, 0, Shown, "Qtde. Pax");
    Add(cds, "QTPAXSBY", Number, 0, Shown, "Qtde. Stand-by");
    Add(cds, "CDCIA", Text, 4, Hidden);
    Add(cds, "NRVOO", Text, 5, Hidden);
    Add(cds, "CDTRECHO", Text, 4, Hidden);
    Add(cds, "DTHRPLAVOOPV", DateTime, 0, Hidden);
    Add(cds, "QTTOTPAXAN", Number, 0, Hidden);
    Add(cds, "CDUSRRESPPP", Text, 12, Hidden);
    Add(cds, "IDBREAKGERA", Text, 1, Hidden);
    Add(cds, "HRPREVDECPV", Text, 4, Hidden);
    Add(cds, "IDCLASSE", Text, 1, Hidden);
    Add(cds, "CDCICLO", Text, 4, Hidden);
    Add(cds, "IDCICLO", Text, 10, Shown, "Ciclo");
    Add(cds, "NRCORCICLO", Text, 9, Hidden);
    Add(cds, "CDFILIAL", Text, 4, Hidden);
    Add(cds, "STSERVICO", Text, 2, Hidden);
}

void ServPlanoFields(TClientDataSet& cds) {
    auto format = [](TField& field, const char* display, const char* edit = "") {
        field.SetDisplayFormat(display);
        if (*edit)
            field.SetEditFormat(edit);
        return &field;
    };
    Add(cds, "CDCIA", Text, 4, Hidden);
    Add(cds, "NRVOO", Text, 5, Hidden);
    Add(cds, "CDTRECHO", Text, 4, Hidden);
    Add(cds, "DTHRPLAVOOPV", DateTime, 0, Hidden);
    Add(cds, "IDSITSERSP", Text, 1, Hidden, "Sit.");
    Add(cds, "CDSERVICO", Text, 10, Hidden, "Código");
    Add(cds, "CDARVSERV", Text, 20, Shown, "Código");
    Add(cds, "NRITEMPLANSP", Number, 0, Hidden, "Seq.");
    Add(cds, "DSSERVICO", Text, 50, Shown, "Descrição");
    Add(cds, "SGUNIDADE", Text, 10, Shown, "Unid.");
    Add(cds, "SGCLASSE", Text, 5, Shown, "Classe");
    Add(cds, "IDCICLO", Text, 10, Shown, "Ciclo");
    format(Add(cds, "QTATUAPRODSP", Number, 0, Hidden, "Qtde. Produzir"), "0.00")
        ->SetDisplayWidth(10);
    Add(cds, "TXOBSUSRSP", Text, 400, Hidden);
    Add(cds, "IDTIPSCBOSP", Text, 1, Hidden, "Proporção");
    format(Add(cds, "QTSESBYPRSP", Number, 0, Hidden, "Qtde. Stand-by"), "0.00");
    format(Add(cds, "QTSESOLICSP", Number, 0, Hidden, "Solicitada"), "#0.00");
    format(Add(cds, "QTSERFATSP", Number, 0, Hidden, "Qtde.a Faturar"), "0.00");
    format(Add(cds, "QTCORTSERVSP", Number, 0, Hidden, "Cortesia"), "0.00");
    format(Add(cds, "QTSERVFIXSP", Number, 0, Hidden, "Qtde.Fixa"), "0.00");
    format(Add(cds, "VRLOADSESP", Number, 0, Hidden, "Loading"), "###%", "###%");
    format(Add(cds, "NRPROPAXSP", Number, 0, Hidden, "Proporção Fixa"), "1:###0", "1:###0");
    Add(cds, "DTHRCANCSESP", DateTime, 0, Hidden);
    Add(cds, "CDCLASSE", Text, 4, Hidden);
    Add(cds, "QTTOTPAXAT", Number, 0, Hidden);
    Add(cds, "QTPAXSBY", Number, 0, Hidden);
    Add(cds, "VRPESOSESP", Number, 0, Hidden);
    Add(cds, "CDAGRDECO", Text, 4, Hidden);
    Add(cds, "CDAGRDEDE", Text, 4, Hidden);
    format(Add(cds, "VRPRUDOLSESP", Number, 0, Hidden, "Preço Unit.(Dólar)"), "0.000");
    format(Add(cds, "VRPRURESESP", Number, 0, Hidden, "Preço Unit."), "0.000");
    Add(cds, "NRDELIVERY", Number, 0, Hidden);
    Add(cds, "IDSEREXTSP", Text, 1, Hidden);
    Add(cds, "IDSTKDTSP", Text, 1, Hidden);
    Add(cds, "QTSESBYUTSP", Number, 0, Hidden);
    Add(cds, "DTHRFEPRODSP", DateTime, 0, Hidden);
    Add(cds, "DTHRINCSESP", DateTime, 0, Hidden);
    Add(cds, "NRLANCTONF", Text, 10, Hidden);
    Add(cds, "CDFILIAL", Text, 4, Hidden);
    Add(cds, "CDUSRRESPSP", Text, 12, Hidden);
    Add(cds, "QTANTAPRODSP", Number, 0, Hidden);
    Add(cds, "SERVICO", Text, 67, Shown, "Serviço");
    format(Add(cds, "VRPRUSBYSP", Number, 0, Hidden, "Preço Sby."), "0.000");
    Add(cds, "IDTPPRECO", Text, 1, Hidden);
    Add(cds, "IDSERVESP", Text, 1, Hidden);
    Add(cds, "QTREALPROD", Number, 0, Hidden);
    Add(cds, "IDTIPMANUALSP", Text, 1, Hidden);
    Add(cds, "IDTPMANUTSP", Text, 2, Hidden);
    Add(cds, "QTTOTPAX_STBY", Number, 0, Hidden);
    Add(cds, "CDCICLO", Text, 4, Hidden);
    Add(cds, "NMPAXESPSP", Text, 40, Hidden);
}

void PlanoVooFields(TClientDataSet& cds) {
    constexpr const char* time = "!99:99;0; ";
    Add(cds, "CDCIA", Text, 4, Hidden);
    Add(cds, "NRVOO", Text, 5, Hidden);
    Add(cds, "CDTRECHO", Text, 4, Hidden);
    Add(cds, "CDEQUIP", Text, 4, Hidden);
    Add(cds, "SGEQUIP", Text, 10, Hidden);
    Add(cds, "DSEQUIP", Text, 30, Hidden);
    Add(cds, "SGPREFIXO", Text, 10, Hidden);
    Add(cds, "CDPOSPISTAPV", Text, 15, Hidden, "Pista");
    Add(cds, "HRPREVDECPV", Text, 4, Hidden, "Decolagem").SetEditMask(time);
    Add(cds, "HRPREVPOUPV", Text, 4, Hidden, "Pouso").SetEditMask(time);
    Add(cds, "QTHRKDTCARPV", Text, 4, Hidden, "Kdt Carrego").SetEditMask(time);
    Add(cds, "QTHRKDTDESPV", Text, 4, Hidden, "Kdt Decolagem").SetEditMask(time);
    Add(cds, "IDSITABASPV", Text, 1, Hidden);
    Add(cds, "DTHRABASTPV", DateTime, 0, Hidden);
    Add(cds, "DTHRPLAVOOPV", DateTime, 0, Hidden);
    Add(cds, "IDBREAKGERA", Text, 1, Shown);
    Add(cds, "DTHRCANCPV", DateTime, 0, Hidden);
    Add(cds, "TXOBSUSRPV", Text, 400, Shown);
    Add(cds, "CDFILIAL", Text, 4, Shown);
}

void ParamComisFields(TClientDataSet& cds) {
    Add(cds, "DTHRULTGERA", DateTime, 0, Shown);
    Add(cds, "QTHRDIFGMT", Number, 0, Shown);
    Add(cds, "IDINTATEPCP", Text, 1, Shown);
    Add(cds, "IDBLOQDELCOMPFA", Text, 1, Shown);
    Add(cds, "DTBLOQDEL", DateTime, 0, Shown);
    Add(cds, "CDGRUPOPALTDEL", Text, 2, Shown);
}

// The forecast log of the current class (read-only).
void LogPrevPaxFields(TClientDataSet& cds) {
    Add(cds, "QTTOTPAXATLP", Number, 0, Shown, "Qtde Pax");
    Add(cds, "QTPAXSBYLP", Number, 0, Shown, "Qtde. Stand-by");
    Add(cds, "DTHRINCLP", DateTime, 0, Shown, "Data/Hora");
    Add(cds, "OPERADOR", Text, 53, Shown, "Responsável");
}

// The service catalog search set; its code takes the host's code picture at each activation.
void PesqCadServicoFields(TClientDataSet& cds) {
    Add(cds, "CDARVSERV", Text, 20, Shown, "Código");
    Add(cds, "CDSERVICO", Text, 10, Hidden, "Código");
    Add(cds, "DSSERVICO", Text, 50, Shown, "Descrição");
    Add(cds, "SGUNIDADE", Text, 10, Shown, "Unid.");
    Add(cds, "SGCLASSE", Text, 5, Shown, "Classe");
    Add(cds, "IDCICLO", Text, 10, Shown, "Ciclo");
    Add(cds, "CDCHAVE", Text, 18, Hidden);
    Add(cds, "CDCIA", Text, 4, Hidden);
    Add(cds, "IDTIPMANUAL", Text, 1, Hidden);
    Add(cds, "IDSERVICO", Text, 1, Hidden);
    Add(cds, "VRPESOSE", Number, 0, Hidden);
    Add(cds, "IDFATSE", Text, 1, Hidden);
    Add(cds, "IDSERVESP", Text, 1, Hidden);
    Add(cds, "NRSERVICO", Number, 0, Hidden);
    Add(cds, "NRSEQPRECO", Text, 10, Hidden);
    Add(cds, "VRPRESERV", Number, 0, Hidden);
    Add(cds, "VRPRESERVD", Number, 0, Hidden);
    Add(cds, "CDCLASSE", Text, 4, Hidden);
    Add(cds, "CDCICLO", Text, 4, Hidden);
}
} // namespace

void TfrmAlteraPlano::CriaConjuntosPlano() {
    auto set = [this](const char* name, void (*fields)(TClientDataSet&)) {
        TClientDataSet* cds = &Make<TClientDataSet>(name);
        fields(*cds);
        return cds;
    };
    cdsCompanhia = set("cdsCompanhia", CompanhiaFields);
    cdsVoo = set("cdsVoo", VooFields);
    cdsVooTrecho = set("cdsVooTrecho", VooTrechoFields);
    cdsPrevisaoPax = set("cdsPrevisaoPax", PrevisaoPaxFields);
    cdsServPlano = set("cdsServPlano", ServPlanoFields);
    cdsPlanoVoo = set("cdsPlanoVoo", PlanoVooFields);
    cdsParamComis = set("cdsParamComis", ParamComisFields);
    cdsParamComisAux = set("cdsParamComisAux", ParamComisFields);
    cdsLogPrevPax = set("cdsLogPrevPax", LogPrevPaxFields);
    cdsPesqCadServico = set("cdsPesqCadServico", PesqCadServicoFields);
    cdsVooTrecho->AfterOpen = [this](TClientDataSet& s) { cdsVooTrechoAfterOpen(s); };

    auto source = [this](const char* name, TClientDataSet* cds) {
        TDataSource* dts = &Make<TDataSource>(name);
        dts->SetDataSet(cds);
        return dts;
    };
    dtsCompanhia = source("dtsCompanhia", cdsCompanhia);
    dtsVoo = source("dtsVoo", cdsVoo);
    dtsVooTrecho = source("dtsVooTrecho", cdsVooTrecho);
    dtsPrevPax = source("dtsPrevPax", cdsPrevisaoPax);
    dtsServPlano = source("dtsServPlano", cdsServPlano);
    dtsPlanoVoo = source("dtsPlanoVoo", cdsPlanoVoo);
    // Editing any plan set locks the header; the pages' own state handling comes on top.
    for (TDataSource* dts : {dtsPrevPax, dtsServPlano, dtsPlanoVoo})
        dts->OnStateChange = [this](TDataSource&) { TravaCabecalho(); };
}
