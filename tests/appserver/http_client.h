#pragma once
// A small synchronous HTTP/1.1 client over Beast for the server's tests: one keep-alive
// connection, reopened when the server closed it.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <simdjson.h>

#include <string>
#include <vector>

#include "platform/data/json_codec.h"
#include "platform/data/variant.h"

namespace testing_appserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct Reply {
    unsigned status = 0;
    std::string body;
    bool closed = false; // the server said Connection: close
};

// The parts of an /rpc answer.
struct RpcAnswer {
    unsigned status = 0;
    bool ok = false; // 200 with a result
    Variant result;
    std::vector<Variant> refs;
    std::string error; // error.message, when there is one
};

// Gives a non-empty marker for a body that is not JSON and "" for JSON without a text at
// error.message, so an empty result means that no error was reported.
inline std::string ErrorMessage(const std::string& body) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(body).get(root))
        return "<not JSON: " + body + ">";
    std::string_view message;
    // A failed lookup is passed along the chain, so a missing "error", a missing "message" and a
    // message that is not a string all end here.
    if (root["error"]["message"].get(message))
        return {};
    // The view points into the parser's memory, which goes with this function, hence the copy.
    return std::string(message);
}

class TestClient {
public:
    explicit TestClient(unsigned short port) : port_(port), stream_(ioc_) {}

    Reply Send(http::verb verb, const std::string& target, const std::string& body,
               const std::string& token = {}) {
        http::request<http::string_body> req{verb, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        if (!token.empty())
            req.set(http::field::authorization, "Bearer " + token);
        req.keep_alive(true);
        req.body() = body;
        // Derives Content-Length from the body, so it must come after the body is set.
        req.prepare_payload();
        EnsureOpen();
        http::write(stream_, req);
        return ReadReply();
    }

    // Writes bytes as they are and reads one answer (for requests that are not HTTP).
    Reply SendRaw(const std::string& bytes) {
        EnsureOpen();
        asio::write(stream_.socket(), asio::buffer(bytes));
        return ReadReply();
    }

    Reply Post(const std::string& target, const std::string& body, const std::string& token = {}) {
        return Send(http::verb::post, target, body, token);
    }

    // POST /session; the token, or "" when refused (the reply is in `last`).
    std::string Login(const std::string& op, const std::string& password,
                      const std::string& branch) {
        // The values are written as JSON strings, so a test can log in with quotes or line breaks
        // in them and still send valid JSON.
        std::string body = "{\"operator\":" + WriteVariant(Variant(op)) +
                           ",\"password\":" + WriteVariant(Variant(password)) +
                           ",\"branch\":" + WriteVariant(Variant(branch)) + "}";
        // Only Login sets `last`; replies to Send, Post and Rpc are just returned.
        last = Post("/session", body);
        if (last.status != 200)
            return {};
        simdjson::dom::parser parser;
        std::string_view token;
        if (parser.parse(last.body)["token"].get(token))
            return {};
        return std::string(token);
    }

    // A call's body; a write needs a request id (`id`), a read may go without.
    static std::string Envelope(const std::string& method, const std::vector<Variant>& params,
                                const std::string& id = "") {
        std::string body = "{\"method\":" + WriteVariant(Variant(method)) + ",\"params\":[";
        for (std::size_t i = 0; i < params.size(); ++i) {
            body += (i ? "," : "") + WriteVariant(params[i]);
        }
        body += "]";
        if (!id.empty())
            body += ",\"id\":" + WriteVariant(Variant(id));
        return body + "}";
    }

    RpcAnswer Rpc(const std::string& token, const std::string& method,
                  const std::vector<Variant>& params, const std::string& id = "") {
        return ParseRpc(
            Post("/rpc/Ate01500.rdmAlteraPlanoVoo", Envelope(method, params, id), token));
    }

    static RpcAnswer ParseRpc(const Reply& reply) {
        RpcAnswer answer;
        answer.status = reply.status;
        answer.error = ErrorMessage(reply.body);
        // The marker for a body that is not JSON stops here too, so the parse below meets only
        // text that has parsed before.
        if (reply.status != 200 || !answer.error.empty())
            return answer;
        simdjson::dom::parser parser;
        // From here on a missing "result" or "refs" throws instead of leaving `ok` false.
        simdjson::dom::element root = parser.parse(reply.body);
        answer.result = VariantFromJson(root["result"]);
        for (simdjson::dom::element ref : root["refs"].get_array()) {
            answer.refs.push_back(VariantFromJson(ref));
        }
        answer.ok = true;
        return answer;
    }

    Reply last;

private:
    void EnsureOpen() {
        if (open_)
            return;
        asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port_);
        stream_.connect(endpoint);
        // Sends small requests at once instead of holding them back to be merged with later data.
        stream_.socket().set_option(asio::ip::tcp::no_delay(true));
        open_ = true;
    }

    Reply ReadReply() {
        http::response<http::string_body> res;
        beast::error_code ec;
        // A read may take in more bytes than this answer needs; they stay in the member buffer for
        // the next one.
        http::read(stream_, buffer_, res, ec);
        if (ec)
            throw beast::system_error(ec);
        Reply reply{res.result_int(), res.body(), !res.keep_alive()};
        if (reply.closed) {
            beast::error_code ignored;
            stream_.socket().close(ignored);
            // Bytes left over from the closed connection would otherwise be read as the start of
            // the next one's answer.
            buffer_.clear();
            open_ = false;
        }
        return reply;
    }

    unsigned short port_;
    // Must be declared before `stream_`, which is constructed from it and has to be destroyed
    // first.
    asio::io_context ioc_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    bool open_ = false;
};

} // namespace testing_appserver
