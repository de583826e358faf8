/*
 * Tests a plan against its branch's lock date and, on PostgreSQL, makes writers of the same plan
 * queue. CheckPlanLock looks for a supervisor's release only once PlanIsLocked says yes. The turn
 * must be taken in the transaction that writes, since it ends with it.
 */
#include "appserver/plan_lock.h"

#include <cstdio>

#include "appserver/releases.h"
#include "appserver/store.h"
#include "platform/data/datetime.h"

namespace appserver {

const char* const LockedPeriodText = "Período bloqueado. Operação não permitida.";

void TakePlanWriteTurn(CallContext& call, const PlanKey& key) {
    if (call.db.dialect().backend != atesql::SqlBackend::PostgreSQL)
        return;
    char day[32];
    // Printing without decimals gives one plan the same lock text each time; a null date counts as
    // 0.
    std::snprintf(day, sizeof day, "%.0f", key.date.IsNull() ? 0.0 : key.date.AsDateTime());
    const std::string plan =
        key.branch + '|' + key.airline + '|' + key.flight + '|' + key.segment + '|' + day;
    // The first number keeps these locks apart from any other use of advisory locks.
    call.db.Value("SELECT 1 FROM (SELECT pg_advisory_xact_lock(1500, hashtext(:k))) AS turn",
                  {plan}, FieldKind::Integer);
}

bool PlanIsLocked(CallContext& call, const PlanKey& key) {
    if (key.date.IsNull())
        return false;
    const Variant lockDate = call.db.Value("SELECT DTBLOQDEL FROM PARAMCOMIS WHERE CDFILIAL = :f",
                                           {key.branch}, FieldKind::DateTime);
    if (lockDate.IsNull())
        return false;
    // The lock day itself is locked: with 10 March, a plan of 11 March is open.
    return DateOf(key.date.AsDateTime()) <= DateOf(lockDate.AsDateTime());
}

std::string CheckPlanLock(CallContext& call, const PlanKey& key) {
    if (!PlanIsLocked(call, key))
        return {};
    std::string supervisor = ReleasingSupervisor(call, key);
    if (supervisor.empty())
        throw MethodError(LockedPeriodText);
    return supervisor;
}

} // namespace appserver
