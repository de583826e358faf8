#pragma once
// One connection that sends bytes exactly as given, for requests no well-behaved client
// sends. Every read waits at most ten seconds, so that a server that hangs fails the test
// instead of blocking it.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <poll.h>

#include <cstring>

#include <string>

namespace testing_appserver {

class RawConnection {
public:
    explicit RawConnection(unsigned short port) : socket_(ioc_) {
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    }

    // Writes the bytes; false when the server has closed (or reset) the connection meanwhile.
    bool Send(const std::string& bytes) {
        boost::system::error_code ec;
        boost::asio::write(socket_, boost::asio::buffer(bytes), ec);
        return !ec;
    }

    // The next answer's status and body; status 0 when the connection ended first.
    std::pair<unsigned, std::string> Answer() {
        namespace http = boost::beast::http;
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        for (;;) {
            boost::system::error_code ec;
            if (pending_.size() > 0) {
                std::size_t used = parser.put(pending_.data(), ec);
                pending_.consume(used);
                if (parser.is_done())
                    return {parser.get().result_int(), parser.get().body()};
                if (ec && ec != http::error::need_more)
                    return {0, {}};
                if (used > 0 && pending_.size() > 0)
                    continue;
            }
            char scratch[16384];
            std::size_t n = ReadSome(scratch, sizeof scratch, ec);
            if (ec == boost::asio::error::eof) {
                parser.put_eof(ec);
                if (!ec && parser.is_done())
                    return {parser.get().result_int(), parser.get().body()};
                return {0, {}};
            }
            if (ec)
                return {0, {}};
            auto space = pending_.prepare(n);
            std::memcpy(space.data(), scratch, n);
            pending_.commit(n);
        }
    }

    // True when the server closes the connection (end of stream or reset) before ten seconds
    // pass; bytes it sends before that are skipped.
    bool ClosedByServer() {
        char scratch[4096];
        for (;;) {
            boost::system::error_code ec;
            ReadSome(scratch, sizeof scratch, ec);
            if (ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset)
                return true;
            if (ec)
                return false; // the timeout
        }
    }

    boost::asio::ip::tcp::socket& Socket() { return socket_; }

private:
    // Waits at most ten seconds for bytes (else timed_out).
    std::size_t ReadSome(char* into, std::size_t size, boost::system::error_code& ec) {
        pollfd p{socket_.native_handle(), POLLIN, 0};
        if (poll(&p, 1, 10'000) <= 0) {
            ec = boost::asio::error::timed_out;
            return 0;
        }
        return socket_.read_some(boost::asio::buffer(into, size), ec);
    }

    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer pending_;
};

inline std::string Http(const std::string& method, const std::string& target,
                        const std::string& body, const std::string& extraHeaders = "") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace testing_appserver
