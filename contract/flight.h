#pragma once
// The flight data methods: the checks of a flight data post, the post itself, the equipment
// change with its service reconfiguration and the flight cancellation. Each method's arguments
// and the packets it answers, as the server registers them and the screen loads them.
#include "contract/methods.h"

namespace contract {

// --- Packets -------------------------------------------------------------------------------------

// A row whose DSITEM is "2": a delivery note was issued for the plan.
inline constexpr Field testaDeliveryFields[] = {Text("DSITEM", 1)};
inline constexpr Packet TestaDelivery{"SERVPLANO", testaDeliveryFields};

// The classes whose passengers exceed what the new aircraft holds.
inline constexpr Field validaQtPaxFields[] = {Text("CDCLASSE", 4), Number("QTTOTPAXAT")};
inline constexpr Packet ValidaQtPax{"PREVISAOPAX", validaQtPaxFields};

// The configured services of an aircraft, one row per class and service. After the twelve
// fields of the configuration come ours: NRDELIVERY, the delivery the operator picked for the
// new service (empty: none), and the flight data as the screen read it (the server refuses a
// reconfiguration of a flight row changed since).
inline constexpr Field mischandFields[] = {
    Text("CDSERVICO", 10),    Number("QTSERVFIX"),     Number("VRLOADING"),
    Number("NRPROPAX"),       Text("IDPROPSE", 1),     Number("QTSESTBY"),
    Text("CDCLASSE", 4),      Text("DSSERVICO", 69),   Text("CDCICLO", 4),
    Text("IDTIPMANUAL", 1),   Number("QTTOTPAXAT"),    Number("QTPAXSBY"),
    Number("NRDELIVERY"),     Text("CDEQUIP", 4),      Text("SGPREFIXO", 10),
    Text("CDPOSPISTAPV", 15), Text("HRPREVDECPV", 4),  Text("HRPREVPOUPV", 4),
    Text("QTHRKDTCARPV", 4),  Text("QTHRKDTDESPV", 4), Text("IDSITABASPV", 1),
    DateTime("DTHRABASTPV"),  DateTime("DTHRCANCPV"),  Text("TXOBSUSRPV", 400),
};
inline constexpr Packet Mischand{"CONFIGSERV", mischandFields};
// The first field of the flight data as read, in mischandFields.
inline constexpr std::size_t MischandFlightFirst = 13;

// The new services as the plan would get them, in the order of the configuration sent.
inline constexpr Field novoServFields[] = {
    Text("NRDELIVERY", 7),
    Text("CDSERVICO", 10),
    Number("QTSERVFIX"),
    Number("VRLOADING"),
    {"NRPROPAX", FieldKind::SmallInt, 0},
    Text("IDPROPSE", 1),
    Number("QTSESTBY"),
    Number("QTTOTPAX_STPAXSBY"),
    Text("CDCLASSE", 4),
    Text("DSSERVICO", 69),
};
inline constexpr Packet NovoServ{"CONFIGSERV", novoServFields};

inline constexpr Field nrDeliveryFields[] = {Number("NRDELIVERY")};
inline constexpr Packet NrDelivery{"DELIVERY", nrDeliveryFields};

inline constexpr Field servAntFields[] = {Text("CDSERVICO", 10), Text("DSSERVICO", 69),
                                          Number("NRITEMPLANSP"), Number("NRDELIVERY")};
inline constexpr Packet ServAnt{"SERVPLANO", servAntFields};

// --- Methods -------------------------------------------------------------------------------------

inline constexpr const Packet* testaDeliveryAnswer[] = {&TestaDelivery};
inline constexpr Method GetTestaDelivery{"GetTestaDelivery", segmentArgs, testaDeliveryAnswer};

inline constexpr ArgSpec validaQtPaxArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"SGPREFIXO", ArgKind::Text},
    {"CDEQUIP", ArgKind::Text},
};
inline constexpr const Packet* validaQtPaxAnswer[] = {&ValidaQtPax};
inline constexpr Method GetValidaQtPax{"GetValidaQtPax", validaQtPaxArgs, validaQtPaxAnswer};

// The delta of the flight data (cdsPlanoVoo); answers nothing.
inline constexpr ArgSpec setPlanoVooArgs[] = {{"DELTA", ArgKind::Packet}};
inline constexpr Method SetPlanoVoo{"SetPlanoVoo", setPlanoVooArgs, {}};

// The kind ("PADPREFIXO", "PADEQUIP") goes by reference and comes back as applied.
inline constexpr ArgSpec mischandArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"CDEQUIP", ArgKind::Text},
    {"SGPREFIXO", ArgKind::Text},
    {"TIPO", ArgKind::Text},
};
inline constexpr const Packet* mischandAnswer[] = {&Mischand};
inline constexpr Method GetMischand{"GetMischand", mischandArgs, mischandAnswer};

inline constexpr ArgSpec cancelaHandMiscArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"CDOPERADOR", ArgKind::Text, true},
    {"MISCHAND", ArgKind::Packet},
};
inline constexpr Method CancelaHandMisc{"CancelaHandMisc", cancelaHandMiscArgs, {}};

inline constexpr ArgSpec novoServArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"MISCHAND", ArgKind::Packet},
};
inline constexpr const Packet* novoServAnswer[] = {&NovoServ};
inline constexpr Method GetNovoServ{"GetNovoServ", novoServArgs, novoServAnswer};

// No branch: the session's branch.
inline constexpr ArgSpec branchlessArgs[] = {
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
};
inline constexpr const Packet* nrDeliveryAnswer[] = {&NrDelivery};
inline constexpr Method GetNrDelivery{"GetNrDelivery", branchlessArgs, nrDeliveryAnswer};
inline constexpr const Packet* servAntAnswer[] = {&ServAnt};
inline constexpr Method GetServAnt{"GetServAnt", branchlessArgs, servAntAnswer};

// The kind: "1" without charge, "2" with charge. Answers the flight data and the services.
inline constexpr ArgSpec cancelaPlanoVooArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"TIPO", ArgKind::Text},
};
inline constexpr const Packet* cancelaPlanoVooAnswer[] = {&PlanoVoo, &ServPlano};
inline constexpr Method CancelaPlanoVoo{"CancelaPlanoVoo", cancelaPlanoVooArgs,
                                        cancelaPlanoVooAnswer, true};

// Every flight method, in the order METHODS.md describes them.
inline constexpr const Method* FlightMethods[] = {
    &GetTestaDelivery, &GetValidaQtPax, &SetPlanoVoo,     &GetMischand,     &GetNovoServ,
    &GetNrDelivery,    &GetServAnt,     &CancelaHandMisc, &CancelaPlanoVoo,
};

} // namespace contract
