#pragma once
// What rebuilding a plan's services from a configuration needs: the menu cycle in force, the
// quantities of a configured service for a class's passengers, and the prices of the table in
// force. Each refusal is the coded form the screen decodes ("#" with the service code, "¿"
// with the airline's name).
#include <string>

#include "appserver/methods.h"

namespace appserver {

class Connection;

// The cycle in force for the airline and class on the day: a validity of the class before
// one for all classes; "" when none covers the day.
std::string CycleInForce(Connection& db, const std::string& airline, const std::string& cls,
                         TDateTime day);
// The airline's name (NMCIA), for the "¿" refusals; the code when it is not registered.
std::string AirlineName(Connection& db, const std::string& airline);

// A configured service's proportion: type "1".."5" with its values (0 when not configured).
struct ConfiguredProportion {
    std::string type;
    double proportion = 0; // 1:N
    double loading = 0;    // %
    double fixed = 0;      // units
};

// The quantities a plan item gets.
struct ServiceQuantities {
    double requested = 0;  // QTSESOLICSP
    double proportion = 0; // NRPROPAXSP
    double loading = 0;    // VRLOADSESP
    double fixed = 0;      // QTSERVFIXSP
};

// Raises MethodError in the "#" form (Eser_N_inf, Eser_N_Cad, Eser_SerPa, Eser_Loadn,
// Eser_V_zer) with the service code. `passengers` null: not given.
ServiceQuantities ComputeQuantities(Connection& db, const std::string& branch,
                                    const std::string& airline, const std::string& service,
                                    const ConfiguredProportion& config, const Variant& passengers);

// The unit prices of the service in the price table in force on the day.
struct ServicePrice {
    std::string table; // NRTABPRECO
    Variant local, dollar, standby;
    std::string type; // IDTPPRECO
};
// Raises MethodError: EVoo_valta ("¿", airline name) for two tables in force, Eser_PreDa
// ("#") for no price or a zero price, Eser_Preco ("#") for two prices in the table.
ServicePrice PriceInForce(Connection& db, const std::string& branch, const std::string& airline,
                          const std::string& service, TDateTime day);

// To bill: one unit for price type "2", else requested + fixed. To produce: requested + fixed
// + stand-by + courtesy.
double QuantityToBill(const std::string& priceType, const ServiceQuantities& q);
double QuantityToProduce(const ServiceQuantities& q, double standby, double courtesy);

} // namespace appserver
