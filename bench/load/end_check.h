#pragma once
// The end check: every write the driver saw accepted is in the store exactly once, none it saw
// refused is there at all, and one whose answer never came is there at most once. Read from
// the plans' change history (one entry per write, with its operator and method, and every
// changed row before and after), the forecast log (one row per passenger change, with its
// quantity) and the remarks each tagged write left in the services and the flight data.
#include <string>
#include <vector>

#include "bench/load/ledger.h"

namespace load {

struct EndCheck {
    long accepted = 0, refused = 0, unknown = 0; // the driver's writes
    long historyEntries = 0;                     // the store's, of the driver's operators
    long missing = 0;                            // accepted writes the store lacks
    long doubled = 0;                            // writes the store holds more than once
    long refusedFound = 0;                       // refused writes the store holds anyway
    long unknownFound = 0;                       // unanswered writes that did happen (allowed)
    // Accepted class cancellations without a history entry: the class had nothing left to
    // cancel (another operator had cancelled it), and a write that changes no row records none.
    long emptyCancels = 0;
    std::vector<std::string> problems; // the first few, in words
    bool Clean() const { return missing == 0 && doubled == 0 && refusedFound == 0; }
};

// `operatorPrefix`: the codes of the driver's operators begin with it, and nobody else's do.
EndCheck CheckAgainstStore(const std::string& db, const Ledger& ledger,
                           const std::string& operatorPrefix);

} // namespace load
