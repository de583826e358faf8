#pragma once
// The unit prices a service new to a plan gets from its item in the price table in force:
//
//   - price type "3" (proportional): the prices of the PRECOPROP band of the item's table that
//     holds the class's passengers, for a service planned one per passenger only;
//   - otherwise the item's own prices;
//   - the generation (regeneration) needs a service priced in both currencies: one priced only
//     in dollars (local price 0) gets its local price, one priced only in the local currency its
//     dollar price, by the day's financial index (INDICEFIN, local units per dollar). The post
//     of the services page keeps the item's prices as they are.
//
// Each refusal is the coded form the screen decodes.
#include <string>

#include "appserver/methods.h"
#include "appserver/plan_key.h"

namespace appserver {

class Connection;

struct PriceItem {
    std::string service;    // CDSERVICO
    std::string table;      // NRTABPRECO
    double local = 0;       // VRPRURESE
    double dollar = 0;      // VRPRUDOLSE (0 when empty)
    std::string type;       // IDTPPRECO
    std::string cls;        // the plan's class the service is for
    std::string proportion; // IDTIPSCBOSP of the plan's service
};

struct UnitPrices {
    double local = 0, dollar = 0;
};

// Raises MethodError:
//   "#Eser_Prpax" (service)  a proportional price for a service not planned one per passenger;
//   "#Eser_Prepr" (service)  no band of the proportional price holds the class's passengers;
//   "¿Evoo_Inter" (airline)  more than one band holds them;
//   "#Eser_PreDa" (service)  no price: 0 in the local currency (in both, with `bothCurrencies`);
//   "#Eser_IndFi" (service)  with `bothCurrencies`, a national service priced only in dollars
//                            and no financial index on the day;
//   "#Eser_CAdRe" (service)  with `bothCurrencies`, an international service priced only in
//                            the local currency and no financial index on the day.
UnitPrices ResolveUnitPrices(Connection& db, const PlanKey& key, const PriceItem& item,
                             bool bothCurrencies);

} // namespace appserver
