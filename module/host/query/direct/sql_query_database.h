#pragma once
// The screen's queries straight on a database, for the tests of the query component and of
// the statements themselves: one read-only connection (SOCI) to a SQLite file or a PostgreSQL
// server, named like the application server's --db option (atesql::ParseLocation). A SQLite
// file is opened read-only (never created); a PostgreSQL session runs every statement in a
// read-only transaction. Runs any text it is given, so it is no part of the host library: the
// desktop's queries go through the application server (server_query_database.h).
#include <memory>
#include <mutex>
#include <string>

#include "module/host/query/query_database.h"

enum class TDatabaseBackend { SQLite, PostgreSQL };

class TSqlQueryDatabase : public TQueryDatabase {
public:
    // Connects at once; raises EDatabaseError naming the location (without any password) when
    // it cannot.
    explicit TSqlQueryDatabase(const std::string& location);
    ~TSqlQueryDatabase() override;
    TSqlQueryDatabase(const TSqlQueryDatabase&) = delete;
    TSqlQueryDatabase& operator=(const TSqlQueryDatabase&) = delete;

    TDatabaseBackend Backend() const { return backend_; }
    // The location without any password, for messages.
    const std::string& Location() const { return shownLocation_; }

    // Reads as atesql::QueryRows does; a database error raises EDatabaseError naming the
    // database (without its password).
    DataPacket Run(const TQueryRequest& request) override;

private:
    struct Session;
    TDatabaseBackend backend_;
    std::string shownLocation_;
    std::unique_ptr<Session> session_;
    std::mutex mutex_;
};
