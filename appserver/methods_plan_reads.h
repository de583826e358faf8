#pragma once
// The SELECTs of the plan reads, each with the packet its columns fill in order, for checking
// them against the schema. The reads that filter further append to these texts.
#include <string>
#include <vector>

#include "contract/packets.h"

class JsonWriter;

namespace appserver {

struct PlanReadSelect {
    const char* name; // the read, for messages
    const contract::Packet* packet;
    const std::string* sql;
};

std::vector<PlanReadSelect> PlanReadSelects();

class Connection;
// A segment's services and flight data by the plan key (CDFILIAL, CDCIA, NRVOO, CDTRECHO, day).
DataPacket ReadServPlano(Connection& db, const std::vector<Variant>& key);
DataPacket ReadPlanoVoo(Connection& db, const std::vector<Variant>& key);

// The three sets of a segment's plan as the reads answer them, for the writes that answer the
// plan reloaded; `key` in plan key order (CDFILIAL, CDCIA, NRVOO, CDTRECHO, the day).
DataPacket PlanServices(Connection& db, const std::vector<Variant>& key);
DataPacket PlanForecast(Connection& db, const std::vector<Variant>& key);
DataPacket PlanFlightData(Connection& db, const std::vector<Variant>& key);
// The same written straight into an answer (Connection::QueryJson: the text WriteVariant gives
// the packet above); each returns the rows written.
std::size_t WritePlanServices(Connection& db, const std::vector<Variant>& key, JsonWriter& out);
std::size_t WritePlanForecast(Connection& db, const std::vector<Variant>& key, JsonWriter& out);
std::size_t WritePlanFlightData(Connection& db, const std::vector<Variant>& key, JsonWriter& out);
// The services as GetServPlano answers them: WritePlanServices' text, or the one it gave before
// while the plan's services, forecast and the catalogs they join are unchanged, where the store
// keeps answers (Connection::QueryJsonKept).
std::size_t AnswerPlanServices(Connection& db, const std::vector<Variant>& key, JsonWriter& out);

} // namespace appserver
