#pragma once
// The key of one segment's plan on one day, as the write guards and the history use it.
#include <string>
#include <vector>

#include "appserver/methods.h"

namespace appserver {

struct PlanKey {
    std::string branch, airline, flight, segment; // CDFILIAL, CDCIA, NRVOO, CDTRECHO
    Variant date;                                 // DTHRPLAVOOPV, the day at midnight

    // From five arguments in key order, starting at `first`.
    static PlanKey FromArgs(const CallContext& call, std::size_t first) {
        return {call.Text(first), call.Text(first + 1), call.Text(first + 2), call.Text(first + 3),
                call.Day(first + 4)};
    }
    std::vector<Variant> Values() const { return {branch, airline, flight, segment, date}; }
};

// "CDFILIAL = :f AND ... AND DTHRPLAVOOPV = :d" for a table alias (or none), in Values() order.
inline std::string PlanKeyWhere(const std::string& alias = "") {
    const std::string a = alias.empty() ? "" : alias + ".";
    return a + "CDFILIAL = :f AND " + a + "CDCIA = :c AND " + a + "NRVOO = :n AND " + a +
           "CDTRECHO = :t AND " + a + "DTHRPLAVOOPV = :d";
}

} // namespace appserver
