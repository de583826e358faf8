#pragma once
// The billing-period lock, enforced by the server: a write to a plan dated on or before its
// branch's DTBLOQDEL is refused unless the calling session holds a supervisor's release for
// that plan (releases.h). Every method that writes a plan goes through WritePlan, which also
// records the write's history in the same transaction.
#include <string>
#include <string_view>
#include <utility>

#include "appserver/change_history.h"
#include "appserver/methods.h"
#include "appserver/plan_key.h"

namespace appserver {

// The refusal, as the screen shows it unchanged.
extern const char* const LockedPeriodText;

// True when the plan's day is on or before its branch's lock date.
bool PlanIsLocked(CallContext& call, const PlanKey& key);

// Raises MethodError(LockedPeriodText) for a locked plan without a release for this session;
// returns the releasing supervisor, or "" when the plan is not locked.
std::string CheckPlanLock(CallContext& call, const PlanKey& key);

// Makes the writes of one plan wait for each other until the calling transaction ends, so that
// two writes to different rows of the plan cannot take the same history number. SQLite's write
// transactions already take turns; on PostgreSQL a transaction-scoped advisory lock on the plan
// key does it (released by the commit or the rollback).
void TakePlanWriteTurn(CallContext& call, const PlanKey& key);

// The write step of a plan write method: the plan's turn, the lock check, then `body(history)`,
// which writes and notes each changed row in the history, then the history entry. Raising
// anywhere leaves nothing written (the call's transaction rolls back).
template <class Body>
void WritePlan(CallContext& call, const PlanKey& key, std::string_view method, Body&& body) {
    TakePlanWriteTurn(call, key);
    const std::string releasedBy = CheckPlanLock(call, key);
    ChangeHistory history;
    std::forward<Body>(body)(history);
    history.Record(call, key, method, releasedBy);
}

} // namespace appserver
