/*
 * Slows down repeated failed logins, with counts kept in the FALHALOGIN table so that servers
 * sharing the database share them. Each failure is counted under two keys, the operator's and the
 * address's, each with its own policy. Wait reads both rows and gives the longer delay, Failed
 * raises both counts and sets the moment until which attempts are held, and Succeeded deletes both
 * rows. The object holds only policies and a limit on keys, which is why its methods are const and
 * take the connection and the time from the caller.
 */
#include "appserver/login_throttle.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "appserver/store.h"

namespace appserver {

namespace {

// A TDateTime counts days, so durations are divided by this before being added to one, and
// differences multiplied by it.
constexpr double msPerDay = 24.0 * 60 * 60 * 1000;

double Days(std::chrono::milliseconds ms) {
    return static_cast<double>(ms.count()) / msPerDay;
}

// The store keeps whole seconds: a moment until which attempts wait is kept rounded up, so
// that no wait ends early (a float's last bit does not round a whole second up).
TDateTime UpToSecond(TDateTime t) {
    // The 1e-4 s slack absorbs float error: 10.00001 s stays 10, while 10.2 s becomes 11.
    return std::ceil(t * 86400.0 - 1e-4) / 86400.0;
}
// And one that holds nobody up, rounded down.
TDateTime DownToSecond(TDateTime t) {
    // Here the slack works the other way: 9.99995 s becomes 10 and not 9.
    return std::floor(t * 86400.0 + 1e-4) / 86400.0;
}

// Codes and addresses are the client's text, of any length and bytes: the key is a hash.
std::string Key(std::string_view text) {
    unsigned char hash[16];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), nullptr, 0);
    // Two hex digits per byte and the closing zero: 33 characters for a 16-byte hash, so stored
    // keys are 32 long whatever the input.
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

// One row of the table. The members stand in the order of the columns Read selects, since Read
// fills them by position.
struct Entry {
    long long failures = 0;
    TDateTime lastFailure = 0;
    TDateTime notBefore = 0; // attempts before this are refused
};

std::optional<Entry> Read(Connection& db, const char* kind, const std::string& key) {
    DataPacket row = db.Query("SELECT NRFALHAS, DTHRFALHA, DTHRLIBERA FROM FALHALOGIN WHERE "
                              "IDCHAVE = :k AND CDCHAVE = :c",
                              {kind, key},
                              {{"NRFALHAS", FieldKind::Integer, 0},
                               {"DTHRFALHA", FieldKind::DateTime, 0},
                               {"DTHRLIBERA", FieldKind::DateTime, 0}});
    if (row.rows.empty())
        return std::nullopt;
    const std::vector<Variant>& v = row.rows.front().values;
    return Entry{v[0].AsInteger(), v[1].AsDateTime(), v[2].AsDateTime()};
}

// Both conditions are needed: a key still held back is not forgotten, even when its lock lasts
// longer than forgetAfter.
bool Forgotten(const Entry& e, const ThrottlePolicy& policy, TDateTime now) {
    return now - e.lastFailure > Days(policy.forgetAfter) && now >= e.notBefore;
}

} // namespace

// The letters go into IDCHAVE and keep the two kinds apart in one table, so an operator code and
// an address with the same text do not share a count.
LoginThrottle::LoginThrottle(ThrottlePolicy perOperator, ThrottlePolicy perAddress,
                             std::size_t maxKeys)
    : operators_{"O", perOperator}, addresses_{"E", perAddress}, maxKeys_(maxKeys) {}

std::chrono::milliseconds LoginThrottle::WaitOf(Connection& db, const Kind& kind,
                                                const std::string& key, TDateTime now) const {
    std::optional<Entry> e = Read(db, kind.id, key);
    if (!e || Forgotten(*e, kind.policy, now) || e->notBefore <= now)
        return std::chrono::milliseconds::zero();
    return std::chrono::milliseconds(std::llround((e->notBefore - now) * msPerDay));
}

std::chrono::milliseconds LoginThrottle::Wait(Connection& db, std::string_view operatorCode,
                                              std::string_view address, TDateTime now) const {
    // Both limits must have passed: with 2 s left for the operator and 30 s for the address, the
    // answer is 30 s.
    return std::max(WaitOf(db, operators_, Key(operatorCode), now),
                    WaitOf(db, addresses_, Key(address), now));
}

bool LoginThrottle::FailedOf(Connection& db, const Kind& kind, const std::string& key,
                             TDateTime now) const {
    const ThrottlePolicy& policy = kind.policy;
    // Rounded down so that a new row, which has no failure counted yet, does not hold anyone back.
    const Variant at = Variant::FromDateTime(DownToSecond(now));
    // Exec returns 1 only when the row was inserted; an existing row is left as it is. Either way
    // the UPDATE below finds a row to lock.
    const bool added = db.Exec("INSERT INTO FALHALOGIN (IDCHAVE, CDCHAVE, NRFALHAS, DTHRFALHA, "
                               "DTHRLIBERA) VALUES (:k, :c, 0, :f, :l) ON CONFLICT (IDCHAVE, "
                               "CDCHAVE) DO NOTHING",
                               {kind.id, key, at, at}) == 1;
    if (added)
        MakeRoom(db, kind, now);
    // Takes the row's lock, so that failures at two servers at once both count.
    db.Exec("UPDATE FALHALOGIN SET NRFALHAS = NRFALHAS WHERE IDCHAVE = :k AND CDCHAVE = :c",
            {kind.id, key});
    // Read after the lock is taken, so the count includes what another server has just committed.
    // Without a row, counting starts from zero.
    Entry e = Read(db, kind.id, key).value_or(Entry{});
    if (Forgotten(e, policy, now))
        e = Entry{0, now, DownToSecond(now)};
    ++e.failures;
    e.lastFailure = now;
    bool locked = false;
    // A failure past the limit renews the lock, so once a lock has run out a single wrong password
    // locks again until the key is forgotten. Only the failure that equals the limit returns true.
    if (e.failures >= policy.lockAfter) {
        e.notBefore = UpToSecond(now + Days(policy.lockFor));
        locked = e.failures == policy.lockAfter;
    } else if (e.failures > policy.freeFailures) {
        // With three free failures, the fourth gives 0 doublings and waits firstDelay, the sixth
        // gives 2 and waits four times that. The cap of 30 keeps the shift in range before
        // maxDelay is applied.
        const long long doublings = std::min<long long>(e.failures - policy.freeFailures - 1, 30);
        const auto delay = std::min<std::chrono::milliseconds>(
            policy.firstDelay * (1LL << doublings), policy.maxDelay);
        e.notBefore = UpToSecond(now + Days(delay));
    }
    db.Exec("UPDATE FALHALOGIN SET NRFALHAS = :n, DTHRFALHA = :f, DTHRLIBERA = :l WHERE "
            "IDCHAVE = :k AND CDCHAVE = :c",
            {e.failures, Variant::FromDateTime(e.lastFailure), Variant::FromDateTime(e.notBefore),
             kind.id, key});
    return locked;
}

// Guesses at random codes must not grow the table without bound: forgotten keys go first,
// then the keys whose last failure is oldest.
void LoginThrottle::MakeRoom(Connection& db, const Kind& kind, TDateTime now) const {
    // The same test as Forgotten, written in SQL, so a key that is still locked is not removed by
    // this step.
    db.Exec("DELETE FROM FALHALOGIN WHERE IDCHAVE = :k AND DTHRFALHA < :f AND DTHRLIBERA <= :n",
            {kind.id, Variant::FromDateTime(now - Days(kind.policy.forgetAfter)),
             Variant::FromDateTime(now)});
    const long long keys = db.Value("SELECT COUNT(*) FROM FALHALOGIN WHERE IDCHAVE = :k", {kind.id},
                                    FieldKind::Integer)
                               .AsInteger();
    // Counted per kind: with maxKeys_ at 1000 and 1003 keys left, the three oldest go. CDCHAVE
    // settles the order among equal times.
    const long long over = keys - static_cast<long long>(maxKeys_);
    if (over > 0)
        db.Exec("DELETE FROM FALHALOGIN WHERE IDCHAVE = :k AND CDCHAVE IN (SELECT CDCHAVE FROM "
                "FALHALOGIN WHERE IDCHAVE = :i ORDER BY DTHRFALHA, CDCHAVE LIMIT :n)",
                {kind.id, kind.id, over});
}

LoginThrottle::Failure LoginThrottle::Failed(Connection& db, std::string_view operatorCode,
                                             std::string_view address, TDateTime now) const {
    // One write transaction for both counts: if the second fails, the first is not kept either.
    Transaction tx(db, Transaction::Kind::Write);
    Failure f;
    f.operatorLocked = FailedOf(db, operators_, Key(operatorCode), now);
    f.addressLocked = FailedOf(db, addresses_, Key(address), now);
    tx.Commit();
    return f;
}

void LoginThrottle::Succeeded(Connection& db, std::string_view operatorCode,
                              std::string_view address) const {
    // The operator's row before the address's, as Failed takes them: no two logins wait for
    // each other.
    Transaction tx(db, Transaction::Kind::Write);
    // The rows are deleted, not set to zero, so the next Wait finds nothing and returns zero.
    const char* sql = "DELETE FROM FALHALOGIN WHERE IDCHAVE = :k AND CDCHAVE = :c";
    db.Exec(sql, {operators_.id, Key(operatorCode)});
    db.Exec(sql, {addresses_.id, Key(address)});
    tx.Commit();
}

} // namespace appserver
