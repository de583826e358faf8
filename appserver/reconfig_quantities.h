#pragma once
// What rebuilding a plan's services from a configuration needs besides the quantities
// (quantities.h): the menu cycle in force and the prices of the table in force. Each refusal is
// the coded form the screen decodes ("#" with the service code, "¿" with the airline's name).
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

} // namespace appserver
