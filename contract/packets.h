#pragma once
// The packets the server answers and the screen's data sets hold: each packet's fields in
// order, with their kinds and sizes. The server reads its SELECT's columns in this order, the
// screen builds its data sets from these tables, and a packet that does not fit a data set is
// refused when loaded. Depends on the platform's data layer only.
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/data/data_packet.h"

namespace contract {

struct Field {
    const char* name;
    FieldKind kind;
    int size; // characters, for text fields; 0 otherwise
};

constexpr Field Text(const char* name, int size) {
    return {name, FieldKind::Text, size};
}
constexpr Field Number(const char* name) {
    return {name, FieldKind::Number, 0};
}
constexpr Field DateTime(const char* name) {
    return {name, FieldKind::DateTime, 0};
}

struct Packet {
    const char* name; // the table the packet mostly comes from, for messages
    std::span<const Field> fields;

    // The fields as a packet carries them.
    std::vector<FieldDef> Defs() const {
        std::vector<FieldDef> defs;
        defs.reserve(fields.size());
        for (const Field& f : fields)
            defs.push_back({f.name, f.kind, f.size});
        return defs;
    }
    // Position of a field, case-insensitive as the data sets look fields up; -1 when absent.
    int Index(const std::string& field) const {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (SameText(fields[i].name, field))
                return static_cast<int>(i);
        return -1;
    }
    // The field's position; raises std::logic_error naming packet and field when absent.
    std::size_t At(const std::string& field) const {
        int i = Index(field);
        if (i < 0)
            throw std::logic_error(std::string(name) + " has no field " + field);
        return static_cast<std::size_t>(i);
    }
};

// --- The branch's parameters (PARAMCOMIS) -------------------------------------------------------

inline constexpr Field paramComisFields[] = {
    DateTime("DTHRULTGERA"),    Number("QTHRDIFGMT"),  Text("IDINTATEPCP", 1),
    Text("IDBLOQDELCOMPFA", 1), DateTime("DTBLOQDEL"), Text("CDGRUPOPALTDEL", 2),
};
inline constexpr Packet ParamComis{"PARAMCOMIS", paramComisFields};

// --- Airlines, flights and segments with a plan on a day ----------------------------------------

inline constexpr Field companhiaFields[] = {
    Text("CDCIA", 4),       Text("SGCIA", 5),    Text("NMCIA", 50),
    Text("NRHRLIMPREV", 4), Text("CDFILIAL", 4),
};
inline constexpr Packet Companhia{"COMPANHIA", companhiaFields};

inline constexpr Field vooFields[] = {
    Text("CDCIA", 4),     Text("NRVOO", 10),   Text("SGBASEORI", 5),
    Text("SGBASEDES", 5), Text("CDFILIAL", 4),
};
inline constexpr Packet Voo{"VOO", vooFields};

inline constexpr Field vooTrechoFields[] = {
    Text("CDCIA", 4),       Text("NRVOO", 5),       Text("CDTRECHO", 4),   Text("SGBASEORI", 5),
    Text("SGBASEDES", 5),   Text("CDBASEORI", 5),   Text("CDBASEDES", 4),  Text("IDBREAKGERA", 1),
    Text("IDSITABASPV", 1), Text("HRPREVDECPV", 4), Text("IDABASATEN", 1), Text("CDFILIAL", 4),
};
inline constexpr Packet VooTrecho{"VOOTRECHO", vooTrechoFields};

// --- The three sets of a segment's plan ---------------------------------------------------------

// The forecast, one row per class. STSERVICO is derived: "Ca" when the class has services and
// every one is cancelled, else "Pe".
inline constexpr Field previsaoPaxFields[] = {
    Text("SGCLASSE", 5),  Text("CDCLASSE", 4),     Number("QTTOTPAXAT"),   Number("QTPAXSBY"),
    Text("CDCIA", 4),     Text("NRVOO", 5),        Text("CDTRECHO", 4),    DateTime("DTHRPLAVOOPV"),
    Number("QTTOTPAXAN"), Text("CDUSRRESPPP", 12), Text("IDBREAKGERA", 1), Text("HRPREVDECPV", 4),
    Text("IDCLASSE", 1),  Text("CDCICLO", 4),      Text("IDCICLO", 10),    Text("NRCORCICLO", 9),
    Text("CDFILIAL", 4),  Text("STSERVICO", 2),
};
inline constexpr Packet PrevisaoPax{"PREVISAOPAX", previsaoPaxFields};

// The services, one row per plan item. SERVICO ("code - description") and QTTOTPAX_STBY (the
// class's passengers plus its stand-by) are derived.
inline constexpr Field servPlanoFields[] = {
    Text("CDCIA", 4),         Text("NRVOO", 5),         Text("CDTRECHO", 4),
    DateTime("DTHRPLAVOOPV"), Text("IDSITSERSP", 1),    Text("CDSERVICO", 10),
    Text("CDARVSERV", 20),    Number("NRITEMPLANSP"),   Text("DSSERVICO", 50),
    Text("SGUNIDADE", 10),    Text("SGCLASSE", 5),      Text("IDCICLO", 10),
    Number("QTATUAPRODSP"),   Text("TXOBSUSRSP", 400),  Text("IDTIPSCBOSP", 1),
    Number("QTSESBYPRSP"),    Number("QTSESOLICSP"),    Number("QTSERFATSP"),
    Number("QTCORTSERVSP"),   Number("QTSERVFIXSP"),    Number("VRLOADSESP"),
    Number("NRPROPAXSP"),     DateTime("DTHRCANCSESP"), Text("CDCLASSE", 4),
    Number("QTTOTPAXAT"),     Number("QTPAXSBY"),       Number("VRPESOSESP"),
    Text("CDAGRDECO", 4),     Text("CDAGRDEDE", 4),     Number("VRPRUDOLSESP"),
    Number("VRPRURESESP"),    Number("NRDELIVERY"),     Text("IDSEREXTSP", 1),
    Text("IDSTKDTSP", 1),     Number("QTSESBYUTSP"),    DateTime("DTHRFEPRODSP"),
    DateTime("DTHRINCSESP"),  Text("NRLANCTONF", 10),   Text("CDFILIAL", 4),
    Text("CDUSRRESPSP", 12),  Number("QTANTAPRODSP"),   Text("SERVICO", 67),
    Number("VRPRUSBYSP"),     Text("IDTPPRECO", 1),     Text("IDSERVESP", 1),
    Number("QTREALPROD"),     Text("IDTIPMANUALSP", 1), Text("IDTPMANUTSP", 2),
    Number("QTTOTPAX_STBY"),  Text("CDCICLO", 4),       Text("NMPAXESPSP", 40),
};
inline constexpr Packet ServPlano{"SERVPLANO", servPlanoFields};

// The flight data: one row, or none.
inline constexpr Field planoVooFields[] = {
    Text("CDCIA", 4),       Text("NRVOO", 5),         Text("CDTRECHO", 4),
    Text("CDEQUIP", 4),     Text("SGEQUIP", 10),      Text("DSEQUIP", 30),
    Text("SGPREFIXO", 10),  Text("CDPOSPISTAPV", 15), Text("HRPREVDECPV", 4),
    Text("HRPREVPOUPV", 4), Text("QTHRKDTCARPV", 4),  Text("QTHRKDTDESPV", 4),
    Text("IDSITABASPV", 1), DateTime("DTHRABASTPV"),  DateTime("DTHRPLAVOOPV"),
    Text("IDBREAKGERA", 1), DateTime("DTHRCANCPV"),   Text("TXOBSUSRPV", 400),
    Text("CDFILIAL", 4),
};
inline constexpr Packet PlanoVoo{"PLANOVOO", planoVooFields};

// Every packet above, for the checks that go over all of them.
inline constexpr const Packet* AllPackets[] = {&ParamComis,  &Companhia, &Voo,     &VooTrecho,
                                               &PrevisaoPax, &ServPlano, &PlanoVoo};

} // namespace contract
