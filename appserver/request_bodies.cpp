/*
 * Turns raw JSON bodies into typed requests, or throws RequestError with a Portuguese message for
 * the caller and a fixed English reason for the log. Both decoders go through the same steps:
 * parse, require an object at the root, refuse repeated keys, then read the members by type. They
 * differ in ownership: a login is copied out of a parser local to the call, while an envelope
 * keeps views into the parser its caller supplies.
 */
#include "appserver/request_bodies.h"

#include <set>

namespace appserver {

namespace {

constexpr const char* loginShape =
    "O pedido de sessão deve ser {\"operator\": texto, \"password\": texto, \"branch\": texto}.";
constexpr const char* envelopeShape =
    "O pedido deve ser {\"method\": texto, \"params\": [valores]}.";

// The keys of `object` are all different; else the message names the first repeated one
// (keys of our own grammar only, so that no input is echoed).
void RefuseDuplicateKeys(simdjson::dom::object object, const char* what,
                         std::initializer_list<std::string_view> known) {
    std::set<std::string_view> seen;
    for (auto field : object) {
        if (seen.insert(field.key).second)
            continue;
        // A repeated "branch" is named in the message; a repeated key outside the known list gets
        // the general text below.
        for (std::string_view key : known) {
            if (field.key == key) {
                throw RequestError(std::string(what) + " dá \"" + std::string(key) +
                                       "\" mais de uma vez.",
                                   "duplicate key");
            }
        }
        throw RequestError(std::string(what) + " dá uma chave mais de uma vez.", "duplicate key");
    }
}

} // namespace

LoginRequest DecodeLogin(std::string_view body) {
    if (body.size() > LoginBodyLimit) {
        throw RequestError("O pedido de sessão é maior do que " + std::to_string(LoginBodyLimit) +
                               " bytes.",
                           "too large");
    }
    // Depth 2: the object and its scalar members; nothing deeper is a session request.
    simdjson::dom::parser parser;
    // Allocating up front fixes both capacity and depth. A failure here is the server's own, hence
    // a plain Exception and not a RequestError.
    if (parser.allocate(LoginBodyLimit, 2))
        throw Exception("O leitor do pedido de sessão não pôde ser criado.");
    simdjson::dom::element root;
    if (parser.parse(body.data(), body.size()).get(root)) {
        // Nesting past the limit is not valid for this request either.
        throw RequestError("O pedido de sessão não é um JSON válido.", "malformed JSON");
    }
    simdjson::dom::object object;
    if (root.get_object().get(object))
        throw RequestError(loginShape, "wrong shape");
    // This must come before the lookups below, which return the first match and would silently
    // ignore a second value.
    RefuseDuplicateKeys(object, "O pedido de sessão", {"operator", "password", "branch"});
    std::string_view operatorCode, password, branch;
    // A missing key and a value that is not text both surface as an error here, so they share one
    // message.
    if (object["operator"].get_string().get(operatorCode) ||
        object["password"].get_string().get(password) ||
        object["branch"].get_string().get(branch)) {
        throw RequestError(loginShape, "wrong shape");
    }
    // The views point into the local parser, which is destroyed on return, so the texts are
    // copied.
    return {std::string(operatorCode), std::string(password), std::string(branch)};
}

CallEnvelope DecodeEnvelope(simdjson::dom::parser& parser, std::string_view body) {
    simdjson::dom::element root;
    if (auto error = parser.parse(body.data(), body.size()).get(root)) {
        throw RequestError(std::string("O pedido não é um JSON válido: ") +
                               simdjson::error_message(error),
                           "malformed JSON");
    }
    CallEnvelope envelope;
    if (root.get_object().get(envelope.root))
        throw RequestError(envelopeShape, "wrong shape");
    RefuseDuplicateKeys(envelope.root, "O pedido", {"method", "params"});
    // An empty "params" array is accepted, but a missing one is not; its elements are not examined
    // here.
    if (envelope.root["method"].get_string().get(envelope.method) ||
        envelope.root["params"].get_array().get(envelope.params)) {
        throw RequestError(envelopeShape, "wrong shape");
    }
    return envelope;
}

} // namespace appserver
