#pragma once
// The suite database as the screen's queries see it: one read-only connection (SOCI) to a
// SQLite file or a PostgreSQL server, named like the application server's --db option
// (atesql::ParseLocation: sqlite:PATH, postgresql://..., postgresql:<key=value settings>).
// A SQLite file is opened read-only (never created); a PostgreSQL session runs every statement
// in a read-only transaction. Both provide NVL(a, b) as the SQL layer defines it (an empty
// text or null takes the second value), and read columns as it reads them (atesql::ReadAs).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "module/host/query/sql_parameters.h"
#include "platform/data/data_packet.h"

enum class TDatabaseBackend { SQLite, PostgreSQL };

class TQueryDatabase {
public:
    // Connects at once; raises EDatabaseError naming the location (without any password) when
    // it cannot.
    explicit TQueryDatabase(const std::string& location);
    ~TQueryDatabase();
    TQueryDatabase(const TQueryDatabase&) = delete;
    TQueryDatabase& operator=(const TQueryDatabase&) = delete;

    TDatabaseBackend Backend() const { return backend_; }
    // The location without any password, for messages.
    const std::string& Location() const { return shownLocation_; }

    // Run a prepared text with one value per marker (values.size() == sql.occurrences.size()).
    // Null and empty texts are bound as SQL NULL (an empty text is null in the suite's dialect).
    // With `fields` empty the packet takes the result's columns (names upper-case, kinds from
    // the database); otherwise it has exactly those fields, each filled from the column of the
    // same name (case-insensitive) and read as the field's kind (atesql::ReadAs). A field
    // without a column, a value that does not convert or any database error raises
    // EDatabaseError.
    DataPacket Run(const TPreparedSql& sql, const std::vector<Variant>& values,
                   const std::vector<FieldDef>& fields);

private:
    struct Session;
    TDatabaseBackend backend_;
    std::string shownLocation_;
    std::unique_ptr<Session> session_;
    std::mutex mutex_;
};

// The host's suite database. The host sets its location from its configuration at login;
// when it did not, ATE_DB gives it, else the server's default "sqlite:data/ate.db". The
// connection is opened on first use and kept for the process; setting another location
// drops it.
void SetHostDatabaseLocation(const std::string& location);
std::string HostDatabaseLocation();
std::shared_ptr<TQueryDatabase> HostDatabase();
