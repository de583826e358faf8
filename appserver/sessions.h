#pragma once
// Sessions, kept in the database (SESSAO) so that every server on it answers every call of
// every session, and a restarted server loses none. A login makes a random token; only its
// hash is stored, so neither the database nor a memory dump holds a usable token.
//
// A session ends by logout, on every server at once, or when unused for the idle time: the
// idle time counts from the last use the database holds (platform clock). That stamp is
// written only when it moved by more than the touch time, so that a busy session costs a
// write now and then rather than one per call; a session may thus end up to the touch time
// before the idle time after its last call.
//
// A server trusts a session it checked within the cache time, and that was used within the
// touch time, without asking the database again: a logout on another server takes effect here
// within the cache time, the idle end at once (0 asks the database on every call).
//
// A read-only database cannot hold sessions: they are then kept in a database in this
// process's memory, and are this server's alone.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "appserver/store.h"
#include "platform/data/datetime.h"

namespace appserver {

struct SessionInfo {
    std::string operatorCode;
    std::string branch;
    std::string id; // random, 32 hex digits; names the session in the store, grants nothing
    // The branches its operator was found to work at since the session was last checked in
    // the database (within the cache time): a read naming one is not checked again.
    std::vector<std::string> knownBranches;
};

struct SessionOptions {
    double idleMinutes = 8 * 60; // a session unused this long ends
    double touchSeconds = 30;    // the last use is written when it moved by more than this
    double cacheSeconds = 2;     // a session checked this recently is not asked for again
    std::size_t connections = 2; // database connections of the password threads' writes
};

class SessionTable {
public:
    explicit SessionTable(SessionOptions options);
    ~SessionTable();
    SessionTable(const SessionTable&) = delete;
    SessionTable& operator=(const SessionTable&) = delete;

    // Opens the table's own connections: to `db`, or to a database in memory when `db` is
    // read-only for this server. Before any other call.
    void Attach(const std::string& db, bool readOnly);
    // The sessions live in the served database (not in memory).
    bool Shared() const { return shared_; }
    // Database connections the table holds of the served database, when attached to it.
    std::size_t ConnectionsFor(bool readOnly) const { return readOnly ? 0 : options_.connections; }

    // A new session for the operator at the branch; its token (64 hex digits from libsodium's
    // generator). Prunes the sessions idle past the idle time. On the table's own connection.
    std::string Open(const std::string& operatorCode, const std::string& branch, TDateTime now);
    // The session of a token, whose idle time starts again; none when unknown or expired (an
    // expired one is dropped). `db` is the caller's connection to the served database,
    // outside any transaction; used when the sessions live there.
    std::optional<SessionInfo> Touch(Connection& db, std::string_view token, TDateTime now);
    // Keeps, until the session is next checked in the database, that its operator was found
    // to work at `branches` (nothing without a cache, or once the session left it).
    void RememberBranches(std::string_view token, const std::vector<std::string>& branches);
    // Ends the session of the token (logout); false when there was none.
    bool Close(Connection& db, std::string_view token);

    // A connection to where the sessions live: the caller's `db` when they are shared, one of
    // the table's own otherwise. For the login throttle, whose state lives beside them.
    template <class F> decltype(auto) With(Connection& db, F&& f) {
        if (shared_)
            return f(db);
        Store::Lease own = own_->Acquire();
        return f(*own);
    }
    // One of the table's own connections (waits for a free one).
    Store::Lease Acquire() { return own_->Acquire(); }

private:
    struct Cached {
        SessionInfo info;
        TDateTime lastUse; // as the database holds it (or as this server wrote it)
        TDateTime checked; // when the database was last asked
    };
    static std::string Key(std::string_view token);
    std::optional<SessionInfo> Look(Connection& db, const std::string& key, TDateTime now);
    void Remember(const std::string& key, Cached entry);
    void Forget(const std::string& key);

    SessionOptions options_;
    double idleDays_, touchDays_, cacheDays_;
    bool shared_ = true;
    std::unique_ptr<Store> own_;
    std::mutex mutex_;
    std::unordered_map<std::string, Cached> cache_; // by the token's hash
};

} // namespace appserver
