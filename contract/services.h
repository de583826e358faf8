/*
 * Describes the calls on a plan's services as compile-time tables. A field list makes a Packet, an
 * array of Packet pointers makes an answer, and an argument list joined to that answer makes a
 * Method; ServiceMethods then gathers pointers to the Methods. Each table has to stand above the
 * one that refers to it. Some lists are shared between methods or come from the included headers,
 * so a change to one of those reaches more than one call. Nothing here runs or holds changing
 * state.
 */
#pragma once
// The services of a plan: the methods the services page calls, their arguments and the packets
// they answer (the plan's own services, forecast and flight data packets are in packets.h).
#include "contract/methods.h"
#include "contract/packets.h"

namespace contract {

// --- Packets ------------------------------------------------------------------------------------

// The quantities of one service for a proportion type.
inline constexpr Field calculaQuantFields[] = {
    Number("VRPELOADSE"),  Number("NRPROPAXSE"),  Number("QTSERVFIX"),
    Number("QTSESOLICSP"), Number("QTSESBYPRSP"),
};
// Three of these fields come back under other names than the matching arguments of
// CalculaQuantidades: NRPROPAXSE answers beside NRPROPAXSP, for instance. QTSESBYPRSP alone is
// spelled the same on both sides.
inline constexpr Packet CalculaQuant{"CALCULAQUANT", calculaQuantFields};

inline constexpr Field qtdePaxFields[] = {Number("QTTOTPAXAT")};
// Despite the packet name, this is not the PrevisaoPax constant that SetServPlano answers: it
// carries the single number QTTOTPAXAT.
inline constexpr Packet QtdePax{"PREVISAOPAX", qtdePaxFields};

inline constexpr Field gerCodigoFields[] = {Number("NRITEMPLANSP")};
// TestaServ below is also named SERVPLANO but has other fields, so the packet name alone does not
// tell the shape. Go by the method that answered it.
inline constexpr Packet GerCodigo{"SERVPLANO", gerCodigoFields};

// The catalog's services that can be planned, one row per class of the plan's forecast.
inline constexpr Field pesqCadServicoFields[] = {
    Text("CDARVSERV", 20),  Text("CDSERVICO", 10), Text("DSSERVICO", 50),  Text("SGUNIDADE", 10),
    Text("SGCLASSE", 5),    Text("IDCICLO", 10),   Text("CDCHAVE", 18),    Text("CDCIA", 4),
    Text("IDTIPMANUAL", 1), Text("IDSERVICO", 1),  Number("VRPESOSE"),     Text("IDFATSE", 1),
    Text("IDSERVESP", 1),   Number("NRSERVICO"),   Text("NRSEQPRECO", 10), Number("VRPRESERV"),
    Number("VRPRESERVD"),   Text("CDCLASSE", 4),   Text("CDCICLO", 4),
};
// NRSEQPRECO is text while NRSERVICO is a number, so the prefix of a field name does not settle
// its kind.
inline constexpr Packet PesqCadServico{"SERVICO", pesqCadServicoFields};

// The services configured for the flight (else its prefix, else its equipment).
inline constexpr Field pesqSerVooFields[] = {
    Text("CDSERVICO", 10), Text("CDCICLO", 4),     Text("CDCLASSE", 4),   Text("CICLO_UNICO", 4),
    Text("SERVICO", 50),   Text("DSSERVICO", 71),  Text("SGCLASSE", 5),   Text("IDCICLO", 10),
    Number("VRPESOSE"),    Text("IDTIPMANUAL", 1), Text("IDPROPSERV", 1), Text("SGUNIDADE", 10),
    Text("CDARVPROD", 20), Text("IDSERVESP", 1),   Number("QTTOTPAXAT"),  Number("QTPAXSBY"),
    Number("NRPROPAX"),    Number("VRLOADSE"),     Number("QTSERV"),      Number("QTSESTBY"),
    Text("CDFILIAL", 4),   Text("CDCIA", 4),       Text("NRVOO", 5),      Text("CDTRECHO", 4),
    Number("NRSERVICO"),   Text("NRSEQPRECO", 10), Number("VRPRESERV"),   Number("VRPRESERVD"),
};
// DSSERVICO is declared 71 wide here and 50 in PesqCadServico, so a description taken from this
// packet may not fit a field sized for the other. SERVICO, at 50, is a separate field.
inline constexpr Packet PesqSerVoo{"CONFIGSERV", pesqSerVooFields};

inline constexpr Field testaServFields[] = {Text("IDSITSERSP", 1), Text("CDAGRDECO", 4)};
inline constexpr Packet TestaServ{"SERVPLANO", testaServFields};

// --- Methods ------------------------------------------------------------------------------------

inline constexpr const Packet* gerCodigoAnswer[] = {&GerCodigo};
// The arguments are the shared segmentArgs, which GetPesqSerVoo uses as well; a change made there
// for one of them alters both.
inline constexpr Method GetGerCodigo{"GetGerCodigo", segmentArgs, gerCodigoAnswer};

// The first five arguments pick the flight segment and its date; CDCLASSE narrows the call to one
// class.
inline constexpr ArgSpec qtdePaxArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"CDCLASSE", ArgKind::Text},
};
inline constexpr const Packet* qtdePaxAnswer[] = {&QtdePax};
inline constexpr Method GetQtdePax{"GetQtdePax", qtdePaxArgs, qtdePaxAnswer};

// QTTOTPAXAT is passed in by the caller, and there is no flight date among the arguments, unlike
// in GetQtdePax.
inline constexpr ArgSpec calculaArgs[] = {
    {"CDFILIAL", ArgKind::Text},      {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},         {"CDTRECHO", ArgKind::Text},
    {"CDSERVICO", ArgKind::Text},     {"CDCLASSE", ArgKind::Text},
    {"CDCICLO", ArgKind::Text},       {"QTTOTPAXAT", ArgKind::Number},
    {"IDTIPSCBOSP", ArgKind::Text},   {"VRLOADSESP", ArgKind::Number},
    {"NRPROPAXSP", ArgKind::Number},  {"QTSERVFIXSP", ArgKind::Number},
    {"QTSESBYPRSP", ArgKind::Number},
};
inline constexpr const Packet* calculaAnswer[] = {&CalculaQuant};
inline constexpr Method CalculaQuantidades{"CalculaQuantidades", calculaArgs, calculaAnswer};

// Code: the tree code or the service code ("" lists all); kind: IDSERVESP ("" any).
inline constexpr ArgSpec pesqCadArgs[] = {
    {"CDCIA", ArgKind::Text},    {"CDSERVICO", ArgKind::Text},        {"IDSERVESP", ArgKind::Text},
    {"CDFILIAL", ArgKind::Text}, {"DTHRPLAVOOPV", ArgKind::DateTime}, {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
};
inline constexpr const Packet* pesqCadAnswer[] = {&PesqCadServico};
// This list starts with CDCIA and has CDFILIAL fourth, while the other lists written out here
// start with CDFILIAL, CDCIA, NRVOO, CDTRECHO. A caller that fills arguments by position must not
// reuse their order.
inline constexpr Method GetPesqCadServ{"GetPesqCadServ", pesqCadArgs, pesqCadAnswer};

inline constexpr const Packet* pesqSerVooAnswer[] = {&PesqSerVoo};
inline constexpr Method GetPesqSerVoo{"GetPesqSerVoo", segmentArgs, pesqSerVooAnswer};

// NRITEMPLANSP is text in this list, but a number in excluiServicoArgs and in the GerCodigo
// packet, so the same item number is passed in two different kinds.
inline constexpr ArgSpec testaServArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"CDSERVICO", ArgKind::Text},
    {"NRITEMPLANSP", ArgKind::Text},
};
inline constexpr const Packet* testaServAnswer[] = {&TestaServ};
inline constexpr Method GetTestaServ{"GetTestaServ", testaServArgs, testaServAnswer};

// DTHRPLAVOOPV and DTHRABASTPV are both of kind DateTime, so their kind cannot reveal a swap.
// DELTA is the one argument here that is a packet.
inline constexpr ArgSpec setServPlanoArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"IDSITABASPV", ArgKind::Text},
    {"CDSERVICO", ArgKind::Text},
    {"DTHRABASTPV", ArgKind::DateTime},
    {"CDEQUIP", ArgKind::Text},
    {"SGPREFIXO", ArgKind::Text},
    {"DELTA", ArgKind::Packet},
};
inline constexpr const Packet* setServPlanoAnswer[] = {&ServPlano, &PrevisaoPax};
// The trailing true is set here and on ExcluiServico; the other six methods leave that member at
// its default.
inline constexpr Method SetServPlano{"SetServPlano", setServPlanoArgs, setServPlanoAnswer, true};

inline constexpr ArgSpec excluiServicoArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"CDSERVICO", ArgKind::Text},
    {"NRITEMPLANSP", ArgKind::Number},
    {"CDOPERADOR", ArgKind::Text, true},
};
// PlanoVoo comes first, so ServPlano and PrevisaoPax sit one place later than in
// setServPlanoAnswer: ServPlano is at index 1 here and at index 0 there.
inline constexpr const Packet* excluiServicoAnswer[] = {&PlanoVoo, &ServPlano, &PrevisaoPax};
inline constexpr Method ExcluiServico{"ExcluiServico", excluiServicoArgs, excluiServicoAnswer,
                                      true};

// Every services method, in the order METHODS.md describes them.
inline constexpr const Method* ServiceMethods[] = {
    &CalculaQuantidades, &GetQtdePax,   &GetGerCodigo, &GetPesqCadServ,
    &GetPesqSerVoo,      &GetTestaServ, &SetServPlano, &ExcluiServico,
};

} // namespace contract
