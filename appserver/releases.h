#pragma once
// Supervisor releases of a locked plan. A member of the branch's release group confirms with
// his password; the server checks both (no credential ever leaves it) and records a release for
// the calling session and that plan. A release holds for the action under way: ReleaseMinutes
// after it was given, and a new one replaces it.
//
// Wrong passwords slow the next check down, per typed operator code and per session: after n
// failures in a row the next check waits 2^(n-1) seconds (at most MaxWaitSeconds) from the last
// failure and is refused without looking at the password until then. A good password clears
// both counts.
#include <string>

#include "appserver/methods.h"
#include "appserver/plan_key.h"

namespace appserver {

constexpr double ReleaseMinutes = 5;
constexpr int MaxWaitSeconds = 300;

struct SupervisorCheck {
    bool ok = false;
    // Why a check was not made yet ("Aguarde n segundo(s) ..."); empty for a plain refusal,
    // which is the same for a wrong password, an unknown operator and one outside the group.
    std::string wait;
};

// Checks `supervisor` and `password` against the release group of the plan's branch and, when
// they pass, records the release. The failure counts are written either way, so the call's
// transaction must commit on a refusal too.
SupervisorCheck ConfirmSupervisor(CallContext& call, const PlanKey& key,
                                  const std::string& supervisor, const std::string& password);

// The supervisor whose release for this session and plan still holds, or "".
std::string ReleasingSupervisor(CallContext& call, const PlanKey& key);

void RegisterReleases(MethodRegistry& registry);

} // namespace appserver
