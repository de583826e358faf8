#pragma once
// The plans the simulated operators work on: every segment with a plan at a branch on the
// next days, found through the server's own reads (as the day's flights list finds them), and
// the few popular ones of today that many operators open at once.
#include <random>
#include <string>
#include <vector>

#include "platform/data/datetime.h"
#include "platform/data/variant.h"

class TNetConnection;

namespace load {

struct Plan {
    std::string branch, airline, flight, segment;
    TDateTime day = 0;
    std::string text;      // PlanText
    bool writable = false; // the flight is pending (situation 1): the operators change it
    bool popular = false;
    std::vector<Variant> Key() const; // CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV
};

// "0001/0001/3150/01/18/12/2026": branch, airline, flight, segment, day.
std::string PlanText(const std::string& branch, const std::string& airline,
                     const std::string& flight, const std::string& segment, const Variant& day);

class PlanCatalog {
public:
    // Walks GetCompanhia, GetVoo and GetVooTrecho of `branch` for `days` days from `today`;
    // the first `popular` writable plans of today are the popular ones.
    void Discover(TNetConnection& net, const std::string& branch, TDateTime today, int days,
                  int popular);
    // A writable plan of the branch: a popular one with probability `popularShare`, else any.
    const Plan& Pick(std::mt19937_64& rng, const std::string& branch, double popularShare) const;
    const std::vector<Plan>& Plans() const { return plans_; }

private:
    std::vector<Plan> plans_;
};

} // namespace load
