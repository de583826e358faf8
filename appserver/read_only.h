#pragma once
// A SQLite file the server may not write (its mode, or its folder's, where SQLite keeps the
// journal and the WAL files) is served read-only: every store connection opens it read-only,
// nothing is created or migrated at start, and every write call is refused.
#include <string>

namespace soci {
class session;
}

namespace appserver {

struct Dialect;

struct SqliteFileAccess {
    bool readOnly = false;  // the file exists, and it or its folder may not be written
    bool immutable = false; // read-only, and SQLite could not keep its WAL index beside it
};

// How this process may open the SQLite file `file` (read-write when it does not exist yet).
SqliteFileAccess ProbeSqliteFile(const std::string& file);

// The SOCI connection string that opens `file` as immutable: SQLite then reads it without the
// shared-memory WAL index it could not create in a folder it may not write.
std::string ImmutableSqliteConnect(const std::string& file);

// The schema of a read-only database must be the server's own, since it cannot be migrated:
// raises Exception, naming the database and both versions, for any other.
void CheckReadOnlySchema(soci::session& session, const Dialect& dialect,
                         const std::string& display);

// The refusal of the write call `method` on the read-only database `display`, in the form the
// screen shows unchanged.
std::string ReadOnlyRefusal(const std::string& display, const std::string& method);

} // namespace appserver
