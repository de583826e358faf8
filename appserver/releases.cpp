/*
 * Checks a second operator's password against the branch's release group and, on success, stores a
 * release row keyed by session and plan, which ReleasingSupervisor later reads back. Control runs
 * from ConfirmaOperador, which takes the password out of the call's arguments, to
 * ConfirmSupervisor, which first consults the failure rows in FALHASENHA, then group and hash, and
 * finally writes either two failure counts or one release. Recording and lookup both measure age
 * from call.now, so they agree on when a release ends.
 */
#include "appserver/releases.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>

#include "appserver/server.h"
#include "appserver/store.h"

namespace appserver {

namespace {

constexpr double secondsPerDay = 24.0 * 60 * 60;

// A hash of a password nobody knows: an unknown operator costs what a known one costs.
const std::string& DecoyHash() {
    // Built once, on first use, because hashing is deliberately slow. If the initializer throws,
    // the static stays unset and the next call tries again.
    static const std::string decoy = [] {
        // sodium_init returns 1 when the library is already initialised, so only a negative result
        // is a failure.
        if (sodium_init() < 0)
            throw Exception("The cryptography library could not start");
        unsigned char random[16];
        randombytes_buf(random, sizeof random);
        return HashPassword(std::string(reinterpret_cast<char*>(random), sizeof random));
    }();
    return decoy;
}

bool Verify(const std::string& stored, const std::string& password) {
    // libsodium reads the hash as a zero-terminated string of at most crypto_pwhash_STRBYTES,
    // terminator included, so a longer stored text cannot be one of its hashes.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

// Seconds still to wait after the failures recorded under the key; 0 when none.
double SecondsToWait(CallContext& call, const char* kind, const std::string& key) {
    DataPacket row = call.db.Query(
        "SELECT NRFALHAS, DTHRFALHA FROM FALHASENHA WHERE IDCHAVE = :k AND CDCHAVE = :c",
        {kind, key}, {{"NRFALHAS", FieldKind::Integer, 0}, {"DTHRFALHA", FieldKind::DateTime, 0}});
    if (row.rows.empty())
        return 0;
    const long long failures = row.rows[0].values[0].AsInteger();
    // Doubles per failure: 1 gives 1 s, 4 give 8 s, and 10 would give 512 s but are capped at 300.
    // Limiting the exponent to 30 keeps the shift in range however high the count grows.
    const long long wait = std::min<long long>(MaxWaitSeconds, 1LL << std::min(failures - 1, 30LL));
    // The store keeps whole seconds.
    const long long since =
        std::llround((call.now - row.rows[0].values[1].AsDateTime()) * secondsPerDay);
    // With 4 failures, the last 3 seconds ago, 8 - 3 leaves 5. Once the wait has passed the
    // difference turns negative and counts as 0.
    return static_cast<double>(std::max(0LL, wait - since));
}

// The first failure inserts a count of 1; later ones hit the primary key, add one and move the
// time forward, so the wait restarts from the latest failure.
void CountFailure(CallContext& call, const char* kind, const std::string& key) {
    call.db.Exec("INSERT INTO FALHASENHA (IDCHAVE, CDCHAVE, NRFALHAS, DTHRFALHA) "
                 "VALUES (:k, :c, 1, :t) ON CONFLICT (IDCHAVE, CDCHAVE) DO UPDATE SET "
                 "NRFALHAS = FALHASENHA.NRFALHAS + 1, DTHRFALHA = excluded.DTHRFALHA",
                 {kind, key, Variant::FromDateTime(call.now)});
}

// Deleting the row, rather than setting it to zero, makes the next failure start again at 1, the
// lowest count SecondsToWait has to handle.
void ClearFailures(CallContext& call, const char* kind, const std::string& key) {
    call.db.Exec("DELETE FROM FALHASENHA WHERE IDCHAVE = :k AND CDCHAVE = :c", {kind, key});
}

std::string Text(const Variant& value) {
    return value.IsNull() ? std::string() : value.AsString();
}

} // namespace

SupervisorCheck ConfirmSupervisor(CallContext& call, const PlanKey& key,
                                  const std::string& supervisor, const std::string& password) {
    if (call.sessionId.empty())
        throw MethodError("A release is given to a session, and this call has none.");
    // Twelve is the width of CDOPERADOR. The typed code also becomes a key in FALHASENHA, even
    // when no such operator exists, so its length is bounded before any query.
    if (supervisor.size() > 12)
        throw MethodError("Código de operador com mais de 12 caracteres.");

    // The longer of the two waits applies. Returning here counts no failure, so trying again too
    // early does not lengthen the wait.
    const double wait =
        std::max(SecondsToWait(call, "O", supervisor), SecondsToWait(call, "S", call.sessionId));
    if (wait > 0) {
        const long long seconds = static_cast<long long>(std::ceil(wait));
        return {false,
                "Aguarde " + std::to_string(seconds) + " segundo(s) para tentar outra senha."};
    }

    const std::string group =
        Text(call.db.Value("SELECT CDGRUPOPALTDEL FROM PARAMCOMIS WHERE CDFILIAL = :f",
                           {key.branch}, FieldKind::Text));
    const Variant stored = call.db.Value("SELECT CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = :o",
                                         {supervisor}, FieldKind::Text);
    // A branch with no release group has no members, so every confirmation there is refused.
    const bool member =
        !group.empty() &&
        call.db.Value("SELECT COUNT(*) FROM OPERGRUPOP WHERE CDGRUPOPER = :g AND CDOPERADOR = :o",
                      {group, supervisor}, FieldKind::Integer)
                .AsInteger() > 0;
    // Every path verifies one hash, so the time taken tells nothing either.
    const bool verified = Verify(stored.IsNull() ? DecoyHash() : stored.AsString(), password);

    // The two conditions are tested together only after both were evaluated, and the result is the
    // default one, so the caller cannot tell which of them failed.
    if (!(member && verified)) {
        CountFailure(call, "O", supervisor);
        CountFailure(call, "S", call.sessionId);
        return {};
    }
    ClearFailures(call, "O", supervisor);
    ClearFailures(call, "S", call.sessionId);
    // Releases that no longer hold are of no use to anyone.
    call.db.Exec("DELETE FROM LIBERAPLANO WHERE DTHRLIB < :h",
                 {Variant::FromDateTime(call.now - ReleaseMinutes / (24.0 * 60))});
    // The values are bound in the order of the placeholders below: session, the plan key's
    // columns, then supervisor, operator and time.
    std::vector<Variant> values = {call.sessionId};
    for (const Variant& v : key.Values())
        values.push_back(v);
    values.insert(values.end(), {supervisor, call.operatorCode, Variant::FromDateTime(call.now)});
    call.db.Exec("INSERT INTO LIBERAPLANO (CDSESSAO, CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                 "DTHRPLAVOOPV, CDOPERLIB, CDOPERADOR, DTHRLIB) VALUES (:s, :f, :c, :n, :t, :d, "
                 ":l, :o, :h) ON CONFLICT (CDSESSAO, CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                 "DTHRPLAVOOPV) DO UPDATE SET CDOPERLIB = excluded.CDOPERLIB, "
                 "CDOPERADOR = excluded.CDOPERADOR, DTHRLIB = excluded.DTHRLIB",
                 values);
    return {true, {}};
}

std::string ReleasingSupervisor(CallContext& call, const PlanKey& key) {
    if (call.sessionId.empty())
        return {};
    std::vector<Variant> values = {call.sessionId};
    for (const Variant& v : key.Values())
        values.push_back(v);
    // The oldest time still accepted, as a fraction of a day: a release given at 12:00:00 holds up
    // to and including 12:05:00. The clean-up in ConfirmSupervisor deletes strictly older rows, so
    // it never removes one this query would accept.
    values.push_back(Variant::FromDateTime(call.now - ReleaseMinutes / (24.0 * 60)));
    return Text(call.db.Value("SELECT CDOPERLIB FROM LIBERAPLANO WHERE CDSESSAO = :s AND " +
                                  PlanKeyWhere() + " AND DTHRLIB >= :h",
                              values, FieldKind::Text));
}

namespace {

// --- ConfirmaOperador(CDOPERADOR, SENHA, CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) ------
// ["S", ""] when the release was recorded; ["N", ""] for any wrong operator or password;
// ["N", text] while the check must wait.
Variant ConfirmaOperador(CallContext& call) {
    // Copied first, because the next statement overwrites the argument.
    std::string password = call.args[1].IsNull() ? std::string() : call.args[1].AsString();
    call.args[1] = Variant(""); // never sent back among the refs
    SupervisorCheck check;
    try {
        check = ConfirmSupervisor(call, PlanKey::FromArgs(call, 2), call.Text(0), password);
    } catch (...) {
        // Reading the plan key or running the check may throw, so the copy is wiped on this path
        // as well. sodium_memzero is used because a plain memset on a buffer about to die may be
        // optimised away.
        sodium_memzero(password.data(), password.size());
        throw;
    }
    sodium_memzero(password.data(), password.size());
    return VariantArray{check.ok ? "S" : "N", check.wait};
}

} // namespace

void RegisterReleases(MethodRegistry& registry) {
    // The order fixes the indexes ConfirmaOperador uses: 0 the operator, 1 the password, and the
    // plan key from 2 on.
    registry.Add({"ConfirmaOperador",
                  {{"CDOPERADOR", ArgKind::Text},
                   {"SENHA", ArgKind::Text},
                   {"CDFILIAL", ArgKind::Text},
                   {"CDCIA", ArgKind::Text},
                   {"NRVOO", ArgKind::Text},
                   {"CDTRECHO", ArgKind::Text},
                   {"DTHRPLAVOOPV", ArgKind::DateTime}},
                  true,
                  &ConfirmaOperador});
}

} // namespace appserver
