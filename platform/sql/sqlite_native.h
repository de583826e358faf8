#pragma once
// SQLite's C API on the connection SOCI holds: the read path that skips SOCI's holders.
#include <soci/sqlite3/soci-sqlite3.h>

namespace soci {
class session;
}

namespace atesql {

// The native handle of a SOCI SQLite session (the session must be one).
sqlite_api::sqlite3* SqliteHandle(soci::session& session);

} // namespace atesql
