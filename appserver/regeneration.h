#pragma once
// The regeneration of a plan's services: for every class asked for (all the forecast's, or
// one), the services not issued in a delivery are replaced by the services configured for the
// plan (its flight segment, else its prefix, else its equipment: the first level that
// configures any) in the menu cycle in force for the class on the plan's day, each one with the
// quantities of its proportion type from the class's passengers and the prices and quantities
// of a service new to the plan (new_service.h).
//
// The screen decodes every refusal of the regeneration into its catalog's message (a "#" form
// with a service code or flight number, a "¿" form with the airline's name) and shows a text
// with "ORA" as it comes; anything else it would show as an empty message. So every refusal here
// is coded, and every other text is given the application error prefix (ScreenReadable).
#include <string>

#include "appserver/change_history.h"
#include "appserver/methods.h"
#include "appserver/plan_key.h"

namespace appserver {

// A refusal whose text is neither coded ("#", "¿") nor already a database error, with the
// prefix the screen shows unchanged: "ORA-20002: " + text.
std::string ScreenReadable(const std::string& text);

// `classes`: contract::EveryClass ("TODA") or the code of one class of the forecast.
// Raises MethodError, before anything is written: no flight data (a plain text), a cancelled
// flight "#Man_N_Perm", a delivery note issued for the plan "#Re_Pla_voo", a class asked for
// that is not in the forecast (a plain text).
void CheckPlanRegenerable(CallContext& call, const PlanKey& key, const std::string& classes);

// Replaces the services, noting every removed and added service (and every forecast row whose
// cycle changed) in `history`, stamped with the call's operator and time. Raises MethodError
// with the first refusal met (the caller's transaction then writes nothing):
//   "¿Evoo_Ciclo" (airline name)   no menu cycle in force for a class on the day;
//   "#Evoo_AgDel" (flight number)  a class that gets services has no passenger configuration
//                                  (CONFIGVOO, CONFIGPREF of the plan's prefix, CONFIGEQUI of
//                                  its equipment);
//   "#Eser_N_inf" .. "#Eser_V_zer" (service code)  the quantity refusals (quantities.h);
//   "#Eser_PreDa", "#Eser_Preco", "¿EVoo_valta"    the price refusals (new_service.h);
//   serv_setor_null, serv_sem_compos, receita_sem_setor as plain texts naming the service.
void RegeneratePlan(CallContext& call, const PlanKey& key, const std::string& classes,
                    ChangeHistory& history);

} // namespace appserver
