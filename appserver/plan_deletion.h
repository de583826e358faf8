#pragma once
// The deletion of a segment's whole plan on one day: its flight data, forecast, forecast log
// and services, each removed row noted in the change history. The plan's history itself, its
// supervisor releases and everything outside the plan stay.
#include "appserver/change_history.h"
#include "appserver/methods.h"
#include "appserver/plan_key.h"

namespace appserver {

// The refusals, as the screen shows them (it decodes only the bare key erro_delivery).
extern const char* const DeliveryIssuedKey; // "erro_delivery": a delivery note was issued
extern const char* const InvoicesIssuedText;
extern const char* const BreakdownGeneratedText;
extern const char* const PastPlanText;

// Raises MethodError, before anything is written, when the plan may not be deleted: no flight
// data, a delivery note issued for it, invoices generated for it, its breakdown generated, or
// its day before the day of `call.now`.
void CheckPlanDeletable(CallContext& call, const PlanKey& key);

// Removes the plan's rows, noting each in `history`.
void DeletePlan(Connection& db, const PlanKey& key, ChangeHistory& history);

} // namespace appserver
