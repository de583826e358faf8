#pragma once
// Creation of the schema (tables, indexes, the NVL function) for either backend.
namespace soci {
class session;
}

namespace appserver {

struct Dialect;

// Creates whatever is missing and brings an older schema to the current version, in one
// transaction (MigrateSchema); running it again changes nothing.
void CreateSchema(soci::session& session, const Dialect& dialect);
// The tables and indexes of schema version 1, inside the caller's transaction.
void CreateBaseSchema(soci::session& session);
bool HasSchema(soci::session& session, const Dialect& dialect);

} // namespace appserver
