// The plan-wide writes: the deletion of a segment's plan and the regeneration of its services.
#include "appserver/methods_plan_reads.h"
#include "appserver/plan_deletion.h"
#include "appserver/plan_lock.h"
#include "appserver/regeneration.h"
#include "appserver/store.h"
#include "contract/planwide.h"

namespace appserver {

namespace {

MethodDef Def(const contract::Method& method, MethodFn fn) {
    return {method.name, {method.args.begin(), method.args.end()}, true, fn};
}

// --- DelPlanoVoo(key) ----------------------------------------------------------------------------
// Removes the plan's flight data, forecast, log and services; answers nothing.
Variant DelPlanoVoo(CallContext& call) {
    const PlanKey key = PlanKey::FromArgs(call, 0);
    CheckPlanDeletable(call, key);
    WritePlan(call, key, "DelPlanoVoo",
              [&](ChangeHistory& history) { DeletePlan(call.db, key, history); });
    return {};
}

// --- RegerarVoo(key, CLASSE, CDOPERADOR) ---------------------------------------------------------
// Regenerates the services of every class ("TODA") or of one; answers the services and the
// forecast as stored after it. Every refusal in a form the screen decodes.
Variant RegerarVoo(CallContext& call) {
    const PlanKey key = PlanKey::FromArgs(call, 0);
    const std::string classes = call.Text(5);
    try {
        CheckPlanRegenerable(call, key, classes);
        WritePlan(call, key, "RegerarVoo",
                  [&](ChangeHistory& history) { RegeneratePlan(call, key, classes, history); });
    } catch (const MethodError& e) {
        throw MethodError(ScreenReadable(e.what()));
    }
    return VariantArray{PlanServices(call.db, key.Values()), PlanForecast(call.db, key.Values())};
}

} // namespace

void RegisterPlanwide(MethodRegistry& registry) {
    registry.Add(Def(contract::DelPlanoVoo, &DelPlanoVoo));
    registry.Add(Def(contract::RegerarVoo, &RegerarVoo));
}

} // namespace appserver
