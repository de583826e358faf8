#pragma once
// A closed-loop HTTP/1.1 load driver on Boost.Beast: N keep-alive connections, each sending one
// prepared request, waiting for the whole answer, and sending again, for a fixed time. Every
// answer is checked (status 200 and the expected body size) so that errors cannot pass for
// speed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace load {

using Clock = std::chrono::steady_clock;

struct Target {
    std::string host = "127.0.0.1";
    unsigned short port = 0;
    std::string request;          // the raw bytes of one request
    std::size_t expectedBody = 0; // body size every answer must have
};

struct Result {
    double seconds = 0;
    std::size_t calls = 0;
    std::size_t errors = 0;
    std::vector<double> latencyUs; // one per call in the measured window

    double CallsPerSecond() const { return seconds > 0 ? calls / seconds : 0; }
    double Percentile(double p) const {
        if (latencyUs.empty())
            return 0;
        std::vector<double> v = latencyUs;
        const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()));
        std::nth_element(v.begin(), v.begin() + k, v.end());
        return v[k];
    }
    double MedianUs() const { return Percentile(0.5); }
};

namespace detail {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct Window {
    Clock::time_point measureFrom, stopAt;
};

class Connection {
public:
    Connection(asio::io_context& ioc, const Target& target, const Window& window)
        : socket_(ioc), target_(target), window_(window) {
        // Beast reads as much as the buffer has room for, and no less than 512 bytes: an
        // empty buffer would read a large answer 512 bytes per system call.
        buffer_.reserve(256 * 1024);
    }

    void Open() {
        tcp::resolver resolver(socket_.get_executor());
        asio::connect(socket_, resolver.resolve(target_.host, std::to_string(target_.port)));
        socket_.set_option(tcp::no_delay(true));
    }
    void Start() { Send(); }

    std::size_t calls = 0, errors = 0;
    std::vector<double> latencyUs;

private:
    void Send() {
        sent_ = Clock::now();
        if (sent_ >= window_.stopAt)
            return;
        asio::async_write(socket_, asio::buffer(target_.request),
                          [this](beast::error_code ec, std::size_t) {
                              if (ec)
                                  return Fail();
                              Read();
                          });
    }
    void Read() {
        parser_.emplace();
        parser_->body_limit(1ull << 30);
        http::async_read(socket_, buffer_, *parser_, [this](beast::error_code ec, std::size_t) {
            if (ec)
                return Fail();
            const auto done = Clock::now();
            const auto& res = parser_->get();
            const bool ok = res.result_int() == 200 && res.body().size() == target_.expectedBody;
            if (sent_ >= window_.measureFrom && done <= window_.stopAt) {
                if (ok) {
                    ++calls;
                    latencyUs.push_back(
                        std::chrono::duration<double, std::micro>(done - sent_).count());
                } else {
                    ++errors;
                }
            }
            if (!ok && errors > 100)
                return;
            Send();
        });
    }
    void Fail() { ++errors; }

    tcp::socket socket_;
    const Target& target_;
    const Window& window_;
    beast::flat_buffer buffer_;
    std::optional<http::response_parser<http::string_body>> parser_;
    Clock::time_point sent_;
};
} // namespace detail

// `connections` keep-alive connections spread over `threads` event loops; `warmup` seconds
// are run and not counted, then `seconds` are measured.
inline Result Run(const Target& target, int connections, int threads, double warmup,
                  double seconds) {
    using namespace detail;
    threads = std::max(1, std::min(threads, connections));
    std::vector<std::unique_ptr<asio::io_context>> loops;
    for (int i = 0; i < threads; ++i)
        loops.push_back(std::make_unique<asio::io_context>(1));
    Window window;
    std::vector<std::unique_ptr<Connection>> conns;
    for (int i = 0; i < connections; ++i) {
        conns.push_back(std::make_unique<Connection>(*loops[i % threads], target, window));
        conns.back()->Open();
    }
    const auto start = Clock::now();
    window.measureFrom =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(warmup));
    window.stopAt = window.measureFrom + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    for (auto& c : conns)
        c->Start();
    std::vector<std::thread> workers;
    for (auto& loop : loops)
        workers.emplace_back([&loop] { loop->run(); });
    for (auto& w : workers)
        w.join();

    Result result;
    result.seconds = seconds;
    for (auto& c : conns) {
        result.calls += c->calls;
        result.errors += c->errors;
        result.latencyUs.insert(result.latencyUs.end(), c->latencyUs.begin(), c->latencyUs.end());
    }
    return result;
}

} // namespace load
