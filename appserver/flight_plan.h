#pragma once
// What the flight data methods share: the stored flight row of a plan, the refusal of a
// cancelled flight, the plan's delivery notes and rows as the change history notes them.
#include <optional>
#include <string>
#include <vector>

#include "appserver/change_history.h"
#include "appserver/methods.h"
#include "appserver/plan_key.h"

namespace appserver {

// The columns of PLANOVOO the screen reads and may change, in this order; the stale check of
// a reconfiguration compares them with the values the screen read.
extern const std::vector<FieldDef> FlightColumns;

// The plan's flight row: FlightColumns, then CDUSRRESPPV and DTHRALTPV; none when the plan has
// no flight data.
std::optional<RowValues> ReadFlightRow(Connection& db, const PlanKey& key);
// The value of one column of a row read by ReadFlightRow (null when absent).
Variant ValueOf(const RowValues& row, const std::string& column);

// Raises MethodError("Não há dados de vôo ...") when the plan has no flight data; else its row.
RowValues RequireFlightRow(Connection& db, const PlanKey& key);

// The finished texts of a maintenance refused for a cancelled flight ("3").
extern const char* const CancelledFlightText;  // Man_N_Perm
extern const char* const AlreadyCancelledText; // Voo_Ja_Can

// Delivery notes issued for the plan (its branch), and whether production started on one.
std::vector<long long> PlanDeliveries(Connection& db, const PlanKey& key);
bool PlanProductionStarted(Connection& db, const PlanKey& key);

// Rows of a query as the history notes them, each with its columns by name.
std::vector<RowValues> RowsOf(const DataPacket& packet);

// The SERVPLANO columns the history notes for a service that is removed or added.
std::vector<RowValues> ReadServiceRows(Connection& db, const PlanKey& key,
                                       const std::string& condition);

void RegisterFlight(MethodRegistry& registry);
void RegisterReconfiguration(MethodRegistry& registry);

} // namespace appserver
