#pragma once
// The passenger forecast's methods and the packets only they answer: the forecast log, the
// class check and the class search.
#include "contract/methods.h"

namespace contract {

// The forecast log of one class, newest first. OPERADOR: "code - name", at most 53 characters.
inline constexpr Field logPrevPaxFields[] = {
    Number("QTTOTPAXATLP"),
    Number("QTPAXSBYLP"),
    DateTime("DTHRINCLP"),
    Text("OPERADOR", 53),
};
inline constexpr Packet LogPrevPax{"LOGPREVPAX", logPrevPaxFields};

// The class check: the airline's class with the abbreviation typed, or no row.
inline constexpr Field vdClasseCiaFields[] = {
    Text("IDCLASSE", 1),     Text("CDCIA", 4),    Text("CDCLASSE", 4),
    Text("DSCLASSECIA", 30), Text("SGCLASSE", 5),
};
inline constexpr Packet VdClasseCia{"CLASSECIA", vdClasseCiaFields};

// The class search: every class of the airline.
inline constexpr Field classeCiaFields[] = {
    Text("SGCLASSE", 5),
    Text("DSCLASSECIA", 30),
    Text("CDCLASSE", 4),
    Text("CDCIA", 4),
};
inline constexpr Packet ClasseCia{"CLASSECIA", classeCiaFields};

// SetPrevisaoPax(delta, stCamposNulos, operator): the forecast's pending changes; the empty
// fields' names, each followed by "|"; the operator posting.
inline constexpr ArgSpec setPrevisaoPaxArgs[] = {
    {"DELTA", ArgKind::Packet},
    {"STCAMPOSNULOS", ArgKind::Text},
    {"CDOPERADOR", ArgKind::Text, true},
};
inline constexpr Method SetPrevisaoPax{"SetPrevisaoPax", setPrevisaoPaxArgs, {}};

// The plan key with the class before the date.
inline constexpr ArgSpec classBeforeDateArgs[] = {
    {"CDFILIAL", ArgKind::Text}, {"CDCIA", ArgKind::Text},    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text}, {"CDCLASSE", ArgKind::Text}, {"DTHRPLAVOOPV", ArgKind::DateTime},
};
// The plan key with the class after the date.
inline constexpr ArgSpec classAfterDateArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"CDCLASSE", ArgKind::Text},
};
inline constexpr ArgSpec vdClasseCiaArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"SGCLASSE", ArgKind::Text},
};
// RetornaCiclo: the segment, the plan date, an empty text, the class, "9999".
inline constexpr ArgSpec retornaCicloArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"CDSERVICO", ArgKind::Text},
    {"CDCLASSE", ArgKind::Text},
    {"NRCICLO", ArgKind::Text},
};

inline constexpr const Packet* logPrevPaxAnswer[] = {&LogPrevPax};
inline constexpr Method GetLogPrevPax{"GetLogPrevPax", classBeforeDateArgs, logPrevPaxAnswer};
inline constexpr const Packet* vdClasseCiaAnswer[] = {&VdClasseCia};
inline constexpr Method GetVdClasseCia{"GetVdClasseCia", vdClasseCiaArgs, vdClasseCiaAnswer};
inline constexpr const Packet* classeCiaAnswer[] = {&ClasseCia};
inline constexpr Method GetClasseCia{"GetClasseCia", segmentArgs, classeCiaAnswer};
inline constexpr Method RetornaCiclo{"RetornaCiclo", retornaCicloArgs, {}};
inline constexpr Method CancelClasseServPlano{"CancelClasseServPlano", classBeforeDateArgs,
                                              previsaoPaxAnswer};
inline constexpr const Packet* delClasseAnswer[] = {&PrevisaoPax, &ServPlano};
inline constexpr Method DelClasseServPlano{"DelClasseServPlano", classAfterDateArgs,
                                           delClasseAnswer, true};

// Every forecast method, in the order METHODS.md describes them.
inline constexpr const Method* ForecastMethods[] = {
    &SetPrevisaoPax, &GetLogPrevPax,         &GetVdClasseCia,     &GetClasseCia,
    &RetornaCiclo,   &CancelClasseServPlano, &DelClasseServPlano,
};

} // namespace contract
