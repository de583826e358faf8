#pragma once
// One simulated operator before a departure wave: his own session, the day's flights, a plan
// opened and read, and changes of the kinds the screen sends (passengers of a class, services
// added and altered, a time of the flight, now and then a class cancelled), with think times
// between the steps. Every call is timed by kind; every write goes into his ledger with what
// came of it.
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/load/latency.h"
#include "bench/load/ledger.h"
#include "bench/load/plans.h"
#include "module/server/net_connection.h"
#include "platform/data/data_packet.h"

namespace load {

using Clock = std::chrono::steady_clock;

struct OperatorSetup {
    std::string code, password, branch;
    std::string host; // "host:port", or a list of them (the client fails over along it)
    const PlanCatalog* plans = nullptr;
    double think = 2, popularShare = 0.5;
    unsigned seed = 1;
    Clock::time_point loginAt, measureFrom, stopAt;
};

class SimulatedOperator {
public:
    explicit SimulatedOperator(OperatorSetup setup);
    void Run(); // logs in at loginAt, works until stopAt; never raises

    Latencies latencies;
    Ledger ledger;
    long loginFailures = 0;
    long ruleRefusals = 0;                  // refused by a rule of the plan, not by a conflict
    std::map<std::string, long> errorTexts; // first line of each failure or refusal, counted

private:
    // Ok: answered. Conflict: refused because another operator changed the rows first. Refused:
    // refused by a rule of the plan. DbError: the database failed the call. (Nothing is written
    // in these three.) Failed: no answer, or an error status: whether a write happened is not
    // known.
    enum class Result { Ok, Conflict, Refused, DbError, Failed };
    Result Call(const std::string& kind, const std::string& method,
                const std::vector<TCallArg>& args, bool write, Variant* answer);
    void Think();
    bool Measuring() const;

    void OpenDay(const Plan& plan);
    void OpenPlan(const Plan& plan);
    void Act(const Plan& plan);

    void ReadForecast(const Plan& plan);
    void ReadServices(const Plan& plan);
    void ReadFlight(const Plan& plan);
    void ChangePassengers(const Plan& plan);
    void AddService(const Plan& plan);
    void AlterService(const Plan& plan);
    void ChangeTime(const Plan& plan);
    void CancelClass(const Plan& plan);

    std::vector<TCallArg> KeyArgs(const Plan& plan) const;
    std::vector<TCallArg> ServPlanoArgs(const Plan& plan, DataPacket delta) const;
    std::string NewTag();
    void Note(const std::string& text);
    WriteRecord Record(const Plan& plan, const char* method, Result r) const;

    OperatorSetup s_;
    TNetConnection net_;
    std::mt19937_64 rng_;
    int tagSeq_ = 0;
    DataPacket forecast_, services_, flight_;
    std::vector<std::string> refusedServices_; // refused when added: not tried again
};

} // namespace load
