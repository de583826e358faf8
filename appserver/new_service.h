#pragma once
// What a service new to a plan goes through, whichever method adds it (the services page's
// post, the regeneration): the check that it can be planned, and its prices from the table in
// force with its quantities to bill and to produce re-derived. Also the services configured for
// a plan, as the services page lists them.
#include <string>

#include "appserver/methods.h"
#include "appserver/plan_key.h"
#include "platform/data/data_packet.h"

namespace appserver {

class Connection;

// The service has a sector and a recipe in force on the day whose every item has its sector.
// Raises MethodError with the bare keys serv_setor_null, serv_sem_compos, receita_sem_setor.
void CheckPlannable(Connection& db, const std::string& service, const Variant& day);

// The stored plan item `item` (with its requested, fixed, stand-by and courtesy quantities)
// gets its unit prices (service_prices.h: `bothCurrencies` for the generation), IDTPPRECO and
// NRTABPRECO from the airline's table in force on the plan's day, and its quantity to bill and
// to produce re-derived. Raises MethodError: no table or no price (or 0) "#Eser_PreDa", two
// prices "#Eser_Preco", two tables "¿EVoo_valta", and those of service_prices.h.
void PriceInserted(CallContext& call, const PlanKey& key, double item, bool bothCurrencies = false);

// The services configured for the plan's flight segment, else for its prefix, else for its
// equipment (the first level that configures any), every cycle, with the class's forecast
// passengers: the packet of GetPesqSerVoo (contract::PesqSerVoo).
DataPacket ConfiguredServicesOf(Connection& db, const PlanKey& key);

} // namespace appserver
