#pragma once
// The quantities of a service as CalculaQuantidades answers them: the rule of quantities.h on
// the caller's values, the service's configured ones standing in where the caller's are 0 (L, N,
// Q; passengers 0 count as not given). The stand-by is the configured one, else the caller's.
// Every quantity is a whole number: a meal is not cut.
#include <optional>
#include <string>

#include "appserver/methods.h"

namespace appserver {

class Connection;

// The standard service of a flight for a class and cycle (CONFIGSERV), at the first level that
// has it: the flight segment, else the aircraft prefix, else the equipment.
struct ConfiguredService {
    std::string type; // IDPROPSERV
    double proportion = 0, loading = 0, fixed = 0;
    std::optional<double> standby; // QTSESTBY; none when not configured
};

struct QuantityRequest {
    std::string service; // CDSERVICO, for the refusals
    std::string type;    // "1" .. "5"
    double passengers = 0;
    double loading = 0, proportion = 0, fixed = 0, standby = 0;
};

struct Quantities {
    double loading = 0;    // VRPELOADSE: L for type "4", else 0
    double proportion = 0; // NRPROPAXSE: N for type "2", else 0
    double fixed = 0;      // QTSERVFIX: Q for type "5", else 0
    double requested = 0;  // QTSESOLICSP
    double standby = 0;    // QTSESBYPRSP
};

// The rule alone. `band` is the QTSERVICO of the variable-proportion band holding the
// passengers, when one does. Raises MethodError with the "#" form of the refusal.
Quantities ComputeQuantities(const QuantityRequest& request,
                             const std::optional<ConfiguredService>& configured,
                             const std::optional<double>& band);

// A whole number of units: fractions go up (a value within 1e-9 of an integer is that integer).
double WholeUnits(double value);

// The store's side: the configuration and the band, then the rule.
struct ServiceAt {
    std::string branch, airline, flight, segment, prefix, equipment;
    std::string service, cls, cycle;
};
std::optional<ConfiguredService> FindConfiguredService(Connection& db, const ServiceAt& at);
// The variable-proportion band is PropServicoBands of quantities.h.

} // namespace appserver
