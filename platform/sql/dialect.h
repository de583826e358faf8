#pragma once
// What differs between the two backends, as data: one table per dialect, read by the host's
// queries and the application server's store alike.
//
// NVL(a, b) is b when a is null or an empty text, on every backend. The suite's queries were
// written for a database where an empty text is null ("WHERE CDFILIAL = NVL(:P_CDFILIAL,
// CDFILIAL)" lists every branch for an empty parameter); SQLite gets it as a function of the
// connection, PostgreSQL as functions of the schema (schemaExtras).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace soci {
class session;
}

namespace atesql {

enum class SqlBackend { SQLite, PostgreSQL };

// A read-only connection never writes: SQLite opens the file read-only (and never creates
// it), PostgreSQL runs every transaction read-only.
enum class SqlAccess { ReadWrite, ReadOnly };

struct SqlDialect {
    SqlBackend backend;
    std::string_view name; // "sqlite" or "postgresql"
    // Opening a transaction for a call that only reads, and for one that writes. SQLite takes
    // its write lock up front so that two writers never deadlock upgrading a read lock.
    std::string_view beginRead;
    std::string_view beginWrite;
    // Run on every new connection of each access (SQLite: WAL, foreign keys, busy wait).
    std::vector<std::string_view> connectionSetup;
    std::vector<std::string_view> readOnlySetup;
    // Native set-up of every new connection (SQLite registers NVL); may be null.
    void (*nativeSetup)(soci::session&);
    // Statements after the tables of the schema (PostgreSQL creates the NVL functions).
    std::vector<std::string_view> schemaExtras;
    // Counts the tables named :name (upper case) in the current database.
    std::string_view tableExists;
};

const SqlDialect& SqliteDialect();
const SqlDialect& PostgresDialect();

// A new connection, set up for its dialect and access. `connect` is SqlLocation::connect;
// `display` names the database in the message of the ESqlError raised when it cannot be
// opened. A read-write SQLite connection creates the file, not its folder.
std::unique_ptr<soci::session> OpenSqlSession(const SqlDialect& dialect, const std::string& connect,
                                              const std::string& display, SqlAccess access);

// The message of a SOCI error: the database's own text when it gave one.
std::string SociMessage(const std::exception& error);

} // namespace atesql
