#pragma once
// The store: SOCI sessions on SQLite or PostgreSQL, one schema for both. What differs between
// the two backends is data (Dialect), not branches through the code.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/data/data_packet.h"
#include "platform/data/exceptions.h"
#include "platform/data/variant.h"
#include "platform/sql/dialect.h"
#include "platform/sql/sql_error.h"

class JsonWriter;

namespace appserver {
class AnswerCache;
}

namespace soci {
class session;
}

namespace appserver {

class Connection;

// How a connection reads the rows of its queries into packets. Every dialect has the SOCI
// path; a dialect may read through its own C API on the handle SOCI holds instead.
class RowReader {
public:
    virtual ~RowReader() = default;
    virtual DataPacket Query(std::string_view sql, const std::vector<Variant>& params,
                             const std::vector<FieldDef>& fields) = 0;
    // Has the connection to the server been lost? (A file database never is.)
    virtual bool Broken() const { return false; }
    // The rows as the JSON of a packet variant ({"$packet": ...}) written into `out`: the text
    // WriteVariant gives the packet of Query, or its error. Returns the rows written. Here
    // Query's packet written; a reader may write its rows without building the packet.
    virtual std::size_t QueryJson(std::string_view sql, const std::vector<Variant>& params,
                                  const std::vector<FieldDef>& fields, JsonWriter& out);
};

// The SQL layer's dialect (platform/sql/dialect.h) and the server's read path for it.
struct Dialect : atesql::SqlDialect {
    // The read path of a new connection: SOCI statements, or the backend's own C API.
    std::unique_ptr<RowReader> (*makeReader)(Connection&);
    // A read transaction sends its BEGIN only before the first statement that writes: its
    // SELECTs run as statements of their own. Right where each statement of a transaction
    // sees what was committed before it began anyway (PostgreSQL's READ COMMITTED), and it
    // saves the two round trips of BEGIN and COMMIT on every read call.
    bool deferReadBegin = false;
    // Reads of a plan may be answered from answers kept in memory while the plan's version is
    // unchanged (answer_cache.h): where each read costs the database's own work for every
    // value sent, and its triggers keep the versions (schema version 8 on PostgreSQL).
    bool keepsAnswers = false;
};

// The SOCI read path (Connection::SociQuery), SQLite's own (sqlite_reader.cpp) and
// PostgreSQL's (libpq, pg_reader.cpp).
std::unique_ptr<RowReader> MakeSociReader(Connection& connection);
std::unique_ptr<RowReader> MakeSqliteReader(Connection& connection);
std::unique_ptr<RowReader> MakePgReader(Connection& connection);

const Dialect& SqliteDialect();
const Dialect& PostgresDialect();

// A database location: "sqlite:PATH", "postgresql://..." or "postgresql:<libpq key=value>"
// (atesql::ParseLocation).
struct DbTarget {
    const Dialect* dialect = nullptr;
    std::string connect; // what the SOCI backend gets
    std::string display; // for messages and logs, without any password
    // ReadOnly for a SQLite file that exists and that this process may not write, or whose
    // folder it may not write (read_only.h): every connection then opens it read-only.
    atesql::SqlAccess access = atesql::SqlAccess::ReadWrite;
    bool ReadOnly() const { return access == atesql::SqlAccess::ReadOnly; }
};
DbTarget ParseDb(const std::string& db); // raises EStoreError for an unknown form

// One connection, set up for its dialect and the target's access. Raises Exception naming the
// database on failure.
std::unique_ptr<soci::session> OpenSession(const DbTarget& target);

// One store connection with the statements it has prepared: a method's fixed SQL is parsed
// once per connection and then only re-executed with new values (for each combination of
// parameter types it meets). Statements that failed are dropped and prepared again.
class Connection {
public:
    Connection(std::unique_ptr<soci::session> session, const Dialect& dialect);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    soci::session& Session() { return *session_; }
    const Dialect& dialect() const { return dialect_; }

    // As the free functions below, through the connection's prepared statements. Query reads
    // through the dialect's reader (SQLite: its C API); the packets are the same either way.
    DataPacket Query(std::string_view sql, const std::vector<Variant>& params,
                     const std::vector<FieldDef>& fields);
    // Query's packet as JSON into `out`, rows straight into the text where the dialect's
    // reader can (RowReader::QueryJson); returns the rows written.
    std::size_t QueryJson(std::string_view sql, const std::vector<Variant>& params,
                          const std::vector<FieldDef>& fields, JsonWriter& out);
    // QueryJson's text, or the text it gave before when the rows are unchanged since: the
    // one-value query `versionSql`, run first with the same parameters, gives the version of
    // every row the read would read (null: not known, the read is not kept). Without kept
    // answers (KeepAnswersIn) simply QueryJson.
    std::size_t QueryJsonKept(std::string_view versionSql, std::string_view sql,
                              const std::vector<Variant>& params,
                              const std::vector<FieldDef>& fields, JsonWriter& out);
    void KeepAnswersIn(AnswerCache* answers) { answers_ = answers; }
    // Query through SOCI statements, whatever the dialect.
    DataPacket SociQuery(std::string_view sql, const std::vector<Variant>& params,
                         const std::vector<FieldDef>& fields);
    Variant Value(std::string_view sql, const std::vector<Variant>& params, FieldKind kind);
    long long Exec(std::string_view sql, const std::vector<Variant>& params);

    // A read transaction of a dialect that defers its BEGIN (Dialect::deferReadBegin): `begin`
    // runs before the next Exec. EndDeferred says whether it never ran, and forgets it.
    void DeferBegin(std::string_view begin) { deferredBegin_ = begin; }
    bool Broken() const { return reader_->Broken(); }
    bool EndDeferred() {
        const bool unsent = !deferredBegin_.empty();
        deferredBegin_ = {};
        return unsent;
    }

private:
    struct Cached;
    Cached& Prepare(const std::string& key, std::string_view sql,
                    const std::vector<Variant>& params, bool query);

    std::unique_ptr<soci::session> session_;
    const Dialect& dialect_;
    std::unordered_map<std::string, std::unique_ptr<Cached>> cache_; // by SQL and types
    std::unique_ptr<RowReader> reader_;                              // the dialect's read path
    std::string_view deferredBegin_; // a read transaction's BEGIN not sent yet
    AnswerCache* answers_ = nullptr; // the store's kept answers, if it keeps them
};

// A fixed set of connections; a thread leases one for a call and gives it back.
class Store {
public:
    // `answerBytes`: the budget of the answers kept for the connections' reads, where the
    // dialect keeps answers (Dialect::keepsAnswers); 0 keeps none.
    Store(const std::string& db, std::size_t connections, std::size_t answerBytes = 0);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const Dialect& dialect() const { return *target_.dialect; }
    const DbTarget& target() const { return target_; }
    // The kept answers; null when the store keeps none.
    const AnswerCache* answers() const { return answers_.get(); }

    class Lease {
    public:
        Lease(Store& store, std::unique_ptr<Connection> connection)
            : store_(&store), connection_(std::move(connection)) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }
        // Replaces a connection that may be broken (a rollback failed) by a new one; keeps
        // the old one when the database cannot be reached, so that the next call reports the
        // database's own error.
        void Reopen();

    private:
        Store* store_;
        std::unique_ptr<Connection> connection_;
    };
    // Waits for a free connection. A server thread holds one for as long as it runs.
    Lease Acquire();

private:
    void Release(std::unique_ptr<Connection> connection);

    DbTarget target_;
    std::unique_ptr<AnswerCache> answers_; // before the connections, which point to it
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

// Rolls back unless committed, so that every early return and exception leaves nothing
// written.
class Transaction {
public:
    enum class Kind { Read, Write };
    Transaction(Connection& connection, Kind kind);
    Transaction(soci::session& session, const Dialect& dialect, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();
    // Rolls back now; raises EStoreError when the database could not (the connection is then
    // unusable), also for a read transaction that never began when its connection is lost.
    // The destructor's rollback swallows that.
    void Rollback();

private:
    void Run(std::string_view sql);
    // Ends a deferred read transaction that never sent its BEGIN: true when there was one.
    bool EndUnsent();
    Connection* connection_ = nullptr;
    soci::session* session_ = nullptr;
    bool open_ = false;
};

// SQL with parameters bound in order of appearance (a placeholder never repeats), as
// atesql::SqlBindings binds them.
void Exec(soci::session& session, std::string_view sql, const std::vector<Variant>& params);
long long ExecCount(soci::session& session, std::string_view sql,
                    const std::vector<Variant>& params); // rows affected

// Runs a SELECT whose columns are, in order, the fields given, and reads each column as its
// field's kind (atesql::ReadAs). The packet carries the fields as given.
DataPacket QueryPacket(soci::session& session, std::string_view sql,
                       const std::vector<Variant>& params, std::vector<FieldDef> fields);

// The first column of the first row, read as `kind`; null when there is no row.
Variant QueryValue(soci::session& session, std::string_view sql, const std::vector<Variant>& params,
                   FieldKind kind);

// A failure of the store (connection, constraint, SQL, a value read) with the database's own
// message: the SQL layer's error.
using EStoreError = atesql::ESqlError;

} // namespace appserver
