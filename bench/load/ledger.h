#pragma once
// The driver's own record of every write it sent and what came of it, for the end check
// against the store.
#include <string>
#include <vector>

namespace load {

enum class WriteOutcome {
    Accepted, // answered as done
    Refused,  // answered with a refusal: nothing may be written
    Unknown,  // no answer (the connection failed): written once or not at all
};

struct WriteRecord {
    std::string operatorCode;
    std::string method;    // SetServPlano, SetPrevisaoPax, SetPlanoVoo, CancelClasseServPlano
    std::string plan;      // PlanText of its plan
    std::string tag;       // the remark it writes (services, flight data); "" for none
    std::string cls;       // SetPrevisaoPax: the class changed
    double passengers = 0; // SetPrevisaoPax: the passengers it sets
    WriteOutcome outcome = WriteOutcome::Accepted;
};

using Ledger = std::vector<WriteRecord>;

} // namespace load
