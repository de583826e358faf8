#include "platform/sql/dialect.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "platform/sql/sql_error.h"
#include "platform/sql/sqlite_native.h"

// The PostgreSQL backend's factory, declared here so that the client library's headers are not
// needed to build the layer.
extern "C" soci::backend_factory const* factory_postgresql();

namespace atesql {

namespace {

void SqliteNvl(sqlite_api::sqlite3_context* context, int, sqlite_api::sqlite3_value** args) {
    using namespace sqlite_api;
    sqlite3_value* first = args[0];
    const int type = sqlite3_value_type(first);
    const bool empty =
        type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(first) == 0);
    sqlite3_result_value(context, empty ? args[1] : first);
}

void SqliteNativeSetup(soci::session& session) {
    using namespace sqlite_api;
    const int rc = sqlite3_create_function_v2(SqliteHandle(session), "NVL", 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              &SqliteNvl, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw ESqlError(std::string("Could not register NVL on the SQLite connection: ") +
                        sqlite3_errstr(rc));
    }
}

std::string Trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \n");
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(" \n") - start + 1);
}

} // namespace

// SOCI does not export its backend's type information, which the sanitizer's dynamic-type
// check of this downcast would need.
__attribute__((no_sanitize("vptr"))) sqlite_api::sqlite3* SqliteHandle(soci::session& session) {
    return static_cast<soci::sqlite3_session_backend*>(session.get_backend())->conn_;
}

const SqlDialect& SqliteDialect() {
    static const SqlDialect dialect{
        SqlBackend::SQLite,
        "sqlite",
        "BEGIN",
        "BEGIN IMMEDIATE",
        {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
         "PRAGMA busy_timeout=10000"},
        {"PRAGMA busy_timeout=5000", "PRAGMA query_only=1"},
        &SqliteNativeSetup,
        {},
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND UPPER(name) = :name",
    };
    return dialect;
}

const SqlDialect& PostgresDialect() {
    static const SqlDialect dialect{
        SqlBackend::PostgreSQL,
        "postgresql",
        "BEGIN",
        "BEGIN",
        {"SET client_min_messages = warning"},
        {"SET client_min_messages = warning",
         "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"},
        nullptr,
        {
            "CREATE OR REPLACE FUNCTION NVL(a TEXT, b TEXT) RETURNS TEXT LANGUAGE SQL IMMUTABLE "
            "AS $$ SELECT CASE WHEN a IS NULL OR a = '' THEN b ELSE a END $$",
            "CREATE OR REPLACE FUNCTION NVL(a INTEGER, b INTEGER) RETURNS INTEGER LANGUAGE SQL "
            "IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
            "CREATE OR REPLACE FUNCTION NVL(a BIGINT, b BIGINT) RETURNS BIGINT LANGUAGE SQL "
            "IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
            "CREATE OR REPLACE FUNCTION NVL(a NUMERIC, b NUMERIC) RETURNS NUMERIC LANGUAGE SQL "
            "IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
            "CREATE OR REPLACE FUNCTION NVL(a DOUBLE PRECISION, b DOUBLE PRECISION) RETURNS "
            "DOUBLE PRECISION LANGUAGE SQL IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
            "CREATE OR REPLACE FUNCTION NVL(a TIMESTAMP, b TIMESTAMP) RETURNS TIMESTAMP "
            "LANGUAGE SQL IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
        },
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() "
        "AND UPPER(table_name) = :name",
    };
    return dialect;
}

std::string SociMessage(const std::exception& error) {
    if (const auto* soci = dynamic_cast<const soci::soci_error*>(&error)) {
        const std::string message = Trimmed(soci->get_error_message());
        if (!message.empty())
            return message;
    }
    return Trimmed(error.what());
}

std::unique_ptr<soci::session> OpenSqlSession(const SqlDialect& dialect, const std::string& connect,
                                              const std::string& display, SqlAccess access) {
    const bool readOnly = access == SqlAccess::ReadOnly;
    std::unique_ptr<soci::session> session;
    try {
        if (dialect.backend == SqlBackend::SQLite) {
            session = std::make_unique<soci::session>(soci::sqlite3,
                                                      readOnly ? connect + " readonly=1" : connect);
        } else {
            session = std::make_unique<soci::session>(*factory_postgresql(), connect);
        }
        for (auto sql : readOnly ? dialect.readOnlySetup : dialect.connectionSetup)
            *session << std::string(sql);
        if (dialect.nativeSetup)
            dialect.nativeSetup(*session);
    } catch (const ESqlError& e) {
        throw ESqlError("Cannot open the database " + display + ": " + e.what());
    } catch (const soci::soci_error& e) {
        throw ESqlError("Cannot open the database " + display + ": " + SociMessage(e));
    }
    return session;
}

} // namespace atesql
