// The screen's client data sets: their fields in order, kinds and sizes as the server sends
// them (contract/packets.h), with the screen's own labels, formats and hidden flags, and the
// data sources that bind them. A packet that does not fit its set is refused when loaded.
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "contract/packets.h"
#include "module/frm_altera_plano.h"
#include "platform/data/field.h"

namespace {
constexpr FieldKind Text = FieldKind::Text;
constexpr FieldKind Number = FieldKind::Number;
constexpr FieldKind DateTime = FieldKind::DateTime;
// Named for the `hidden` argument they are passed to; Add inverts the value for SetVisible.
constexpr bool Hidden = true;
constexpr bool Shown = false;

TField& Add(TClientDataSet& cds, const char* name, FieldKind kind, int size, bool hidden,
            const char* label = "") {
    // Only text carries a size; for other kinds `size` is dropped and 0 is passed.
    TField& field = cds.AddField(name, kind, kind == Text ? size : 0);
    // An empty label leaves the field's display label untouched, so callers can omit it for fields
    // with no caption of their own.
    if (*label)
        field.SetDisplayLabel(label);
    field.SetVisible(!hidden);
    return field;
}

// How the screen shows one field of a set.
struct Look {
    // Must name a field of the packet exactly, since AddPacket looks it up by this text.
    const char* name;
    bool hidden;
    const char* label = "";
};

// The packet's fields, in its order; each shown as `looks` says, the others as `rest`.
// Raises std::logic_error for a look of a field the packet lacks.
void AddPacket(TClientDataSet& cds, const contract::Packet& packet, bool rest,
               std::initializer_list<Look> looks) {
    // Runs parallel to packet.fields: entry i points to the look of field i, or stays null when it
    // has none. The pointers refer into `looks`, which lives until the call ends.
    std::vector<const Look*> look(packet.fields.size(), nullptr);
    // If two looks name the same field, the later one wins.
    for (const Look& l : looks)
        look[packet.At(l.name)] = &l;
    // Walks the packet, not the looks, so the order in which looks are written never changes the
    // field order. In Companhia, SGCIA takes its look and is shown as "Sigla", while CDCIA has
    // none and falls to `rest`: hidden, yet still readable by FieldByName, as Vd_NrVoo does.
    for (std::size_t i = 0; i < packet.fields.size(); ++i) {
        const contract::Field& f = packet.fields[i];
        Add(cds, f.name, f.kind, f.size, look[i] ? look[i]->hidden : rest,
            look[i] ? look[i]->label : "");
    }
}

void CompanhiaFields(TClientDataSet& cds) {
    AddPacket(cds, contract::Companhia, Hidden,
              {{"SGCIA", Shown, "Sigla"}, {"NMCIA", Shown, "Nome"}, {"CDFILIAL", Shown, "Código"}});
}

void VooFields(TClientDataSet& cds) {
    AddPacket(cds, contract::Voo, Hidden,
              {{"NRVOO", Shown, "Vôo"},
               {"SGBASEORI", Shown, "Base Origem"},
               {"SGBASEDES", Shown, "Base Destino"}});
}

void VooTrechoFields(TClientDataSet& cds) {
    // These three are visible but unlabelled, so they keep the display label the field already
    // has.
    AddPacket(cds, contract::VooTrecho, Hidden,
              {{"HRPREVDECPV", Shown}, {"IDABASATEN", Shown}, {"CDFILIAL", Shown}});
}

void PrevisaoPaxFields(TClientDataSet& cds) {
    AddPacket(cds, contract::PrevisaoPax, Hidden,
              {{"SGCLASSE", Shown, "Classe"},
               {"QTTOTPAXAT", Shown, "Qtde. Pax"},
               {"QTPAXSBY", Shown, "Qtde. Stand-by"},
               {"IDCICLO", Shown, "Ciclo"}});
}

void ServPlanoFields(TClientDataSet& cds) {
    // A label and visibility are independent here: many hidden fields still carry a caption.
    // CDSERVICO and CDARVSERV share "Código", but only the latter is shown.
    AddPacket(cds, contract::ServPlano, Hidden,
              {{"IDSITSERSP", Hidden, "Sit."},
               {"CDSERVICO", Hidden, "Código"},
               {"CDARVSERV", Shown, "Código"},
               {"NRITEMPLANSP", Hidden, "Seq."},
               {"DSSERVICO", Shown, "Descrição"},
               {"SGUNIDADE", Shown, "Unid."},
               {"SGCLASSE", Shown, "Classe"},
               {"IDCICLO", Shown, "Ciclo"},
               {"QTATUAPRODSP", Hidden, "Qtde. Produzir"},
               {"IDTIPSCBOSP", Hidden, "Proporção"},
               {"QTSESBYPRSP", Hidden, "Qtde. Stand-by"},
               {"QTSESOLICSP", Hidden, "Solicitada"},
               {"QTSERFATSP", Hidden, "Qtde.a Faturar"},
               {"QTCORTSERVSP", Hidden, "Cortesia"},
               {"QTSERVFIXSP", Hidden, "Qtde.Fixa"},
               {"VRLOADSESP", Hidden, "Loading"},
               {"NRPROPAXSP", Hidden, "Proporção Fixa"},
               {"VRPRUDOLSESP", Hidden, "Preço Unit.(Dólar)"},
               {"VRPRURESESP", Hidden, "Preço Unit."},
               {"SERVICO", Shown, "Serviço"},
               {"VRPRUSBYSP", Hidden, "Preço Sby."}});
    // Looks the field up by name, so it can run only after AddPacket has created the fields. An
    // empty `edit` leaves the edit format alone, and the returned field allows further settings to
    // be chained.
    auto format = [&cds](const char* name, const char* display, const char* edit = "") {
        TField& field = cds.FieldByName(name);
        field.SetDisplayFormat(display);
        if (*edit)
            field.SetEditFormat(edit);
        return &field;
    };
    // Two fixed decimals, so 3.5 appears as 3.50.
    format("QTATUAPRODSP", "0.00")->SetDisplayWidth(10);
    for (const char* quantity : {"QTSESBYPRSP", "QTSERFATSP", "QTCORTSERVSP", "QTSERVFIXSP"})
        format(quantity, "0.00");
    format("QTSESOLICSP", "#0.00");
    format("VRLOADSESP", "###%", "###%");
    // The final 0 forces a digit: 25 appears as 1:25 and 0 as 1:0. The same picture is given for
    // editing, so the value looks alike in both states.
    format("NRPROPAXSP", "1:###0", "1:###0");
    // Prices take three decimals where quantities take two, so 1.5 appears as 1.500.
    for (const char* price : {"VRPRUDOLSESP", "VRPRURESESP", "VRPRUSBYSP"})
        format(price, "0.000");
}

void PlanoVooFields(TClientDataSet& cds) {
    AddPacket(cds, contract::PlanoVoo, Hidden,
              {{"CDPOSPISTAPV", Hidden, "Pista"},
               {"HRPREVDECPV", Hidden, "Decolagem"},
               {"HRPREVPOUPV", Hidden, "Pouso"},
               {"QTHRKDTCARPV", Hidden, "Kdt Carrego"},
               {"QTHRKDTDESPV", Hidden, "Kdt Decolagem"},
               {"IDBREAKGERA", Shown},
               {"TXOBSUSRPV", Shown},
               {"CDFILIAL", Shown}});
    // The 0 in the mask keeps the colon out of the stored value: 08:30 on screen is held as 0830.
    // HorarioLimiteExclusao relies on that form when it reads HRPREVDECPV and falls back to
    // "0000".
    for (const char* time : {"HRPREVDECPV", "HRPREVPOUPV", "QTHRKDTCARPV", "QTHRKDTDESPV"})
        cds.FieldByName(time).SetEditMask("!99:99;0; ");
}

void ParamComisFields(TClientDataSet& cds) {
    // With no looks, each field falls to `rest`, so the whole packet is visible under its default
    // labels.
    AddPacket(cds, contract::ParamComis, Shown, {});
}

// The forecast log of the current class (read-only).
void LogPrevPaxFields(TClientDataSet& cds) {
    // Built by hand and not from a contract packet, so names, order and sizes are kept in step
    // with the server's answer only by editing these lines.
    Add(cds, "QTTOTPAXATLP", Number, 0, Shown, "Qtde Pax");
    Add(cds, "QTPAXSBYLP", Number, 0, Shown, "Qtde. Stand-by");
    Add(cds, "DTHRINCLP", DateTime, 0, Shown, "Data/Hora");
    Add(cds, "OPERADOR", Text, 53, Shown, "Responsável");
}

// The service catalog search set; its code takes the host's code picture at each activation.
void PesqCadServicoFields(TClientDataSet& cds) {
    // Also declared by hand. The shown code is CDARVSERV; CDSERVICO has the same caption but stays
    // hidden, so the list does not display two code columns.
    Add(cds, "CDARVSERV", Text, 20, Shown, "Código");
    Add(cds, "CDSERVICO", Text, 10, Hidden, "Código");
    Add(cds, "DSSERVICO", Text, 50, Shown, "Descrição");
    Add(cds, "SGUNIDADE", Text, 10, Shown, "Unid.");
    Add(cds, "SGCLASSE", Text, 5, Shown, "Classe");
    Add(cds, "IDCICLO", Text, 10, Shown, "Ciclo");
    // From here on the fields are hidden and have no caption; they travel with the row and can be
    // read by name once a service is chosen.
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

// Sets come first, then the sources that bind them, then the state handlers on those sources. Each
// step reads pointers stored by the one before, so the order matters, and CriaCabecalho needs the
// finished sources.
void TfrmAlteraPlano::CriaConjuntosPlano() {
    // Declares the fields before handing the set back, so no set is reachable through its member
    // without its structure.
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
    // Shares ParamComisFields with cdsParamComis, so both sets keep an identical structure
    // whenever that function changes.
    cdsParamComisAux = set("cdsParamComisAux", ParamComisFields);
    cdsLogPrevPax = set("cdsLogPrevPax", LogPrevPaxFields);
    cdsPesqCadServico = set("cdsPesqCadServico", PesqCadServicoFields);
    // Vd_NrVoo and btpVooClick only load this set and do not touch cbbTrecho, so work that must
    // follow a load of segments belongs in this handler.
    cdsVooTrecho->AfterOpen = [this](TClientDataSet& s) { cdsVooTrechoAfterOpen(s); };

    // One fixed source per set. The form's dtsPadrao is separate: pgcPadraoChange points it at the
    // set of the active page.
    auto source = [this](const char* name, TClientDataSet* cds) {
        TDataSource* dts = &Make<TDataSource>(name);
        dts->SetDataSet(cds);
        return dts;
    };
    dtsCompanhia = source("dtsCompanhia", cdsCompanhia);
    dtsVoo = source("dtsVoo", cdsVoo);
    dtsVooTrecho = source("dtsVooTrecho", cdsVooTrecho);
    // These three sources cover the sets PlanoEmEdicao tests for pending edits, so a change of
    // editing state in one of them reaches HabilitaComandos.
    dtsPrevPax = source("dtsPrevPax", cdsPrevisaoPax);
    dtsServPlano = source("dtsServPlano", cdsServPlano);
    dtsPlanoVoo = source("dtsPlanoVoo", cdsPlanoVoo);
    // Editing any plan set locks the header and switches the commands (the screen's one rule);
    // the pages' own state handling comes on top.
    for (TDataSource* dts : {dtsPrevPax, dtsServPlano, dtsPlanoVoo})
        dts->OnStateChange = [this](TDataSource&) { HabilitaComandos(); };
}
