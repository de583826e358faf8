#pragma once
// The plan-wide methods: the deletion of a segment's whole plan and the regeneration of its
// services from the configuration. Each method's arguments and the packets it answers, as the
// server registers them and the screen loads them.
#include "contract/methods.h"

namespace contract {

// The plan key of the flight data; answers nothing (the screen only checks the result).
inline constexpr Method DelPlanoVoo{"DelPlanoVoo", segmentArgs, {}};

// The plan key of the forecast row, the classes ("TODA": every class of the forecast) and, by
// reference, the operator. Answers the services and the forecast as stored after it.
inline constexpr ArgSpec regerarVooArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
    {"CLASSE", ArgKind::Text},
    {"CDOPERADOR", ArgKind::Text, true},
};
inline constexpr const Packet* regerarVooAnswer[] = {&ServPlano, &PrevisaoPax};
inline constexpr Method RegerarVoo{"RegerarVoo", regerarVooArgs, regerarVooAnswer, true};

// The class argument of RegerarVoo that names every class of the forecast.
inline constexpr const char* EveryClass = "TODA";

// Every plan-wide method, in the order METHODS.md describes them.
inline constexpr const Method* PlanwideMethods[] = {&DelPlanoVoo, &RegerarVoo};

} // namespace contract
