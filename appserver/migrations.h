#pragma once
// Schema versions. Version 1 is the base schema (schema.cpp); every later addition of tables,
// columns or indexes is one entry of the list in migrations.cpp, with the statements both
// backends run (and, where they differ, a statement for one of them). SCHEMAVERSAO records
// each version applied.
//
// At start the server brings the database to the newest version it knows, in one transaction
// that keeps the data; a database newer than the server is refused, so that an older server
// never writes to tables it does not know.
#include <string_view>
#include <vector>

namespace soci {
class session;
}

namespace appserver {

struct Dialect;

struct MigrationStep {
    std::string_view sql;
    std::string_view dialect = {}; // "sqlite" or "postgresql": that backend only; empty: both
};

struct Migration {
    int version;           // the one before it plus one
    std::string_view what; // for the log
    std::vector<MigrationStep> steps;
};

// The migrations after version 1, in order.
const std::vector<Migration>& Migrations();
// The newest version: the last migration's.
int LatestSchemaVersion();

// The version the database is at: 0 when it holds no schema yet. Raises Exception for tables
// without a recorded version.
int SchemaVersion(soci::session& session, const Dialect& dialect);

struct MigrationResult {
    int from = 0; // 0: the schema was created
    int to = 0;
};

// Creates the schema when missing and applies the migrations after the database's version, up
// to `target` (0: the newest), all in one transaction: a failing step leaves the database as
// it was. Raises Exception, naming both versions, for a database newer than `target`.
MigrationResult MigrateSchema(soci::session& session, const Dialect& dialect, int target = 0);
// The same over another list (the list's last version is the newest).
MigrationResult MigrateSchema(soci::session& session, const Dialect& dialect,
                              const std::vector<Migration>& migrations, int target);

} // namespace appserver
