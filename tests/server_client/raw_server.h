#pragma once
// A tiny loopback server that answers each request with bytes a test scripts: a stand-in for a
// misbehaving peer (garbage, a wrong protocol, a connection dropped), which the real
// application server never is.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

class RawServer {
public:
    struct Reply {
        std::string bytes;  // written as they are
        bool close = false; // close the connection after writing them
    };
    // (connection number from 1, request number on that connection from 1, request target)
    using Script = std::function<Reply(int connection, int request, const std::string& target)>;

    explicit RawServer(Script script)
        : script_(std::move(script)),
          acceptor_(ioc_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        stopping_ = true;
        boost::system::error_code ec;
        // Wake the accept with a connection of our own.
        boost::asio::ip::tcp::socket poke(ioc_);
        poke.connect(acceptor_.local_endpoint(), ec);
        thread_.join();
    }
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }
    int Connections() const { return connections_; }
    // The bodies of every request read, in order.
    std::vector<std::string> Bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }

    // A JSON answer of the application server's shape.
    static std::string Http(int status, const std::string& body) {
        return "HTTP/1.1 " + std::to_string(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    static Reply Healthy() { return {Http(200, R"({"status":"ok"})"), false}; }

private:
    void Serve() {
        namespace http = boost::beast::http;
        while (true) {
            boost::asio::ip::tcp::socket socket(ioc_);
            boost::system::error_code ec;
            acceptor_.accept(socket, ec);
            if (stopping_ || ec)
                return;
            const int connection = ++connections_;
            boost::beast::flat_buffer buffer;
            for (int request = 1;; ++request) {
                http::request<http::string_body> req;
                http::read(socket, buffer, req, ec);
                if (ec)
                    break;
                {
                    std::lock_guard lock(mutex_);
                    bodies_.push_back(req.body());
                }
                Reply reply = script_(connection, request, std::string(req.target()));
                boost::asio::write(socket, boost::asio::buffer(reply.bytes), ec);
                if (ec || reply.close)
                    break;
            }
            socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        }
    }

    Script script_;
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
