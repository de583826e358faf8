#include "appserver/plan_lock.h"

#include "appserver/releases.h"
#include "appserver/store.h"
#include "platform/data/datetime.h"

namespace appserver {

const char* const LockedPeriodText = "Período bloqueado. Operação não permitida.";

bool PlanIsLocked(CallContext& call, const PlanKey& key) {
    if (key.date.IsNull())
        return false;
    const Variant lockDate = call.db.Value("SELECT DTBLOQDEL FROM PARAMCOMIS WHERE CDFILIAL = :f",
                                           {key.branch}, FieldKind::DateTime);
    if (lockDate.IsNull())
        return false;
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
