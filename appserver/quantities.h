#pragma once
// How many of a service a class needs: the requested quantity by the service's proportion type
// and the class's passengers, and the quantities to bill and to produce derived from it. Used
// wherever the server (re)computes a service: the quantity calculation, regeneration and
// reconfiguration, and the services that follow a class's passengers when they change.
//
//   type "1" one per passenger   P                   refused Eser_N_inf when P is not given
//   type "2" fixed 1:N           ceil(P / N)         refused Eser_N_Cad when N is 0
//   type "3" variable            the band's QTSERVICO (PROPSERVICO band holding P)
//                                                    refused Eser_SerPa when no band holds P
//   type "4" loading L %         ceil(P * L / 100)   refused Eser_Loadn when L is 0
//   type "5" fixed quantity Q    0, QTSERVFIX = Q    refused Eser_V_zer when Q is 0
//
// Quantities are whole numbers (a meal is not cut). Refusals are MethodError in the "#" form
// with the service's code.
#include <functional>
#include <optional>
#include <string>

#include "appserver/change_history.h"
#include "appserver/plan_key.h"

namespace appserver {

class Connection;

// What decides a service's requested quantity.
struct QuantityRule {
    std::string service;              // CDSERVICO, for the refusals
    std::string type;                 // "1".."5"
    std::optional<double> passengers; // P; none when not given
    double proportion = 0;            // N of 1:N
    double load = 0;                  // L, percent
    double fixed = 0;                 // Q
};

struct RequestedQuantity {
    double requested = 0; // QTSESOLICSP
    double proportion = 0;
    double load = 0;
    double fixed = 0;
};

// The band's quantity for P passengers, or none when no band holds P.
using BandLookup = std::function<std::optional<double>(double passengers)>;

// Raises MethodError (the "#" form) for the refusals above, and for an unknown type.
RequestedQuantity ComputeRequested(const QuantityRule& rule, const BandLookup& band);

// The PROPSERVICO band of the service at the branch for the airline.
BandLookup PropServicoBands(Connection& db, const std::string& branch, const std::string& airline,
                            const std::string& service);

// To bill: 1 for price type "2" (billed as one unit), else requested + fixed.
double QuantityToBill(const std::string& priceType, double requested, double fixed);
// To produce: requested + fixed + stand-by + courtesy.
double QuantityToProduce(double requested, double fixed, double standby, double courtesy);

// True for the proportion types whose quantity follows the passengers ("1" to "4").
bool FollowsPassengers(const std::string& type);

// After the class's passengers changed to `passengers`: every service of the class in the plan
// that follows passengers and is pending (neither cancelled nor issued in a delivery) gets its
// requested quantity recomputed and its quantities to bill and to produce re-derived, each
// change noted in `history` and stamped with the call's operator and time. Returns how many
// services changed.
int FollowPassengerChange(CallContext& call, const PlanKey& key, const std::string& cls,
                          double passengers, ChangeHistory& history);

} // namespace appserver
