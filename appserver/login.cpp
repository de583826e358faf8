/*
 * Takes a login from request body to answer in two stages. Login runs on the caller's thread: it
 * decodes the body, asks the throttle for a wait, reads branch, stored hash and branch right from
 * the store, and queues the attempt. Check then runs on a password thread, verifies the hash,
 * records the failure or clears the counts, and opens the session. An Attempt shared by both
 * stages carries the request, what was read and the callback, so Check needs nothing from the
 * caller's connection.
 */
#include "appserver/login.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <optional>

#include "appserver/branch_rights.h"
#include "appserver/log_text.h"
#include "appserver/request_bodies.h"
#include "appserver/server.h"
#include "platform/data/clock.h"
#include "platform/data/json_writer.h"

namespace appserver {

namespace {

// One text for an unknown operator and for a wrong password, so the answer does not tell which
// codes exist.
constexpr const char* badCredentials = "Operador ou senha inválidos.";

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

// What one login carries between threads. It is held by shared_ptr, so the password is wiped when
// the last holder lets go, whether the login was refused early, turned away by the queue or
// checked.
struct LoginDesk::Attempt {
    LoginRequest request;
    std::string address;
    Variant stored;         // the operator's hash; null when the operator is unknown
    bool mayWorkAt = false; // at the branch asked for
    std::chrono::steady_clock::time_point start;
    std::function<void(HttpAnswer)> done;
    ~Attempt() { sodium_memzero(request.password.data(), request.password.size()); }
};

LoginDesk::LoginDesk(SessionTable& sessions, spdlog::logger& log, LoginOptions options)
    : sessions_(sessions), log_(log), throttle_(options.perOperator, options.perAddress),
      pool_(options.passwordThreads, options.passwordQueue) {}

const std::string& LoginDesk::DecoyHash() {
    // Hashes 16 random bytes that are kept nowhere, once per desk. If hashing throws, call_once
    // leaves the flag unset and the next login tries again.
    std::call_once(decoyOnce_, [&] {
        unsigned char random[16];
        randombytes_buf(random, sizeof random);
        decoyHash_ = HashPassword(std::string(reinterpret_cast<char*>(random), sizeof random));
    });
    return decoyHash_;
}

void LoginDesk::Login(std::string_view body, const std::string& address, Store::Lease& lease,
                      std::function<void(HttpAnswer)> done) {
    auto attempt = std::make_shared<Attempt>();
    // Taken before decoding, so the times logged by Check include the store reads and the wait in
    // the queue, not just the hash.
    attempt->start = std::chrono::steady_clock::now();
    attempt->address = address;
    attempt->done = std::move(done);
    try {
        attempt->request = DecodeLogin(body);
    } catch (const RequestError& e) {
        log_.info("session refused (400) from {}: {}", address, e.LogReason());
        return attempt->done(Service::Error(400, e.what()));
    }
    const LoginRequest& req = attempt->request;
    // The code is the client's text: log lines use this escaped excerpt, while queries and the
    // throttle use the full code.
    std::string who = Excerpt(req.operatorCode);

    std::chrono::milliseconds wait{};
    try {
        // Asked before any password work, so a throttled login costs no argon2id check. Wait only
        // reads; a refusal here does not count as another failure.
        wait = sessions_.With(*lease, [&](Connection& db) {
            return throttle_.Wait(db, req.operatorCode, address, Now());
        });
    } catch (const std::exception& e) {
        log_.error("session {}: store failure: {}", who, MessageExcerpt(e.what()));
        lease.Reopen();
        return attempt->done(
            Service::Error(500, std::string("Falha do banco de dados: ") + e.what()));
    }
    if (wait > wait.zero()) {
        // Rounded up so that the client is not told to come back too early: 1200 ms is announced
        // as 2 s.
        auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
        log_.debug("session {} refused (429) from {}: throttled for {} s", who, address, seconds);
        return attempt->done(
            Service::Error(429, "Muitas tentativas de entrada sem sucesso: tente de novo em " +
                                    std::to_string(seconds) + " s."));
    }

    bool branchKnown = false;
    try {
        Transaction tx(*lease, Transaction::Kind::Read);
        branchKnown = !lease
                           ->Value("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :f", {req.branch},
                                   FieldKind::Text)
                           .IsNull();
        attempt->stored = lease->Value("SELECT CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = :o",
                                       {req.operatorCode}, FieldKind::Text);
        // Kept in the attempt and not answered yet: a refusal at this point would reveal an
        // operator's branches to someone without the password.
        attempt->mayWorkAt = MayWorkAt(*lease, req.operatorCode, req.branch);
        tx.Commit();
    } catch (const std::exception& e) {
        log_.error("session {}: store failure: {}", who, MessageExcerpt(e.what()));
        return attempt->done(
            Service::Error(500, std::string("Falha do banco de dados: ") + e.what()));
    }
    // Checked before the password, so that the answer says nothing about the credentials.
    if (!branchKnown) {
        log_.info("session {} refused (401): unknown branch {}", who, Excerpt(req.branch));
        return attempt->done(Service::Error(401, "Filial não cadastrada."));
    }
    DecoyHash(); // made here once, not on a password thread inside the timing of a check
    // The lambda holds its own reference, so the attempt outlives this call. When the queue
    // refuses it, the reference here is still valid and done is called at once with 503.
    if (!pool_.Submit([this, attempt] { Check(attempt); })) {
        log_.warn("session {} refused (503): password checks queue full", who);
        return attempt->done(Service::Error(
            503, "O servidor está ocupado com outras entradas: tente de novo em instantes."));
    }
}

// On a password thread.
void LoginDesk::Check(const std::shared_ptr<Attempt>& attempt) {
    const LoginRequest& req = attempt->request;
    std::string who = Excerpt(req.operatorCode);
    // An unknown operator costs what a wrong password costs.
    const std::string& hash = attempt->stored.IsNull() ? decoyHash_ : attempt->stored.AsString();
    // The verification stands first on purpose: with IsNull first, && would skip the hash for an
    // unknown operator and the quick answer would give it away. IsNull still forces a refusal
    // whatever the decoy check returned.
    bool ok =
        crypto_pwhash_str_verify(hash.c_str(), req.password.data(), req.password.size()) == 0 &&
        !attempt->stored.IsNull();
    // The counts and the session go to the database, on the session table's connections.
    std::string token;
    // Optional so that the connection can be given back early, before logging and answering, and
    // so that the catch below can tell whether one was still held.
    std::optional<Store::Lease> db;
    try {
        db.emplace(sessions_.Acquire());
        if (!ok) {
            auto failure = throttle_.Failed(**db, req.operatorCode, attempt->address, Now());
            db.reset();
            log_.info("session {} refused (401) from {}: bad credentials, {:.1f} ms", who,
                      attempt->address, MillisecondsSince(attempt->start));
            // Set only by the failure that reaches the limit, so the lock is warned of once and
            // not at each later failure.
            if (failure.operatorLocked)
                log_.warn("logins of operator {} locked after repeated failures", who);
            if (failure.addressLocked)
                log_.warn("logins from {} locked after repeated failures", attempt->address);
            return attempt->done(Service::Error(401, badCredentials));
        }
        // The password was right, so the counts are cleared even when the branch is refused just
        // below.
        throttle_.Succeeded(**db, req.operatorCode, attempt->address);
        db.reset();
        // Said only to whoever knows the password.
        if (!attempt->mayWorkAt) {
            log_.info("session {} refused (403): may not work at branch {}", who,
                      Excerpt(req.branch));
            return attempt->done(Service::Error(403, BranchRefusal(req.operatorCode, req.branch)));
        }
        // Reached only with the right password and the right to the branch. Open is handed no
        // connection, and the lease above has already been released.
        token = sessions_.Open(req.operatorCode, req.branch, Now());
    } catch (const std::exception& e) {
        log_.error("session {}: store failure: {}", who, MessageExcerpt(e.what()));
        // Reopened only when the failure came while the lease was held; after a reset, as when
        // Open throws, there is none to reopen.
        if (db)
            db->Reopen();
        return attempt->done(
            Service::Error(500, std::string("Falha do banco de dados: ") + e.what()));
    }
    JsonWriter w;
    w.BeginObject();
    w.Key("token");
    w.String(token);
    w.Key("operator");
    w.String(req.operatorCode);
    w.Key("branch");
    w.String(req.branch);
    w.EndObject();
    log_.info("session {} branch {} opened, {:.1f} ms", who, Excerpt(req.branch),
              MillisecondsSince(attempt->start));
    attempt->done({200, w.Take(), {}});
}

} // namespace appserver
