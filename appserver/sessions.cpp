/*
 * Resolves bearer tokens to sessions by their hash, first in a mutex-guarded cache of this
 * process, then in the SESSAO table. Attach comes first: it readies libsodium, decides where the
 * rows live and makes the store Open writes through. Open inserts a row and caches it, Touch
 * answers from the cache or falls through to Look, which refreshes or drops both copies, and Close
 * removes both. The mutex covers the cache alone and is released before a statement runs.
 */
#include "appserver/sessions.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

#include "appserver/migrations.h"

namespace appserver {

namespace {

// Date-times count in days, so options in seconds are divided by this: a touch time of 30 s is
// about 0.000347 days.
constexpr double secondsPerDay = 24.0 * 60 * 60;
// The sessions a server keeps in its cache; past that, the stale ones go, then all.
constexpr std::size_t cacheLimit = 65536;
// The schema version that made the session tables (migrations.cpp).
constexpr int sessionsVersion = 6;

// At most 32 bytes, the size of the buffer. Each byte gives two digits, so 32 bytes make a
// 64-digit token and 16 a 32-digit id.
std::string RandomHex(std::size_t bytes) {
    unsigned char buffer[32];
    randombytes_buf(buffer, bytes);
    char hex[sizeof buffer * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, buffer, bytes);
    sodium_memzero(buffer, sizeof buffer);
    return std::string(hex, bytes * 2);
}

// The session tables alone, in a database of their own.
void CreateSessionTables(Connection& db) {
    for (const Migration& migration : Migrations()) {
        if (migration.version != sessionsVersion)
            continue;
        // A step with an empty dialect suits every database; the others run only on the one they
        // name.
        for (const MigrationStep& step : migration.steps)
            if (step.dialect.empty() || step.dialect == db.dialect().name)
                db.Exec(step.sql, {});
    }
}

} // namespace

SessionTable::SessionTable(SessionOptions options)
    : options_(options), idleDays_(options.idleMinutes / (24.0 * 60.0)),
      touchDays_(options.touchSeconds / secondsPerDay),
      cacheDays_(options.cacheSeconds / secondsPerDay) {}

SessionTable::~SessionTable() = default;

void SessionTable::Attach(const std::string& db, bool readOnly) {
    // A repeated initialisation returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    shared_ = !readOnly;
    if (shared_) {
        own_ = std::make_unique<Store>(db, options_.connections);
        return;
    }
    // One connection: every connection to ":memory:" is a database of its own.
    own_ = std::make_unique<Store>("sqlite::memory:", 1);
    Store::Lease lease = own_->Acquire();
    CreateSessionTables(*lease);
}

// The hash is unkeyed and deterministic, so any server derives the same 64-digit key from a token.
// Changing it would leave every stored session unfindable.
std::string SessionTable::Key(std::string_view token) {
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

std::string SessionTable::Open(const std::string& operatorCode, const std::string& branch,
                               TDateTime now) {
    std::string token = RandomHex(32);
    const std::string key = Key(token);
    SessionInfo info{operatorCode, branch, RandomHex(16), {}};
    {
        // The block ends the transaction and returns the connection before the cache is touched; a
        // failed insert throws first, so no session is cached without its row.
        Store::Lease db = own_->Acquire();
        Transaction tx(*db, Transaction::Kind::Write);
        // With 480 idle minutes, a login at noon deletes the rows last used before 04:00.
        db->Exec("DELETE FROM SESSAO WHERE DTHRULTUSO < :t",
                 {Variant::FromDateTime(now - idleDays_)});
        db->Exec("INSERT INTO SESSAO (CDHASHTOKEN, CDSESSAO, CDOPERADOR, CDFILIAL, DTHRINICIO, "
                 "DTHRULTUSO) VALUES (:h, :s, :o, :f, :i, :u)",
                 {key, info.id, operatorCode, branch, Variant::FromDateTime(now),
                  Variant::FromDateTime(now)});
        tx.Commit();
    }
    Remember(key, {std::move(info), now, now});
    return token;
}

std::optional<SessionInfo> SessionTable::Touch(Connection& db, std::string_view token,
                                               TDateTime now) {
    // Tokens are 64 hex digits: anything much longer is not one, and is not hashed.
    if (token.empty() || token.size() > 256)
        return std::nullopt;
    const std::string key = Key(token);
    if (cacheDays_ > 0) {
        std::lock_guard lock(mutex_);
        auto it = cache_.find(key);
        if (it != cache_.end()) {
            const Cached& c = it->second;
            const double sinceCheck = now - c.checked, sinceUse = now - c.lastUse;
            // With a cache time of 2 s and a touch time of 30 s, a session checked 1 s ago and
            // stamped 10 s ago is answered here; one checked 3 s ago, or stamped 31 s ago, goes to
            // Look. A negative age means the clock went back, and asks the database too.
            if (sinceCheck >= 0 && sinceCheck <= cacheDays_ && sinceUse <= touchDays_)
                return c.info;
        }
    }
    return With(db, [&](Connection& c) { return Look(c, key, now); });
}

std::optional<SessionInfo> SessionTable::Look(Connection& db, const std::string& key,
                                              TDateTime now) {
    DataPacket row = db.Query(
        "SELECT CDSESSAO, CDOPERADOR, CDFILIAL, DTHRULTUSO FROM SESSAO WHERE CDHASHTOKEN = :h",
        {key},
        {{"CDSESSAO", FieldKind::Text, 0},
         {"CDOPERADOR", FieldKind::Text, 0},
         {"CDFILIAL", FieldKind::Text, 0},
         {"DTHRULTUSO", FieldKind::DateTime, 0}});
    if (row.rows.empty()) {
        Forget(key);
        return std::nullopt;
    }
    const std::vector<Variant>& v = row.rows.front().values;
    // The columns come as id, operator, branch, while SessionInfo takes operator, branch, id. The
    // known branches start empty, so each database check makes them be found again.
    Cached entry{{v[1].AsString(), v[2].AsString(), v[0].AsString(), {}}, v[3].AsDateTime(), now};
    if (now - entry.lastUse > idleDays_) {
        // Unless another server used it meanwhile.
        db.Exec("DELETE FROM SESSAO WHERE CDHASHTOKEN = :h AND DTHRULTUSO < :t",
                {key, Variant::FromDateTime(now - idleDays_)});
        Forget(key);
        return std::nullopt;
    }
    if (now - entry.lastUse > touchDays_) {
        // The condition on the stored stamp keeps a later one, written by another server, from
        // being moved back.
        db.Exec("UPDATE SESSAO SET DTHRULTUSO = :t WHERE CDHASHTOKEN = :h AND DTHRULTUSO < :n",
                {Variant::FromDateTime(now), key, Variant::FromDateTime(now)});
        entry.lastUse = now;
    }
    SessionInfo info = entry.info;
    Remember(key, std::move(entry));
    return info;
}

void SessionTable::RememberBranches(std::string_view token,
                                    const std::vector<std::string>& branches) {
    if (cacheDays_ <= 0 || branches.empty() || token.empty() || token.size() > 256)
        return;
    const std::string key = Key(token);
    std::lock_guard lock(mutex_);
    auto it = cache_.find(key);
    // Without a cached entry there is nothing to attach the branches to, and none is made: only a
    // checked session may enter the cache.
    if (it == cache_.end())
        return;
    std::vector<std::string>& known = it->second.info.knownBranches;
    for (const std::string& branch : branches) {
        if (std::find(known.begin(), known.end(), branch) == known.end())
            known.push_back(branch);
    }
}

bool SessionTable::Close(Connection& db, std::string_view token) {
    if (token.empty() || token.size() > 256)
        return false;
    const std::string key = Key(token);
    // Dropped from the cache first, so that this server stops answering from it even if the delete
    // below throws.
    Forget(key);
    return With(db, [&](Connection& c) {
        return c.Exec("DELETE FROM SESSAO WHERE CDHASHTOKEN = :h", {key}) > 0;
    });
}

void SessionTable::Remember(const std::string& key, Cached entry) {
    if (cacheDays_ <= 0)
        return;
    std::lock_guard lock(mutex_);
    // Replacing an entry does not grow the map, so only a new key at the limit triggers the
    // clean-up.
    if (cache_.size() >= cacheLimit && cache_.find(key) == cache_.end()) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            const double since = entry.checked - it->second.checked;
            // Erasing returns the next iterator, which keeps the loop valid. Entries checked later
            // than the new one count as stale, as after a clock change.
            it = since < 0 || since > cacheDays_ ? cache_.erase(it) : std::next(it);
        }
        // When every entry is still fresh, all go: the cost is one database lookup per session,
        // and its known branches.
        if (cache_.size() >= cacheLimit)
            cache_.clear();
    }
    cache_[key] = std::move(entry);
}

void SessionTable::Forget(const std::string& key) {
    std::lock_guard lock(mutex_);
    cache_.erase(key);
}

} // namespace appserver
