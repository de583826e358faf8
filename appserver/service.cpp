#include "appserver/service.h"

#include <nlohmann/json.hpp>
#include <soci/soci.h>
#include <sodium.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <optional>

#include "appserver/server.h"
#include "platform/data/clock.h"
#include "platform/data/json_codec.h"
#include "platform/data/json_writer.h"

namespace appserver {

namespace {

// Texts a person may read at the login dialog or the screen.
constexpr const char* badCredentials = "Operador ou senha inválidos.";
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

bool Service::VerifyPassword(const std::string& stored, const std::string& password) {
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

HttpAnswer Service::Login(std::string_view body, Store::Lease& lease) {
    auto start = std::chrono::steady_clock::now();
    std::string operatorCode, password, branch;
    try {
        auto json = nlohmann::json::parse(body);
        if (!json.is_object() || !json.contains("operator") || !json["operator"].is_string() ||
            !json.contains("password") || !json["password"].is_string() ||
            !json.contains("branch") || !json["branch"].is_string()) {
            log_.info("session refused (400): wrong shape");
            return Error(400, "O pedido de sessão deve ser {\"operator\": texto, \"password\": "
                              "texto, \"branch\": texto}.");
        }
        operatorCode = json["operator"].get<std::string>();
        password = json["password"].get<std::string>();
        branch = json["branch"].get<std::string>();
    } catch (const nlohmann::json::exception&) {
        log_.info("session refused (400): malformed JSON");
        return Error(400, "O pedido de sessão não é um JSON válido.");
    }

    Variant stored;
    bool branchKnown = false;
    try {
        Transaction tx(*lease, Transaction::Kind::Read);
        branchKnown = !lease
                           ->Value("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = :f", {branch},
                                   FieldKind::Text)
                           .IsNull();
        stored = lease->Value("SELECT CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = :o",
                              {operatorCode}, FieldKind::Text);
        tx.Commit();
    } catch (const std::exception& e) {
        log_.error("session {}: store failure: {}", operatorCode, e.what());
        return Error(500, std::string("Falha do banco de dados: ") + e.what());
    }

    // Checked before the password, so that the answer says nothing about the credentials.
    if (!branchKnown) {
        log_.info("session {} refused (401): unknown branch {}", operatorCode, branch);
        return Error(401, "Filial não cadastrada.");
    }
    bool ok;
    if (stored.IsNull()) {
        // An unknown operator costs what a wrong password costs.
        std::call_once(decoyOnce_, [&] {
            unsigned char random[16];
            randombytes_buf(random, sizeof random);
            decoyHash_ = HashPassword(std::string(reinterpret_cast<char*>(random), sizeof random));
        });
        VerifyPassword(decoyHash_, password);
        ok = false;
    } else {
        ok = VerifyPassword(stored.AsString(), password);
    }
    sodium_memzero(password.data(), password.size());
    if (!ok) {
        log_.info("session {} refused (401): bad credentials, {:.1f} ms", operatorCode,
                  MillisecondsSince(start));
        return Error(401, badCredentials);
    }

    std::string token = sessions_.Open(operatorCode, branch, Now());
    JsonWriter w;
    w.BeginObject();
    w.Key("token");
    w.String(token);
    w.Key("operator");
    w.String(operatorCode);
    w.Key("branch");
    w.String(branch);
    w.EndObject();
    log_.info("session {} branch {} opened, {:.1f} ms", operatorCode, branch,
              MillisecondsSince(start));
    return {200, w.Take(), {}};
}

HttpAnswer Service::Call(std::string_view authorization, std::string_view body,
                         simdjson::dom::parser& parser, Store::Lease& lease, std::string& buffer) {
    auto prepared = Prepare(authorization, body, parser);
    if (auto* refused = std::get_if<HttpAnswer>(&prepared))
        return std::move(*refused);
    return Run(std::get<PreparedCall>(prepared), lease, buffer);
}

std::variant<HttpAnswer, PreparedCall> Service::Prepare(std::string_view authorization,
                                                        std::string_view body,
                                                        simdjson::dom::parser& parser) {
    PreparedCall call;
    call.start = std::chrono::steady_clock::now();
    std::string_view token = BearerToken(authorization);
    auto session = sessions_.Touch(token, Now());
    if (!session) {
        log_.info("rpc refused (401): {}", token.empty() ? "no token" : "unknown or expired token");
        return Error(401, token.empty() ? "Falta a autorização (Authorization: Bearer <token>): "
                                          "entre no sistema."
                                        : noSession);
    }
    call.session = std::move(*session);
    const std::string& who = call.session.operatorCode;

    // Envelope: {"method": text, "params": [variant...], "id": text}; the id is optional.
    simdjson::dom::element root;
    if (auto error = parser.parse(body.data(), body.size()).get(root)) {
        log_.info("rpc op={} refused (400): malformed JSON", who);
        return Error(400, std::string("O pedido não é um JSON válido: ") +
                              simdjson::error_message(error));
    }
    std::string_view methodName;
    simdjson::dom::array params;
    if (!root.is_object() || root["method"].get(methodName) || root["params"].get(params)) {
        log_.info("rpc op={} refused (400): wrong shape", who);
        return Error(400, "O pedido deve ser {\"method\": texto, \"params\": [valores]}.");
    }
    simdjson::dom::element id;
    if (!root["id"].get(id)) {
        std::string_view text;
        std::string why =
            id.get(text) ? std::string("O id do pedido deve ser um texto.") : CheckRequestId(text);
        if (!why.empty()) {
            log_.info("rpc op={} refused (400): {}", who, why);
            return Error(400, why);
        }
        call.requestId = std::string(text);
    }
    call.method = registry_.Find(methodName);
    if (!call.method) {
        log_.info("rpc {} op={} refused (404): unknown method", methodName, who);
        return Error(404,
                     "Método desconhecido " + std::string(methodName) + " de " + ObjectName + ".");
    }
    const MethodDef& method = *call.method;
    if (method.writes && call.requestId.empty()) {
        log_.info("rpc {} op={} refused (400): no request id", method.name, who);
        return Error(400, method.name + " grava: o pedido precisa de um \"id\" (o id do pedido, "
                                        "o mesmo quando a chamada é enviada de novo).");
    }
    try {
        call.args.reserve(params.size());
        for (simdjson::dom::element param : params)
            call.args.push_back(VariantFromJson(param));
    } catch (const EPacketError& e) {
        log_.info("rpc {} op={} refused (400): {}", method.name, who, e.what());
        return Error(400, method.name + ": " + e.what());
    }
    if (std::string why = CheckArgs(method, call.args, who); !why.empty()) {
        log_.info("rpc {} op={} refused (400): {}", method.name, who, why);
        return Error(400, why);
    }
    return call;
}

HttpAnswer Service::Run(PreparedCall& call, Store::Lease& lease, std::string& buffer) {
    const MethodDef& method = *call.method;
    const std::string& who = call.session.operatorCode;
    const auto start = call.start;
    try {
        std::optional<Transaction> tx;
        try {
            tx.emplace(*lease, method.writes ? Transaction::Kind::Write : Transaction::Kind::Read);
        } catch (const EStoreError&) {
            // Not even a transaction: the connection may be broken; the next call gets a new one.
            lease.Reopen();
            throw;
        }
        try {
            const TDateTime now = Now();
            if (method.writes) {
                if (auto stored = answers_.Claim(*lease, who, call.requestId, method.name, now)) {
                    tx->Rollback();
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
            Variant result = method.fn(context);
            // The answer is written before the commit: a value that cannot be sent leaves
            // nothing written either.
            buffer.clear();
            JsonWriter w(buffer);
            w.BeginObject();
            w.Key("result");
            WriteVariant(w, result);
            w.Key("refs");
            w.BeginArray();
            for (const Variant& arg : call.args)
                WriteVariant(w, arg);
            w.EndArray();
            w.EndObject();
            if (method.writes)
                answers_.Keep(*lease, who, call.requestId, buffer);
            tx->Commit();
            log_.info("rpc {} op={} {:.2f} ms rows={}", method.name, who, MillisecondsSince(start),
                      ResultRows(result));
            return {200, std::move(buffer), std::move(result)};
        } catch (...) {
            // The rollback tells whether the connection still works; one that cannot roll
            // back is replaced.
            try {
                tx->Rollback();
            } catch (...) {
                lease.Reopen();
            }
            throw;
        }
    } catch (const MethodError& e) {
        log_.info("rpc {} op={} {:.2f} ms refused: {}", method.name, who, MillisecondsSince(start),
                  e.what());
        return Error(200, e.what());
    } catch (const EStoreError& e) {
        // The screen shows a text with "ORA" unchanged, as a database error; any other text
        // it would decode as a message key.
        log_.warn("rpc {} op={} {:.2f} ms store failure: {}", method.name, who,
                  MillisecondsSince(start), e.what());
        return Error(200, std::string(storeFailure) + e.what());
    } catch (const Exception& e) {
        log_.warn("rpc {} op={} {:.2f} ms failed: {}", method.name, who, MillisecondsSince(start),
                  e.what());
        return Error(200, e.what());
    } catch (const std::exception& e) {
        log_.error("rpc {} op={} {:.2f} ms internal error: {}", method.name, who,
                   MillisecondsSince(start), e.what());
        return Error(500, std::string("Erro interno do servidor de aplicação: ") + e.what());
    }
}

} // namespace appserver
