#include "appserver/service.h"

#include <soci/soci.h>
#include <spdlog/spdlog.h>

#include <chrono>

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
constexpr const char* noSession = "Sessão inexistente ou expirada: entre novamente no sistema.";

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::string_view BearerToken(std::string_view authorization) {
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size())
        return {};
    for (std::size_t i = 0; i < scheme.size(); ++i) {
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

HttpAnswer Service::Call(std::string_view authorization, std::string_view body,
                         simdjson::dom::parser& parser, Store::Lease& lease, std::string& buffer) {
    auto start = std::chrono::steady_clock::now();
    std::string_view token = BearerToken(authorization);
    auto session = sessions_.Touch(token, Now());
    if (!session) {
        log_.info("rpc refused (401): {}", token.empty() ? "no token" : "unknown or expired token");
        return Error(401, token.empty() ? "Falta a autorização (Authorization: Bearer <token>): "
                                          "entre no sistema."
                                        : noSession);
    }
    const std::string& who = session->operatorCode;

    // Envelope: {"method": text, "params": [variant...]}.
    CallEnvelope envelope;
    try {
        envelope = DecodeEnvelope(parser, body);
    } catch (const RequestError& e) {
        log_.info("rpc op={} refused (400): {}", who, e.LogReason());
        return Error(400, e.what());
    }
    std::string_view methodName = envelope.method;
    simdjson::dom::array params = envelope.params;
    const MethodDef* method = registry_.Find(methodName);
    if (!method) {
        log_.info("rpc {} op={} refused (404): unknown method", Excerpt(methodName), who);
        return Error(404, "Unknown method " + Excerpt(methodName) + " of " + ObjectName + ".");
    }
    // The count and kinds first: a call that cannot fit costs no conversion.
    if (std::string why = CheckArgShapes(*method, params); !why.empty()) {
        log_.info("rpc {} op={} refused (400): {}", method->name, who, why);
        return Error(400, why);
    }
    std::vector<Variant> args;
    try {
        args.reserve(params.size());
        for (simdjson::dom::element param : params)
            args.push_back(VariantFromJson(param));
    } catch (const EPacketError& e) {
        log_.info("rpc {} op={} refused (400): {}", method->name, who, MessageExcerpt(e.what()));
        return Error(400, method->name + ": " + e.what());
    }
    if (std::string why = CheckArgs(*method, args); !why.empty()) {
        log_.info("rpc {} op={} refused (400): {}", method->name, who, why);
        return Error(400, why);
    }
    if (std::string why = CheckBranchRights(*lease, *method, args, who); !why.empty()) {
        log_.info("rpc {} op={} refused (403): {}", method->name, who, why);
        return Error(403, why);
    }

    try {
        try {
            Transaction tx(*lease,
                           method->writes ? Transaction::Kind::Write : Transaction::Kind::Read);
            CallContext call{*lease, who, session->branch, Now(), args};
            Variant result = method->fn(call);
            // The answer is written before the commit: a value that cannot be sent leaves
            // nothing written either.
            buffer.clear();
            JsonWriter w(buffer);
            w.BeginObject();
            w.Key("result");
            WriteVariant(w, result);
            w.Key("refs");
            w.BeginArray();
            for (const Variant& arg : args)
                WriteVariant(w, arg);
            w.EndArray();
            w.EndObject();
            tx.Commit();
            log_.info("rpc {} op={} {:.2f} ms rows={}", method->name, who, MillisecondsSince(start),
                      ResultRows(result));
            return {200, std::move(buffer), std::move(result)};
        } catch (...) {
            // The guard has rolled back; a connection that could not roll back is replaced.
            try {
                lease->Value("SELECT 1", {}, FieldKind::Integer);
            } catch (...) {
                lease.Reopen();
            }
            throw;
        }
    } catch (const MethodError& e) {
        log_.info("rpc {} op={} {:.2f} ms refused: {}", method->name, who, MillisecondsSince(start),
                  MessageExcerpt(e.what()));
        return Error(200, e.what());
    } catch (const EStoreError& e) {
        // The screen shows a text with "ORA" unchanged, as a database error; any other text
        // it would decode as a message key.
        log_.warn("rpc {} op={} {:.2f} ms store failure: {}", method->name, who,
                  MillisecondsSince(start), MessageExcerpt(e.what()));
        return Error(200, std::string(storeFailure) + e.what());
    } catch (const Exception& e) {
        log_.warn("rpc {} op={} {:.2f} ms failed: {}", method->name, who, MillisecondsSince(start),
                  MessageExcerpt(e.what()));
        return Error(200, e.what());
    } catch (const std::exception& e) {
        log_.error("rpc {} op={} {:.2f} ms internal error: {}", method->name, who,
                   MillisecondsSince(start), MessageExcerpt(e.what()));
        return Error(500, std::string("Internal error of the application server: ") + e.what());
    }
}

} // namespace appserver
