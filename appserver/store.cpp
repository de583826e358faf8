/*
 * Opens the SQLite or PostgreSQL database that a location string names, pools its connections and
 * runs SQL on them with bound parameters, returning rows as packets or JSON. A Store parses the
 * location once and opens its connections up front; a thread leases one, reads and writes through
 * it, and gives it back when the lease ends. Reads go through the reader the dialect supplies,
 * writes through statements the connection prepares and keeps. The free functions at the end do
 * the same on a bare session and keep no statements.
 */
#include "appserver/store.h"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <filesystem>
#include <mutex>

#include "appserver/answer_cache.h"
#include "appserver/read_only.h"
#include "appserver/sqlite_mutexes.h"
#include "platform/data/json_codec.h"
#include "platform/data/json_writer.h"
#include "platform/sql/binding.h"
#include "platform/sql/columns.h"
#include "platform/sql/location.h"

namespace appserver {

namespace {

// The layer's dialects with the server's read path: each reads through its own C API.
const Dialect sqliteDialect{atesql::SqliteDialect(), &MakeSqliteReader};
// deferReadBegin, keepsAnswers
const Dialect postgresDialect{atesql::PostgresDialect(), &MakePgReader, true, true};

std::string StoreMessage(const soci::soci_error& e) {
    return atesql::SociMessage(e);
}

// Fetches every row of an executed query into the packet.
void ReadRows(soci::statement& st, const soci::row& row, DataPacket& packet) {
    const std::size_t width = packet.fields.size();
    while (st.fetch()) {
        // Checked on each fetched row, before any value is read by position; a result without rows
        // is therefore accepted whatever its width.
        if (row.size() != width) {
            throw EStoreError("The query gives " + std::to_string(row.size()) +
                              " columns for a packet of " + std::to_string(width) + " fields");
        }
        PacketRow& out = packet.rows.emplace_back();
        out.values.reserve(width);
        for (std::size_t i = 0; i < width; ++i) {
            out.values.push_back(atesql::ReadColumn(row, i, packet.fields[i]));
        }
    }
}

} // namespace

// DbTarget and Connection refer to these dialect objects by pointer and reference, which holds
// because they live as long as the program.
const Dialect& SqliteDialect() {
    return sqliteDialect;
}
const Dialect& PostgresDialect() {
    return postgresDialect;
}

DbTarget ParseDb(const std::string& db) {
    atesql::SqlLocation location = atesql::ParseLocation(db, "ate-appserver");
    DbTarget target;
    target.dialect =
        location.dialect->backend == atesql::SqlBackend::SQLite ? &sqliteDialect : &postgresDialect;
    target.connect = std::move(location.connect);
    target.display = std::move(location.display);
    const SqliteFileAccess file = ProbeSqliteFile(location.file);
    if (file.readOnly)
        target.access = atesql::SqlAccess::ReadOnly;
    // The replacement is a "file:" name, which SQLite reads as a URI only because OpenSession
    // switches SQLITE_CONFIG_URI on before the first session.
    if (file.immutable)
        target.connect = ImmutableSqliteConnect(location.file);
    return target;
}

std::unique_ptr<soci::session> OpenSession(const DbTarget& target) {
    if (target.dialect->backend == atesql::SqlBackend::SQLite) {
        // SQLite's allocation statistics take one process-wide mutex on every malloc,
        // which serialises all the connections, and its serialized mode locks a
        // connection's mutex on every column read. A connection here is only ever used by
        // one thread at a time (the pool leases it), so both are switched off before
        // SQLite starts (a no-op when something in the process already started it). The
        // locks it still takes spin a moment before they sleep (sqlite_mutexes.h).
        static std::once_flag configured;
        // Threads opening their first sessions together wait here until the whole configuration is
        // done, so none starts SQLite half configured.
        std::call_once(configured, [] {
            // File names of the form "file:..." are URIs (ImmutableSqliteConnect).
            sqlite_api::sqlite3_config(SQLITE_CONFIG_URI, 1);
            sqlite_api::sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
            sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
            UseSpinningSqliteMutexes();
        });
        // SQLite creates the file but not its folder (data/ on a fresh checkout).
        try {
            if (!target.ReadOnly()) {
                // Cuts the seven characters of "sqlite:": "sqlite:data/app.db" gives "data/app.db"
                // and the folder "data", while "sqlite:app.db" has no parent and needs no folder.
                auto parent = std::filesystem::path(target.display.substr(7)).parent_path();
                if (!parent.empty())
                    std::filesystem::create_directories(parent);
            }
        } catch (const std::filesystem::filesystem_error& e) {
            throw EStoreError("Cannot create the folder of " + target.display + ": " + e.what());
        }
    }
    return atesql::OpenSqlSession(*target.dialect, target.connect, target.display, target.access);
}

// The statement exchanges data with `storage` and `row` by address, so the three live and die
// together. The cache holds each one by pointer, so a rehash of the map does not move them.
struct Connection::Cached {
    std::unique_ptr<soci::statement> statement;
    atesql::SqlBindings storage;
    soci::row row;
};

namespace {

// Leads back into the connection's own SOCI path. It must call SociQuery: Connection::Query would
// come straight back to this reader and never end.
class SociReader final : public RowReader {
public:
    explicit SociReader(Connection& connection) : connection_(connection) {}
    DataPacket Query(std::string_view sql, const std::vector<Variant>& params,
                     const std::vector<FieldDef>& fields) override {
        return connection_.SociQuery(sql, params, fields);
    }

private:
    Connection& connection_;
};

} // namespace

std::unique_ptr<RowReader> MakeSociReader(Connection& connection) {
    return std::make_unique<SociReader>(connection);
}

// The maker runs while the connection is still being built: the session, dialect and cache are
// ready, but the deferred BEGIN and the answers pointer are declared later and not yet
// initialised, so a maker must not use them.
Connection::Connection(std::unique_ptr<soci::session> session, const Dialect& dialect)
    : session_(std::move(session)), dialect_(dialect), reader_(dialect.makeReader(*this)) {}

Connection::~Connection() {
    reader_.reset(); // its statements, then SOCI's, before their session
    cache_.clear();
}

// Gives the statement kept under `key`, or builds and keeps a new one; the caller executes it. A
// new statement enters the cache only after every step has succeeded, so a failed prepare leaves
// nothing behind. The reference holds until the callers erase the key after a failure.
Connection::Cached& Connection::Prepare(const std::string& key, std::string_view sql,
                                        const std::vector<Variant>& params, bool query) {
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        // Only the values change. The key holds the parameters' type signature, so the slots bound
        // at the first prepare fit these parameters too.
        it->second->storage.Assign(params);
        return *it->second;
    }
    auto cached = std::make_unique<Cached>();
    cached->statement = std::make_unique<soci::statement>(*session_);
    cached->storage.Bind(*cached->statement, params);
    cached->statement->alloc();
    cached->statement->prepare(std::string(sql));
    cached->statement->define_and_bind();
    // Only a query gets a row to fetch into. The callers end their keys in 'q' or 'x', so the same
    // SQL run both ways has two separate statements.
    if (query)
        cached->statement->exchange_for_rowset(soci::into(cached->row));
    return *cache_.emplace(key, std::move(cached)).first->second;
}

DataPacket Connection::Query(std::string_view sql, const std::vector<Variant>& params,
                             const std::vector<FieldDef>& fields) {
    return reader_->Query(sql, params, fields);
}

std::size_t RowReader::QueryJson(std::string_view sql, const std::vector<Variant>& params,
                                 const std::vector<FieldDef>& fields, JsonWriter& out) {
    DataPacket packet = Query(sql, params, fields);
    // Counted first, because the packet is moved away on the next line.
    const std::size_t rows = packet.rows.size();
    WriteVariant(out, Variant(std::move(packet)));
    return rows;
}

std::size_t Connection::QueryJson(std::string_view sql, const std::vector<Variant>& params,
                                  const std::vector<FieldDef>& fields, JsonWriter& out) {
    return reader_->QueryJson(sql, params, fields, out);
}

std::size_t Connection::QueryJsonKept(std::string_view versionSql, std::string_view sql,
                                      const std::vector<Variant>& params,
                                      const std::vector<FieldDef>& fields, JsonWriter& out) {
    if (!answers_)
        return QueryJson(sql, params, fields, out);
    // The version is read before the rows: rows changed between the two are newer than the
    // version they are kept under, and the next read finds a new version and reads again.
    const Variant version = Value(versionSql, params, FieldKind::Text);
    // The key is the SQL, a separator and the parameters as a JSON array, so the same read with
    // other values is kept apart.
    std::string key(sql);
    key += '\x1f';
    {
        JsonWriter values(key);
        values.BeginArray();
        for (const Variant& p : params)
            WriteVariant(values, p);
        values.EndArray();
    }
    if (!version.IsNull()) {
        // A kept answer counts only under the version just read; with a null version the lookup is
        // skipped here and the keeping below.
        if (auto kept = answers_->Find(key, version.AsString())) {
            out.Raw(*kept->text);
            return kept->rows;
        }
    }
    // Written to a text of its own because it is both sent and kept. If the query throws, `out`
    // has received nothing from it and no answer is kept.
    std::string text;
    JsonWriter fresh(text);
    const std::size_t rows = QueryJson(sql, params, fields, fresh);
    out.Raw(text);
    if (!version.IsNull())
        answers_->Keep(key, version.AsString(), std::move(text), rows);
    return rows;
}

DataPacket Connection::SociQuery(std::string_view sql, const std::vector<Variant>& params,
                                 const std::vector<FieldDef>& fields) {
    // The fields are not part of the key: they only steer how ReadRows converts the columns, so
    // one statement serves different field lists. An integer parameter and a text one in the same
    // place give two statements.
    std::string key = std::string(sql) + '\x1f' + atesql::ParamSignature(params) + 'q';
    DataPacket packet;
    packet.fields = fields;
    try {
        Cached& c = Prepare(key, sql, params, true);
        // Executes without fetching, since ReadRows fetches from the first row on; with true the
        // first row would already be consumed and missing from the packet.
        c.statement->execute(false);
        ReadRows(*c.statement, c.row, packet);
    } catch (const soci::soci_error& e) {
        cache_.erase(key);
        throw EStoreError(StoreMessage(e));
    } catch (...) {
        // Also reached when ReadRows throws part way through the rows, so a half-read statement is
        // never executed again.
        cache_.erase(key);
        throw;
    }
    return packet;
}

Variant Connection::Value(std::string_view sql, const std::vector<Variant>& params,
                          FieldKind kind) {
    DataPacket packet = Query(sql, params, {{"VALUE", kind, 0}});
    if (packet.rows.empty())
        return {};
    return packet.rows.front().values.front();
}

long long Connection::Exec(std::string_view sql, const std::vector<Variant>& params) {
    if (!deferredBegin_.empty()) {
        const std::string_view begin = deferredBegin_;
        // Cleared before the nested call, which would otherwise find it still set and call itself
        // without end. A first UPDATE in a deferred read transaction thus runs as BEGIN, then
        // UPDATE; if the BEGIN throws, the UPDATE is not run.
        deferredBegin_ = {};
        Exec(begin, {});
    }
    std::string key = std::string(sql) + '\x1f' + atesql::ParamSignature(params) + 'x';
    try {
        Cached& c = Prepare(key, sql, params, false);
        c.statement->execute(true);
        return c.statement->get_affected_rows();
    } catch (const soci::soci_error& e) {
        cache_.erase(key);
        throw EStoreError(StoreMessage(e));
    } catch (...) {
        cache_.erase(key);
        throw;
    }
}

Store::Store(const std::string& db, std::size_t connections, std::size_t answerBytes)
    : target_(ParseDb(db)) {
    // With no connection at all, Acquire would wait forever.
    if (connections == 0)
        connections = 1;
    if (answerBytes > 0 && target_.dialect->keepsAnswers)
        answers_ = std::make_unique<AnswerCache>(answerBytes);
    for (std::size_t i = 0; i < connections; ++i) {
        idle_.push_back(std::make_unique<Connection>(OpenSession(target_), *target_.dialect));
        idle_.back()->KeepAnswersIn(answers_.get());
    }
}

Store::~Store() = default;

// A moved-from lease still has its store pointer but no connection, so the second test keeps it
// from returning an empty one to the pool.
Store::Lease::~Lease() {
    if (store_ && connection_)
        store_->Release(std::move(connection_));
}

void Store::Lease::Reopen() {
    try {
        // The new connection is complete before it replaces the old one, so a failed open changes
        // nothing. Success destroys the old connection, so no Transaction or reference may still
        // point to it.
        connection_ =
            std::make_unique<Connection>(OpenSession(store_->target_), *store_->target_.dialect);
        connection_->KeepAnswersIn(store_->answers_.get());
    } catch (const std::exception&) {
        // Keep the old one: the next call reports the database's own error.
    }
}

Store::Lease Store::Acquire() {
    std::unique_lock lock(mutex_);
    // The condition is tested again after each wakeup. A thread that already holds a lease and
    // asks for another can wait forever, for instance with a pool of one.
    available_.wait(lock, [&] { return !idle_.empty(); });
    // Taken from the end where Release puts them, so the connection returned last, with its
    // prepared statements, goes out first.
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
}

void Store::Release(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    // One returned connection serves one waiter. The lock is already released, so the woken thread
    // need not wait for this one to leave it.
    available_.notify_one();
}

Transaction::Transaction(Connection& connection, Kind kind) : connection_(&connection) {
    const Dialect& d = connection.dialect();
    // A write transaction always begins at once; only a read can be put off. The connection keeps
    // just a view of the BEGIN text, which the dialect owns.
    if (kind == Kind::Read && d.deferReadBegin)
        connection.DeferBegin(d.beginRead);
    else
        Run(kind == Kind::Write ? d.beginWrite : d.beginRead);
    open_ = true;
}

// Answers true once at most, because asking also forgets the waiting BEGIN. A transaction on a
// bare session always gets false.
bool Transaction::EndUnsent() {
    return connection_ && connection_->EndDeferred();
}

// A bare session has nowhere to keep a waiting BEGIN, so even a read begins at once, whatever the
// dialect prefers.
Transaction::Transaction(soci::session& session, const Dialect& dialect, Kind kind)
    : session_(&session) {
    Run(kind == Kind::Write ? dialect.beginWrite : dialect.beginRead);
    open_ = true;
}

void Transaction::Run(std::string_view sql) {
    if (connection_) {
        connection_->Exec(sql, {});
    } else {
        Exec(*session_, sql, {});
    }
}

Transaction::~Transaction() {
    if (!open_ || EndUnsent())
        return;
    try {
        Run("ROLLBACK");
    } catch (...) {
        // Nothing to do here: Rollback() is for callers that must know.
    }
}

void Transaction::Rollback() {
    if (!open_)
        return;
    // Marked closed before the ROLLBACK is sent, so if that throws, the destructor does not try a
    // second one.
    open_ = false;
    if (!EndUnsent()) {
        Run("ROLLBACK");
        return;
    }
    // Nothing began, so nothing is undone; but the caller rolling back after a failure learns
    // that the connection is gone, as a failed ROLLBACK would tell it, and opens a new one.
    if (connection_->Broken())
        throw EStoreError("The connection to the database was lost; the next call opens a new one");
}

void Transaction::Commit() {
    // When no statement went through Exec, the BEGIN was never sent, so there is nothing to commit
    // and no round trip is made.
    if (open_ && EndUnsent()) {
        open_ = false;
        return;
    }
    try {
        Run("COMMIT");
        // Reached only when COMMIT succeeded. After a failure the transaction stays open, and the
        // destructor sends the ROLLBACK.
        open_ = false;
    } catch (const EStoreError& e) {
        throw EStoreError("The transaction could not be committed: " + e.Message());
    }
}

long long ExecCount(soci::session& session, std::string_view sql,
                    const std::vector<Variant>& params) {
    try {
        // Declared before the statement and so destroyed after it: the statement refers to these
        // values for as long as it exists.
        atesql::SqlBindings storage;
        soci::statement st(session);
        storage.Bind(st, params);
        st.alloc();
        st.prepare(std::string(sql));
        st.define_and_bind();
        st.execute(true);
        return st.get_affected_rows();
    } catch (const soci::soci_error& e) {
        throw EStoreError(StoreMessage(e));
    }
}

void Exec(soci::session& session, std::string_view sql, const std::vector<Variant>& params) {
    ExecCount(session, sql, params);
}

DataPacket QueryPacket(soci::session& session, std::string_view sql,
                       const std::vector<Variant>& params, std::vector<FieldDef> fields) {
    DataPacket packet;
    packet.fields = std::move(fields);
    try {
        atesql::SqlBindings storage;
        // Like the bindings, the row is declared before the statement that fetches into it, and so
        // outlives it.
        soci::row row;
        soci::statement st(session);
        storage.Bind(st, params);
        st.alloc();
        st.prepare(std::string(sql));
        st.define_and_bind();
        st.exchange_for_rowset(soci::into(row));
        st.execute(false);
        ReadRows(st, row, packet);
    } catch (const soci::soci_error& e) {
        throw EStoreError(StoreMessage(e));
    }
    return packet;
}

Variant QueryValue(soci::session& session, std::string_view sql, const std::vector<Variant>& params,
                   FieldKind kind) {
    DataPacket packet = QueryPacket(session, sql, params, {{"VALUE", kind, 0}});
    // Tells an empty result from a row: no row gives a null variant, and of several rows only the
    // first counts, though all are read.
    if (packet.rows.empty())
        return {};
    return packet.rows.front().values.front();
}

} // namespace appserver
