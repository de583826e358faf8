/*
 * Answers remote method calls, logouts and health checks with JSON texts, working on a store lease
 * that the caller hands in. A call passes two stages: Prepare checks session, envelope, request
 * id, method and arguments and yields either a refusal or a PreparedCall, and Run then executes
 * that call in one transaction. The PreparedCall carries the start time, session, token, request
 * id and converted arguments, so Run takes neither the body nor the parser. A malformed or
 * unauthorised call gets a 4xx status, while a failure of the method or the store during a call
 * goes out as status 200 with an error object.
 */
#include "appserver/service.h"

#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <optional>

#include "appserver/arg_shapes.h"
#include "appserver/branch_rights.h"
#include "appserver/log_text.h"
#include "appserver/request_bodies.h"
#include "appserver/server.h"
#include "platform/data/clock.h"
#include "platform/data/json_codec.h"
#include "platform/data/json_writer.h"

namespace appserver {

namespace {

// Texts a person may read at the login dialog or the screen.
constexpr const char* storeFailure = "ORA-20001: Erro do banco de dados: ";
// Shared by calls and logout. It names both cases because the session lookup does not tell an
// unknown token from an expired one.
constexpr const char* noSession = "Sessão inexistente ou expirada: entre novamente no sistema.";

// The steady clock does not jump when the system time is set, so a logged duration cannot turn
// negative.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The result is a view into the header text and must not outlive it. Empty means there is no
// usable token: the header is too short, names another scheme or holds only blanks after it.
// "Bearer  abc " gives "abc".
std::string_view BearerToken(std::string_view authorization) {
    constexpr std::string_view scheme = "bearer ";
    // The scheme with its blank is seven characters, so a header of seven or fewer has no room for
    // a token. The test also keeps the index in the loop below within the header.
    if (authorization.size() <= scheme.size())
        return {};
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // Only the header's side is lowered, so the scheme constant must stay in lower case. The
        // cast matters because tolower is undefined for a negative char.
        if (std::tolower(static_cast<unsigned char>(authorization[i])) != scheme[i])
            return {};
    }
    std::string_view token = authorization.substr(scheme.size());
    while (!token.empty() && token.front() == ' ')
        token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ')
        token.remove_suffix(1);
    return token;
}

} // namespace

// Builds {"error":{"message":"..."}}. The status is a separate argument because some errors travel
// with 200, and the answer's last member stays empty as there is no result.
HttpAnswer Service::Error(unsigned status, std::string_view message) {
    JsonWriter w;
    w.BeginObject();
    w.Key("error");
    w.BeginObject();
    w.Key("message");
    w.String(message);
    w.EndObject();
    w.EndObject();
    return {status, w.Take(), {}};
}

// Runs both stages on one lease. Each stage takes its lease as a parameter, so a caller of the two
// stages may also give them different ones.
HttpAnswer Service::Call(std::string_view authorization, std::string_view body,
                         simdjson::dom::parser& parser, Store::Lease& lease, std::string& buffer) {
    auto prepared = Prepare(authorization, body, parser, lease);
    if (auto* refused = std::get_if<HttpAnswer>(&prepared))
        return std::move(*refused);
    return Run(std::get<PreparedCall>(prepared), lease, buffer);
}

// The session is checked before the body is parsed, so a request without a valid one costs no
// decoding. No transaction is opened here; that is left to Run.
std::variant<HttpAnswer, PreparedCall> Service::Prepare(std::string_view authorization,
                                                        std::string_view body,
                                                        simdjson::dom::parser& parser,
                                                        Store::Lease& lease) {
    PreparedCall call;
    // Taken before the session check, so the times Run logs include the checks here and any wait
    // between the two stages.
    call.start = std::chrono::steady_clock::now();
    std::string_view token = BearerToken(authorization);
    std::optional<SessionInfo> session;
    try {
        // Without a token the store is not asked; the session stays empty and the 401 below
        // answers.
        if (!token.empty())
            session = sessions_.Touch(*lease, token, Now());
    } catch (const EStoreError& e) {
        // The session could not be read: the database may be gone; the next call gets a new
        // connection.
        log_.warn("rpc refused: the session could not be read: {}", MessageExcerpt(e.what()));
        lease.Reopen();
        // The token was not judged, so this is no 401. It is answered as Run answers a store
        // failure.
        return Error(200, std::string(storeFailure) + e.what());
    }
    if (!session) {
        log_.info("rpc refused (401): {}", token.empty() ? "no token" : "unknown or expired token");
        return Error(401, token.empty() ? "Falta a autorização (Authorization: Bearer <token>): "
                                          "entre no sistema."
                                        : noSession);
    }
    call.session = std::move(*session);
    // Copied because the view points into the request's header, while Run needs the token later to
    // remember the branches.
    call.token = std::string(token);
    const std::string& who = call.session.operatorCode;

    // Envelope: {"method": text, "params": [variant...], "id": text}; the id is optional.
    CallEnvelope envelope;
    try {
        // The params are views into the parser's document, so the parser must not parse another
        // body until the arguments have been converted below.
        envelope = DecodeEnvelope(parser, body);
    } catch (const RequestError& e) {
        log_.info("rpc op={} refused (400): {}", who, e.LogReason());
        return Error(400, e.what());
    }
    std::string_view methodName = envelope.method;
    simdjson::dom::array params = envelope.params;
    simdjson::dom::element id;
    // simdjson's get returns an error code, where zero is success: the block runs when an id is
    // present. An id of 7 or null is present but no text, so it gets a 400, while an absent id
    // passes on to the check for writes.
    if (!envelope.root["id"].get(id)) {
        std::string_view text;
        std::string why =
            id.get(text) ? std::string("O id do pedido deve ser um texto.") : CheckRequestId(text);
        if (!why.empty()) {
            log_.info("rpc op={} refused (400): {}", who, MessageExcerpt(why));
            return Error(400, why);
        }
        call.requestId = std::string(text);
    }
    call.method = registry_.Find(methodName);
    if (!call.method) {
        log_.info("rpc {} op={} refused (404): unknown method", Excerpt(methodName), who);
        return Error(404, "Método desconhecido " + Excerpt(methodName) + " de " + ObjectName + ".");
    }
    const MethodDef& method = *call.method;
    // Run stores a write's answer under the operator and this id. Without an id a repeated send
    // could not be recognised and would write twice.
    if (method.writes && call.requestId.empty()) {
        log_.info("rpc {} op={} refused (400): no request id", method.name, who);
        return Error(400, method.name + " grava: o pedido precisa de um \"id\" (o id do pedido, "
                                        "o mesmo quando a chamada é enviada de novo).");
    }
    // The count and kinds first: a call that cannot fit costs no conversion.
    if (std::string why = CheckArgShapes(method, params); !why.empty()) {
        log_.info("rpc {} op={} refused (400): {}", method.name, who, why);
        return Error(400, why);
    }
    try {
        call.args.reserve(params.size());
        for (simdjson::dom::element param : params)
            call.args.push_back(VariantFromJson(param));
    } catch (const EPacketError& e) {
        log_.info("rpc {} op={} refused (400): {}", method.name, who, MessageExcerpt(e.what()));
        return Error(400, method.name + ": " + e.what());
    }
    // The shape check saw only the JSON; this one sees the converted values and knows the
    // operator.
    if (std::string why = CheckArgs(method, call.args, who); !why.empty()) {
        log_.info("rpc {} op={} refused (400): {}", method.name, who, why);
        return Error(400, why);
    }
    return call;
}

// Closes the session of the given token. Unlike a call, a store failure is answered with 503 here.
HttpAnswer Service::Logout(std::string_view authorization, Store::Lease& lease) {
    std::string_view token = BearerToken(authorization);
    if (token.empty()) {
        log_.info("logout refused (401): no token");
        return Error(401, "Falta a autorização (Authorization: Bearer <token>): informe a "
                          "sessão a encerrar.");
    }
    bool closed = false;
    try {
        closed = sessions_.Close(*lease, token);
    } catch (const EStoreError& e) {
        log_.warn("logout failed: {}", MessageExcerpt(e.what()));
        lease.Reopen();
        return Error(503, std::string("Falha do banco de dados: ") + e.what());
    }
    if (!closed) {
        log_.info("logout refused (401): unknown or expired token");
        return Error(401, noSession);
    }
    log_.info("session closed by logout");
    return {200, R"({"status":"closed"})", {}};
}

HttpAnswer Service::Health(Store::Lease& lease) {
    // A table of ours, so that a SQLite file is read too, not only the connection. A broken
    // connection (the database restarted) is replaced and asked once more.
    auto ask = [&] { lease->Value("SELECT COUNT(*) FROM SCHEMAVERSAO", {}, FieldKind::Integer); };
    try {
        try {
            ask();
        } catch (const EStoreError&) {
            // If reopening or the second question throws, the outer handler answers 503, so one
            // check asks at most twice.
            lease.Reopen();
            ask();
        }
        return {200, R"({"status":"ok"})", {}};
    } catch (const std::exception& e) {
        log_.warn("health check: the database does not answer: {}", MessageExcerpt(e.what()));
        // Written by hand because Error has no place for the "status" member beside "error".
        JsonWriter w;
        w.BeginObject();
        w.Key("status");
        w.String("unavailable");
        w.Key("error");
        w.BeginObject();
        w.Key("message");
        w.String(std::string("O banco de dados não responde: ") + e.what());
        w.EndObject();
        w.EndObject();
        return {503, w.Take(), {}};
    }
}

// The order is branch rights, stored answer, method, answer text, commit. Success is returned only
// after the commit, and an exception on the way rolls everything back.
HttpAnswer Service::Run(PreparedCall& call, Store::Lease& lease, std::string& buffer) {
    const MethodDef& method = *call.method;
    const std::string& who = call.session.operatorCode;
    const auto start = call.start;
    try {
        // Optional so that the start can have its own handler while the transaction lives on for
        // the steps after it.
        std::optional<Transaction> tx;
        try {
            tx.emplace(*lease, method.writes ? Transaction::Kind::Write : Transaction::Kind::Read);
        } catch (const EStoreError&) {
            // Not even a transaction: the connection may be broken; the next call gets a new one.
            lease.Reopen();
            throw;
        }
        try {
            // The branches the call names must be the operator's (read in the call's own
            // transaction: one transaction a call). A read trusts what this session's check
            // found within the session cache's time, as it trusts the session itself; a write
            // reads them again.
            static const std::vector<std::string> none;
            std::vector<std::string> branchesRead;
            if (std::string why = CheckBranchRights(
                    *lease, method, call.args, who,
                    method.writes ? none : call.session.knownBranches, &branchesRead);
                !why.empty()) {
                // This refusal leaves by return and so bypasses the catch below; it has to end the
                // transaction itself.
                tx->Rollback();
                log_.info("rpc {} op={} refused (403): {}", method.name, who, why);
                return Error(403, why);
            }
            // Reached only when the check passed, so a refused call adds no branches to the
            // session.
            sessions_.RememberBranches(call.token, branchesRead);
            const TDateTime now = Now();
            if (method.writes) {
                // An operator sends a write with id "a1", loses the connection and sends it again:
                // the second call finds the stored answer and returns it without running the
                // method.
                if (auto stored = answers_.Claim(*lease, who, call.requestId, method.name, now)) {
                    tx->Rollback();
                    // An id belongs to the operator, not to one method, so reusing it for another
                    // method is refused rather than answered with the wrong result.
                    if (stored->method != method.name) {
                        log_.info("rpc {} op={} refused (400): request id {} was {}", method.name,
                                  who, call.requestId, stored->method);
                        return Error(400, "O id de pedido " + call.requestId +
                                              " já foi usado para " + stored->method + ".");
                    }
                    log_.info("rpc {} op={} {:.2f} ms answered again (request id {})", method.name,
                              who, MillisecondsSince(start), call.requestId);
                    return {200, std::move(stored->body), {}};
                }
            }
            CallContext context{*lease, who, call.session.branch, now, call.args, call.session.id};
            // The answer is written before the commit: a value that cannot be sent leaves
            // nothing written either.
            buffer.clear();
            // The buffer may still hold part of an answer from a call that failed, hence the clear
            // before writing.
            JsonWriter w(buffer);
            w.BeginObject();
            w.Key("result");
            Variant result;
            std::size_t rows = 0;
            // With method.answer the result variant stays empty and the rows exist only in the
            // text; otherwise the variant is returned beside the text.
            if (method.answer) {
                rows = method.answer(context, w); // the rows straight into the answer
            } else {
                result = method.fn(context);
                WriteVariant(w, result);
                rows = ResultRows(result);
            }
            // Written after the method has run, in the order of the request's params.
            w.Key("refs");
            w.BeginArray();
            for (const Variant& arg : call.args)
                WriteVariant(w, arg);
            w.EndArray();
            w.EndObject();
            // The text is complete here and not yet moved away. Keeping it before the commit makes
            // the method's writes and the stored answer stand or fall together, so a failed call
            // can be sent again with the same id.
            if (method.writes)
                answers_.Keep(*lease, who, call.requestId, buffer);
            tx->Commit();
            log_.info("rpc {} op={} {:.2f} ms rows={}", method.name, who, MillisecondsSince(start),
                      rows);
            return {200, std::move(buffer), std::move(result)};
        } catch (...) {
            // The rollback tells whether the connection still works; one that cannot roll
            // back is replaced.
            try {
                tx->Rollback();
            } catch (...) {
                lease.Reopen();
            }
            // Passes on the first exception, not one raised by the rollback, so the client reads
            // the original cause.
            throw;
        }
    } catch (const MethodError& e) {
        // Handlers are tried in order, so the narrower types must stay above the general ones. A
        // refusal by the method itself is logged at info, not as a failure.
        log_.info("rpc {} op={} {:.2f} ms refused: {}", method.name, who, MillisecondsSince(start),
                  MessageExcerpt(e.what()));
        return Error(200, e.what());
    } catch (const EStoreError& e) {
        // The screen shows a text with "ORA" unchanged, as a database error; any other text
        // it would decode as a message key.
        log_.warn("rpc {} op={} {:.2f} ms store failure: {}", method.name, who,
                  MillisecondsSince(start), MessageExcerpt(e.what()));
        return Error(200, std::string(storeFailure) + e.what());
    } catch (const Exception& e) {
        log_.warn("rpc {} op={} {:.2f} ms failed: {}", method.name, who, MillisecondsSince(start),
                  MessageExcerpt(e.what()));
        return Error(200, e.what());
    } catch (const std::exception& e) {
        log_.error("rpc {} op={} {:.2f} ms internal error: {}", method.name, who,
                   MillisecondsSince(start), MessageExcerpt(e.what()));
        // Whatever is neither a method, store nor platform exception ends as a 500.
        return Error(500, std::string("Erro interno do servidor de aplicação: ") + e.what());
    }
}

} // namespace appserver
