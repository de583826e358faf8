#pragma once
// The methods the screen calls on the server: each one's name, its arguments (name and kind,
// in order) and the packets it answers. The server registers its methods with these argument
// lists and answers these packets; the screen loads the packets into data sets built from the
// same tables (packets.h).
#include <span>

#include "contract/packets.h"

namespace contract {

// What an argument must be. Null is accepted for every scalar kind (an empty field of the
// screen) and reads as "", 0 or no date.
enum class ArgKind { Text, Number, DateTime, Packet, Any };

struct ArgSpec {
    const char* name; // the field or value the screen sends, for messages
    ArgKind kind;
    bool operatorCode = false; // the argument carries the operator's code
};

struct Method {
    const char* name;
    std::span<const ArgSpec> args;
    // The packets of the answer: one packet, or an array of these packets in this order.
    std::span<const Packet* const> packets;
    bool array = false;
};

// --- Plan reads ---------------------------------------------------------------------------------

// The five key arguments of a segment's plan: branch, airline, flight, segment, plan date.
inline constexpr ArgSpec segmentArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
};

inline constexpr ArgSpec paramComisArgs[] = {{"CDFILIAL", ArgKind::Text}};
inline constexpr const Packet* paramComisAnswer[] = {&ParamComis};
inline constexpr Method GetParamComis{"GetParamComis", paramComisArgs, paramComisAnswer};

// SGCIA "T": every airline.
inline constexpr ArgSpec companhiaArgs[] = {
    {"SGCIA", ArgKind::Text}, {"CDFILIAL", ArgKind::Text}, {"DTHRPLAVOOPV", ArgKind::DateTime}};
inline constexpr const Packet* companhiaAnswer[] = {&Companhia};
inline constexpr Method GetCompanhia{"GetCompanhia", companhiaArgs, companhiaAnswer};

// NRVOO "todosvoos" (any case): every flight.
inline constexpr ArgSpec flightArgs[] = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
};
inline constexpr const Packet* vooAnswer[] = {&Voo};
inline constexpr Method GetVoo{"GetVoo", flightArgs, vooAnswer};

inline constexpr const Packet* vooTrechoAnswer[] = {&VooTrecho};
inline constexpr Method GetVooTrecho{"GetVooTrecho", flightArgs, vooTrechoAnswer};

inline constexpr const Packet* dadosAnswer[] = {&PrevisaoPax, &PlanoVoo};
inline constexpr Method GetDados{"GetDados", segmentArgs, dadosAnswer, true};

inline constexpr const Packet* servPlanoAnswer[] = {&ServPlano};
inline constexpr Method GetServPlano{"GetServPlano", segmentArgs, servPlanoAnswer};

inline constexpr const Packet* planoVooAnswer[] = {&PlanoVoo};
inline constexpr Method GetPlanoVoo{"GetPlanoVoo", segmentArgs, planoVooAnswer};

inline constexpr const Packet* previsaoPaxAnswer[] = {&PrevisaoPax};
inline constexpr Method GetPrevisaoPax{"GetPrevisaoPax", segmentArgs, previsaoPaxAnswer};

// Every plan read, in the order METHODS.md describes them.
inline constexpr const Method* PlanReads[] = {
    &GetParamComis, &GetCompanhia,   &GetVoo,       &GetVooTrecho,
    &GetDados,      &GetPrevisaoPax, &GetServPlano, &GetPlanoVoo,
};

} // namespace contract
