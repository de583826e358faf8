/*
 * Runs query requests directly on one read-only SOCI connection, opened in the constructor and
 * kept for the object's life. Run turns the request's named values into one value per marker of
 * the prepared text, then leaves reading to atesql::QueryRows. Database errors come out as
 * EDatabaseError with the display form of the location.
 */
#include "module/host/query/direct/sql_query_database.h"

#include <soci/soci.h>

#include "platform/data/exceptions.h"
#include "platform/sql/dialect.h"
#include "platform/sql/location.h"
#include "platform/sql/query_rows.h"
#include "platform/sql/sql_parameters.h"

namespace {
const char* BackendName(TDatabaseBackend backend) {
    return backend == TDatabaseBackend::SQLite ? "SQLite" : "PostgreSQL";
}
} // namespace

// Defined here so that the header needs no SOCI types; the destructor is in this file for the same
// reason, as it needs the complete type.
struct TSqlQueryDatabase::Session {
    std::unique_ptr<soci::session> sql;
};

// The layer's errors are EDatabaseErrors naming the location without its password.
TSqlQueryDatabase::TSqlQueryDatabase(const std::string& location)
    : session_(std::make_unique<Session>()) {
    const atesql::SqlLocation target = atesql::ParseLocation(location, "ate-host");
    shownLocation_ = target.display;
    backend_ = target.dialect->backend == atesql::SqlBackend::SQLite ? TDatabaseBackend::SQLite
                                                                     : TDatabaseBackend::PostgreSQL;
    session_->sql = atesql::OpenSqlSession(*target.dialect, target.connect, target.display,
                                           atesql::SqlAccess::ReadOnly);
}

TSqlQueryDatabase::~TSqlQueryDatabase() = default;

DataPacket TSqlQueryDatabase::Run(const TQueryRequest& request) {
    // Names and values are matched by index below, so unequal lengths would pair them wrongly or
    // read past the end.
    if (request.names.size() != request.values.size())
        throw EDatabaseError("The query has " + std::to_string(request.names.size()) +
                             " parameters but " + std::to_string(request.values.size()) +
                             " values were given");
    const TPreparedSql prepared = PrepareSql(request.text, request.defaultDialect);
    std::vector<Variant> values;
    values.reserve(prepared.occurrences.size());
    // A name used twice needs its value twice: names A, B with values 1, 2 and occurrences B, A, B
    // give 2, 1, 2. An occurrence without a name in the request becomes null.
    for (const std::string& name : prepared.occurrences) {
        std::size_t i = 0;
        while (i < request.names.size() && request.names[i] != name)
            ++i;
        values.push_back(i < request.names.size() ? request.values[i] : Variant());
    }
    // Taken after the preparation, which touches no shared state; from here one thread at a time
    // uses the connection.
    std::lock_guard lock(mutex_);
    try {
        return atesql::QueryRows(*session_->sql, prepared.text, values, request.fields);
    } catch (const soci::soci_error& e) {
        throw EDatabaseError("The suite database (" + std::string(BackendName(backend_)) + " " +
                             shownLocation_ + ") refused the query: " + atesql::SociMessage(e));
    }
}
