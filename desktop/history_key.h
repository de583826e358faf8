#pragma once
// The key of a plan as the history window asks for it, where it comes from and what it names:
// the key in the header of the open plan alteration screen, and the branch, airline and
// segments of the suite's registration (so that the history of a plan that was deleted can
// still be asked for: the server's flight lists name only flights with a plan).
#include <optional>
#include <string>
#include <vector>

#include "platform/data/datetime.h"

struct THistoryKey {
    std::string branch;  // CDFILIAL
    TDateTime date = 0;  // the plan's day
    std::string airline; // the airline's abbreviation, as the header takes it (SGCIA)
    std::string flight;  // NRVOO
    std::string segment; // CDTRECHO; empty when none is chosen
};

// The header of the plan alteration screen when it is open ("frmAlteraPlano"): its branch,
// date, airline and flight, and the segment chosen in its list with that segment's key.
// nullopt when the screen is not open.
std::optional<THistoryKey> OpenPlanScreenKey();

// The suite database's registration, read with the host's query component.
std::string RegisteredBranchName(const std::string& branch); // "" when not registered
struct TRegisteredAirline {
    std::string code, name; // CDCIA, NMCIA
};
std::optional<TRegisteredAirline> RegisteredAirline(const std::string& abbreviation);
struct TRegisteredSegment {
    std::string code;  // CDTRECHO
    std::string route; // "REC - SSA"
};
// The flight's segments in the order of their codes; none when the flight is not registered.
std::vector<TRegisteredSegment> RegisteredSegments(const std::string& branch,
                                                   const std::string& airlineCode,
                                                   const std::string& flight);
