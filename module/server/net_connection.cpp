/*
 * Carries method calls as JSON over HTTP to one of several application servers, keeping one socket
 * open between calls. Call, OpenSession and CloseSession go through Exchange, which walks the
 * server list; ExchangeHere talks to the current server and raises ENoAnswer where another one may
 * be tried. Connect does its own walk, because it also judges what the server says about its
 * health. All of them share the socket, read buffer and JSON parser in link_, the position in
 * servers_ and the token, so two calls must not overlap. Call needs a successful Connect first;
 * opening and closing a session do not.
 */
#include "module/server/net_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <simdjson.h>

#include "module/host/login.h"
#include "module/server/server_result.h"
#include "platform/data/json_codec.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// Answers larger than this are refused as broken rather than filling the memory.
constexpr std::uint64_t AnswerLimit = 512ull * 1024 * 1024;

// The reason of a network failure as the operator reads it.
std::string MotivoDeRede(const beast::error_code& ec) {
    namespace error = boost::asio::error;
    if (ec == beast::error::timeout)
        return "sem resposta no tempo esperado";
    if (ec == error::connection_refused)
        return "conexão recusada (o servidor não está no ar nesse endereço e porta)";
    if (ec == error::host_not_found || ec == error::host_not_found_try_again)
        return "computador desconhecido";
    if (ec == error::network_unreachable || ec == error::host_unreachable)
        return "rede inacessível";
    if (ec == error::connection_reset || ec == error::eof || ec == error::broken_pipe ||
        ec == error::connection_aborted)
        return "a conexão foi fechada pelo servidor";
    if (ec == http::error::partial_message)
        return "resposta incompleta";
    return "erro de rede " + std::to_string(ec.value()) + " (" + ec.message() + ")";
}

// Shortens a server's answer for an error text to at most 60 bytes: 57 of the text and three dots.
std::string Excerpt(std::string_view text) {
    if (text.size() > 60) {
        std::size_t cut = 57;
        // Steps back over UTF-8 continuation bytes (10xxxxxx). If byte 57 is the second byte of
        // "ã", the cut moves to 56 and the whole letter is left out.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        return std::string(text.substr(0, cut)) + "...";
    }
    return std::string(text);
}

// A request id: 128 random bits as 32 hex digits, new for each call (and kept when the call is
// sent again), so that two calls never share one, whichever client or session made them.
std::string NewRequestId() {
    std::random_device random;
    std::string id;
    id.reserve(32);
    // Four words of 32 bits give eight digits each, lowest digit first: 0x1A becomes "a1000000".
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = random();
        for (int i = 0; i < 8; ++i, bits >>= 4)
            id += "0123456789abcdef"[bits & 0xF];
    }
    return id;
}

// The server did not answer the request (nobody there, no answer in time, the connection
// dropped before the answer was whole): the request may go to another server.
class ENoAnswer : public ENetError {
    using ENetError::ENetError;
};

// The errors that mean the other side hung up. A timeout is not among them, since ExchangeHere
// sends a request again on the same server only after a hang-up.
bool ClosedByPeer(const beast::error_code& ec) {
    return ec == http::error::end_of_stream || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
           ec == asio::error::connection_aborted;
}
} // namespace

// The state of one socket. The io_context has no thread of its own: it works only inside Run,
// which makes each asynchronous operation look like a blocking call.
struct TNetConnection::Link {
    asio::io_context ioc;
    beast::tcp_stream stream{ioc};
    beast::flat_buffer buffer;
    // Reused for every answer. Elements and string views taken from it point into its memory and
    // end with the next parse, so texts that must last are copied into std::string.
    simdjson::dom::parser json;
    bool open = false;
    int answered = 0; // answers read on the open socket

    // Runs one asynchronous operation to its end; the stream's deadline bounds it.
    template <class Start> beast::error_code Run(std::chrono::milliseconds timeout, Start start) {
        // Stands until the handler stores the real outcome.
        beast::error_code result = asio::error::would_block;
        stream.expires_after(timeout);
        // The extra parameters swallow what differs between operations, such as a byte count or
        // the connected endpoint.
        start([&result](beast::error_code ec, auto&&...) { result = ec; });
        // run() leaves the context stopped once its work is done; without restart the next run()
        // would return at once and the operation would never proceed.
        ioc.restart();
        ioc.run();
        return result;
    }

    // May be called on a socket that is already closed, hence the ignored errors. The buffer is
    // emptied as well, or leftover bytes of an old answer would be read as the start of the next
    // one.
    void Close() {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.socket().close(ignored);
        buffer.consume(buffer.size());
        open = false;
        answered = 0;
    }

    // An idle keep-alive socket that the server closed (or wrote to unasked) is unusable.
    bool Stale() {
        // With a wait of 0 this only looks. Between calls nothing should arrive, so a readable
        // socket means an end of stream, an error or bytes nobody asked for.
        pollfd p{stream.socket().native_handle(), POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
};

TNetConnection::TNetConnection(TComponent* owner, std::string name)
    : TComponent(owner, std::move(name)), link_(std::make_unique<Link>()) {
    // Beast reads what the buffer has room for, at least 512 bytes: with room for a packet
    // of a few hundred rows an answer comes in a few reads instead of hundreds.
    link_->buffer.reserve(256 * 1024);
}

// Defined here, where Link is a complete type, because unique_ptr needs that to delete it.
TNetConnection::~TNetConnection() = default;

void TNetConnection::SetHost(std::string host) {
    for (const char* scheme : {"http://", "HTTP://"})
        if (host.rfind(scheme, 0) == 0)
            host.erase(0, 7);
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    host_ = std::move(host);
}

std::string TNetConnection::Where() const {
    // The list counts only while it was made from the present host and port; after a change the
    // raw settings are shown until Servers() has run again.
    if (!servers_.empty() && serversOf_ == host_ + '\n' + std::to_string(port_))
        return servers_[current_].Text();
    return host_ + ":" + std::to_string(port_);
}

const std::vector<TServerAddress>& TNetConnection::Servers() {
    // Host and port together are the key of the parsed list, with a line break to keep them apart.
    const std::string of = host_ + '\n' + std::to_string(port_);
    if (servers_.empty() || of != serversOf_) {
        // Cleared before parsing, so that if ParseServerList throws, the list stays empty and the
        // next call parses again.
        servers_.clear();
        servers_ = ParseServerList(host_, port_);
        serversOf_ = of;
        current_ = 0;
        // The socket still leads to a server of the former list.
        link_->Close();
    }
    return servers_;
}

// Needs a list that is not empty. The position wraps, so with three servers 2 is followed by 0,
// and a full round of failures ends where it began.
void TNetConnection::UseNext() {
    link_->Close();
    current_ = (current_ + 1) % servers_.size();
}

void TNetConnection::SetConnected(bool connected) {
    if (connected)
        Connect();
    else
        Disconnect();
}

// The token stays, so a later Connect goes on with the same session.
void TNetConnection::Disconnect() {
    link_->Close();
    connected_ = false;
}

void TNetConnection::Connect() {
    // Runs before the host and port are read, so the handler can still change them.
    if (OnBeforeConnect)
        OnBeforeConnect(*this);
    // Drops the former connection first; if no server passes the check, connected_ stays false.
    Disconnect();
    // The host opened the session at login; a connection given no token of its own uses it.
    if (token_.empty())
        token_ = SessionToken();
    const std::size_t count = Servers().size();
    std::vector<std::string> failures;
    for (std::size_t tried = 0; tried < count; ++tried) {
        std::string why;
        try {
            // ExchangeHere and not Exchange, because a server that answers but reports trouble
            // must also lead on to the next one.
            const Answer answer = ExchangeHere("GET", "/health", "");
            simdjson::dom::element doc;
            std::string_view status, message;
            // The simdjson getters return an error code, where zero is success; the negation here
            // and in the conditions below therefore reads as "it worked".
            const bool json = !link_->json.parse(answer.body).get(doc);
            if (answer.status == 200 && json && !doc["status"].get_string().get(status) &&
                status == "ok") {
                connected_ = true;
                return;
            }
            // An application server that cannot serve now (its database does not answer).
            if (json && !doc["error"]["message"].get_string().get(message))
                why = "O servidor de aplicação em " + Where() + " não pode atender agora (HTTP " +
                      std::to_string(answer.status) + "): " + std::string(message);
            else
                why = "O programa em " + Where() +
                      " não é um servidor de aplicação: a verificação respondeu HTTP " +
                      std::to_string(answer.status) + " " + Excerpt(answer.body);
        } catch (const ENoAnswer& e) {
            // Catches ENoAnswer alone: the plain ENetError for a reply that is not HTTP ends the
            // walk and goes to the caller.
            why = e.what();
        }
        failures.push_back(why);
        UseNext();
    }
    if (count == 1)
        throw ENetError(failures.front());
    std::string all = "Nenhum dos servidores de aplicação (" + host_ + ") atendeu:";
    for (const std::string& why : failures)
        all += " " + why;
    throw ENetError(all);
}

// Sends the same request to each server in turn until one answers, whatever the HTTP status. The
// server that answered stays current, so later calls begin there.
TNetConnection::Answer TNetConnection::Exchange(const std::string& verb, const std::string& target,
                                                const std::string& body) {
    const std::size_t count = Servers().size();
    std::vector<std::string> failures;
    for (std::size_t tried = 0; tried < count; ++tried) {
        try {
            return ExchangeHere(verb, target, body);
        } catch (const ENoAnswer& e) {
            // With a single server its own error goes on unchanged, without the heading for
            // several.
            if (count == 1)
                throw;
            failures.push_back(e.what());
            UseNext();
        }
    }
    std::string all = "Nenhum dos servidores de aplicação (" + host_ + ") respondeu:";
    for (const std::string& why : failures)
        all += " " + why;
    throw ENetError(all);
}

TNetConnection::Answer TNetConnection::ExchangeHere(const std::string& verb,
                                                    const std::string& target,
                                                    const std::string& body) {
    Link& link = *link_;
    // Relies on Servers() having run in the caller, which fills the list and keeps current_ inside
    // it.
    const TServerAddress& server = servers_[current_];
    // At most two passes: both continue statements ask for attempt 0, so a second failure is
    // raised.
    for (int attempt = 0;; ++attempt) {
        if (link.open && link.Stale())
            link.Close();
        if (!link.open) {
            beast::error_code ec;
            tcp::resolver resolver(link.ioc);
            auto endpoints = resolver.resolve(server.host, std::to_string(server.port), ec);
            if (ec)
                throw ENoAnswer("Não foi possível conectar ao servidor de aplicação em " + Where() +
                                ": o nome do computador não foi encontrado (" + MotivoDeRede(ec) +
                                ").");
            // The shorter limit wins: with 30 s for an answer and 5 s for connecting, a dead
            // address is given up after 5 s.
            ec = link.Run(std::min(timeout_, connectTimeout_), [&](auto handler) {
                link.stream.async_connect(endpoints, std::move(handler));
            });
            if (ec) {
                link.Close();
                throw ENoAnswer("Não foi possível conectar ao servidor de aplicação em " + Where() +
                                ": " + MotivoDeRede(ec) + ".");
            }
            // Sends small requests at once instead of letting the system gather them into larger
            // packets.
            link.stream.socket().set_option(tcp::no_delay(true));
            link.open = true;
        }
        // True once this socket has delivered an answer. A failure on a new socket cannot come
        // from an idle connection that ran out, so it is not tried again here.
        const bool reused = link.answered > 0;

        // Any verb other than GET and DELETE goes out as POST, and only a POST carries the body.
        const http::verb method = verb == "GET"      ? http::verb::get
                                  : verb == "DELETE" ? http::verb::delete_
                                                     : http::verb::post;
        http::request<http::string_body> request{method, target, 11};
        request.set(http::field::host, Where());
        request.keep_alive(true);
        if (!token_.empty())
            request.set(http::field::authorization, "Bearer " + token_);
        if (method == http::verb::post) {
            request.set(http::field::content_type, "application/json");
            request.body() = body;
        }
        // Sets Content-Length from the body, so it has to come after the body is assigned.
        request.prepare_payload();
        beast::error_code ec = link.Run(timeout_, [&](auto handler) {
            http::async_write(link.stream, request, std::move(handler));
        });
        // Overwrites this copy of the body, which holds the password when a session is opened. It
        // stands before the error check so that it also happens when sending failed.
        std::fill(request.body().begin(), request.body().end(), '\0');
        if (ec) {
            link.Close();
            if (reused && attempt == 0 && ClosedByPeer(ec))
                continue;
            throw ENoAnswer("Não foi possível enviar ao servidor de aplicação em " + Where() +
                            ": " + MotivoDeRede(ec) + ".");
        }

        http::response_parser<http::string_body> parser;
        // Beast's own limit for an answer is far lower and would refuse large packets.
        parser.body_limit(AnswerLimit);
        ec = link.Run(timeout_, [&](auto handler) {
            http::async_read(link.stream, link.buffer, parser, std::move(handler));
        });
        if (ec) {
            // Tells a connection that ended before any byte of the answer from one that broke in
            // the middle; the second is not sent again here.
            const bool nothing = !parser.got_some();
            link.Close();
            // The server closed the idle connection just as the call went out: it never read
            // the call, so sending it again on a new connection is safe.
            if (reused && attempt == 0 && nothing && ClosedByPeer(ec))
                continue;
            if (ec == beast::error::timeout)
                throw ENoAnswer("O servidor de aplicação em " + Where() + " não respondeu em " +
                                std::to_string(timeout_.count()) + " ms.");
            // bad_version serves only to name the category of HTTP parsing errors. Such a reply
            // raises ENetError and not ENoAnswer, so Exchange does not go on to another server.
            if (!ClosedByPeer(ec) && ec != http::error::partial_message &&
                ec.category() == http::make_error_code(http::error::bad_version).category())
                throw ENetError("O servidor de aplicação em " + Where() +
                                " enviou uma resposta que não é HTTP (" + MotivoDeRede(ec) + ").");
            throw ENoAnswer("A conexão com o servidor de aplicação em " + Where() +
                            " caiu antes de a resposta terminar: " + MotivoDeRede(ec) + ".");
        }
        // Counted before the keep-alive check, because Close sets the count back to 0.
        ++link.answered;
        http::response<http::string_body> response = parser.release();
        if (!response.keep_alive())
            link.Close();
        return Answer{static_cast<int>(response.result_int()), std::move(response.body())};
    }
}

void TNetConnection::OpenSession(const std::string& operatorCode, const std::string& password,
                                 const std::string& branch) {
    JsonWriter w;
    w.BeginObject();
    w.Key("operator");
    w.String(operatorCode);
    w.Key("password");
    w.String(password);
    w.Key("branch");
    w.String(branch);
    w.EndObject();
    std::string body = w.Take();
    Answer answer;
    // The body holds the password in clear text, so it is overwritten both when the exchange
    // throws and when it returns.
    try {
        answer = Exchange("POST", "/session", body);
    } catch (...) {
        std::fill(body.begin(), body.end(), '\0');
        throw;
    }
    std::fill(body.begin(), body.end(), '\0');

    simdjson::dom::element doc;
    if (link_->json.parse(answer.body).get(doc) || !doc.is_object())
        throw ENetError(
            "O servidor de aplicação em " + Where() +
            " respondeu à abertura da sessão com algo que não é JSON: " + Excerpt(answer.body));
    std::string_view text;
    // Looked at before the status, so a refusal reaches the operator in the server's own words.
    if (!doc["error"]["message"].get_string().get(text))
        throw EServerError(std::string(text), answer.status);
    // text now receives the token; an empty one is refused, since an empty token_ means that there
    // is no session.
    if (answer.status != 200 || doc["token"].get_string().get(text) || text.empty())
        throw ENetError("O servidor de aplicação em " + Where() +
                        " respondeu à abertura da sessão sem a chave da sessão (HTTP " +
                        std::to_string(answer.status) + ").");
    token_ = std::string(text);
}

void TNetConnection::CloseSession() {
    if (token_.empty())
        return;
    const Answer answer = Exchange("DELETE", "/session", "");
    // Dropped after any answer, even an error. If Exchange throws, the token is kept and the
    // session can be closed again later.
    token_.clear();
    // 401 means that the server no longer accepts this token, so nothing is left to close.
    if (answer.status == 200 || answer.status == 401)
        return;
    simdjson::dom::element doc;
    std::string_view text;
    if (!link_->json.parse(answer.body).get(doc) && !doc["error"]["message"].get_string().get(text))
        throw EServerError(std::string(text), answer.status);
    throw ENetError("O servidor de aplicação em " + Where() +
                    " respondeu ao fim da sessão fora do protocolo (HTTP " +
                    std::to_string(answer.status) + ").");
}

// Sends one method with its arguments and checks the answer from the outside in: JSON, object,
// error, status, result, returned values. The arguments' variables change only when every check
// has passed.
Variant TNetConnection::Call(const std::string& method, const std::vector<TCallArg>& args) {
    if (!connected_)
        throw ENetError("Sem conexão com o servidor de aplicação (" + Where() +
                        "): conecte antes de chamar " + method + ".");
    JsonWriter w;
    w.BeginObject();
    w.Key("method");
    w.String(method);
    w.Key("params");
    w.BeginArray();
    for (const TCallArg& arg : args)
        WriteVariant(w, arg.Value());
    w.EndArray();
    // Sent again unchanged when the connection breaks before the answer: a write the server
    // already ran is then answered with its stored answer instead of running twice.
    w.Key("id");
    w.String(NewRequestId());
    w.EndObject();
    const Answer answer = Exchange("POST", "/rpc/" + objectName_, w.Str());

    // Makes the error for an answer that breaks the protocol; the call sites throw it.
    auto broken = [&](const std::string& why) -> ENetError {
        return ENetError("O servidor de aplicação em " + Where() + " respondeu a " + method +
                         " fora do protocolo (" + why + ").");
    };
    simdjson::dom::element doc;
    if (link_->json.parse(answer.body).get(doc))
        throw broken("HTTP " + std::to_string(answer.status) +
                     ", não é JSON: " + Excerpt(answer.body));
    simdjson::dom::object object;
    if (doc.get_object().get(object))
        throw broken("não é um objeto JSON: " + Excerpt(answer.body));

    simdjson::dom::element error;
    // An error member decides before the status and the result are looked at.
    if (!object["error"].get(error)) {
        std::string_view text;
        if (error["message"].get_string().get(text))
            throw broken("um erro sem mensagem: " + Excerpt(answer.body));
        // Without raiseServerErrors_, an error sent with status 200 becomes the return value and
        // the arguments keep their values. With another status it is raised all the same.
        if (answer.status == 200 && !raiseServerErrors_)
            return ServerErrorValue(std::string(text));
        throw EServerError(std::string(text), answer.status);
    }
    if (answer.status != 200)
        throw broken("HTTP " + std::to_string(answer.status) + " sem mensagem de erro");

    simdjson::dom::element result;
    simdjson::dom::array refs;
    if (object["result"].get(result))
        throw broken("sem resultado");
    if (object["refs"].get_array().get(refs))
        throw broken("sem os valores de retorno");
    // Values come back by position, one for each argument, including those passed without a
    // variable: three arguments need three entries.
    if (refs.size() != args.size())
        throw broken(std::to_string(refs.size()) + " valores de retorno para " +
                     std::to_string(args.size()) + " argumentos");
    Variant value;
    std::vector<Variant> finals;
    // Every conversion happens in here, so a value that cannot be read becomes a protocol error
    // before a variable is assigned.
    try {
        value = VariantFromJson(result);
        finals.reserve(args.size());
        for (simdjson::dom::element ref : refs)
            finals.push_back(VariantFromJson(ref));
    } catch (const EPacketError& e) {
        throw broken(e.what());
    }
    // Copied back only once the whole answer was read: a broken answer changes nothing.
    for (std::size_t i = 0; i < args.size(); ++i)
        if (Variant* variable = args[i].Variable())
            *variable = std::move(finals[i]);
    return value;
}
