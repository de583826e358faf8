// The server under attack, in-process on loopback:
//   - a normal call's latency (median, p99) alone, and during a burst of wrong logins from many
//     client addresses (127.0.x.y, so that the per-address throttle lets each a few attempts
//     and the password checks really run: the case the password threads exist for);
//   - the server's peak memory under the body and nesting attacks, and what one connection
//     keeps after a 14 MiB call.
// The operator's password has the real (interactive) argon2id cost.
//
//   bench_server_hostile [--calls N] [--attackers N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include "appserver/connection_limits.h"
#include "appserver/server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr const char* rpc = "/rpc/Ate01500.rdmAlteraPlanoVoo";

// One keep-alive connection from a chosen loopback address.
class Client {
public:
    // The socket is opened by hand because the source address has to be bound before connecting.
    // Port 0 lets the system choose a free one. Linux accepts any 127.x.y.z as a local address
    // without setting it up, so the server sees `from` as the client's address. A failure throws.
    Client(unsigned short port, const std::string& from = "127.0.0.1") : socket_(ioc_) {
        socket_.open(tcp::v4());
        socket_.bind({asio::ip::make_address(from), 0});
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        // Sends small requests at once; otherwise Nagle's algorithm could add waits to the
        // measured latency.
        socket_.set_option(tcp::no_delay(true));
    }
    // Sends the bytes and reads one answer: its status, 0 when the connection ended.
    unsigned Exchange(const std::string& bytes, std::string* body = nullptr) {
        beast::error_code ec;
        asio::write(socket_, asio::buffer(bytes), ec);
        http::response<http::string_body> res;
        // The result of the write is overwritten here on purpose of the flow: a server may answer
        // and stop reading before a large body is fully sent, and that answer should still be read
        // if it arrived.
        http::read(socket_, buffer_, res, ec);
        if (ec)
            return 0;
        if (body)
            *body = res.body();
        return res.result_int();
    }

private:
    // Declared before socket_, which is built from it and must be destroyed first.
    asio::io_context ioc_;
    tcp::socket socket_;
    // Kept for the whole connection, since a read may take in bytes beyond the current answer.
    beast::flat_buffer buffer_;
};

// Content-Length is taken from the body, so the two agree. HTTP/1.1 keeps the connection open by
// default, which lets one Client send many requests. The body goes in as it is: callers build
// valid JSON themselves, or broken JSON when that is the test.
std::string Request(const std::string& target, const std::string& body,
                    const std::string& token = "") {
    std::string r = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty())
        r += "Authorization: Bearer " + token + "\r\n";
    return r + "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Hex digits need no escaping in JSON or in a file name, and the callers use the result in both.
std::string Random(std::mt19937_64& rng, int n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i)
        s += digits[rng() % 16];
    return s;
}

// Kilobytes of a /proc/self/status line (VmRSS, VmHWM).
long StatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // The colon makes the match exact and the 0 ties it to the start of the line. For "VmRSS:
        // 5120 kB" stol skips the blanks, stops at the unit and gives 5120. A key that is not
        // found gives -1.
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// On Linux, writing 5 here sets the process's peak (VmHWM) back to its present resident size, so a
// later reading covers just what happened since. The temporary stream is flushed and closed at the
// end of the statement.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Latency {
    double medianMs, p99Ms;
};

// Makes the calls one after another on a single connection and times each round trip. `calls` must
// be at least 1, as the figures are picked from the sorted times by index: for 2000 calls the
// median is ms[1000] and the p99 is ms[1980].
Latency Calls(unsigned short port, const std::string& token, int calls) {
    Client client(port);
    const std::string call = Request(rpc, R"({"method":"GetParamComis","params":["0001"]})", token);
    std::vector<double> ms;
    for (int i = 0; i < calls; ++i) {
        auto start = Clock::now();
        // An error answer can be much quicker than a real one, so it ends the run instead of
        // entering the figures.
        if (client.Exchange(call) != 200)
            throw std::runtime_error("a normal call failed");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

} // namespace

int main(int argc, char** argv) {
    int calls = 2000, attackers = 64;
    // Arguments are taken in pairs of name and value. An unknown name is skipped with its value,
    // and a last word without a partner is not looked at.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--calls")
            calls = std::stoi(argv[i + 1]);
        else if (arg == "--attackers")
            attackers = std::stoi(argv[i + 1]);
    }
    appserver::ReturnLargeBlocks(); // as ate-appserver's main does
    namespace fs = std::filesystem;
    std::mt19937_64 rng(std::random_device{}());
    const fs::path dir = fs::temp_directory_path() / ("ate_bench_hostile_" + Random(rng, 8));
    fs::create_directories(dir);
    const std::string db = "sqlite:" + (dir / "ate.db").string();
    const std::string password = Random(rng, 24);
    // The order matters: the tables come first, then the branch that the login names, then the
    // operator, and all of it before the server starts.
    appserver::CreateDatabase(db);
    appserver::ExecSql(db, "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')");
    appserver::AddOperator(db, "ANA", "Ana Lima", password); // interactive cost

    appserver::ServerOptions options;
    options.db = db;
    options.threads = 4;
    options.passwordThreads = 2; // as the figures of bench/README.md were measured
    // The null sink throws the log lines away, so writing them to a terminal or disk does not
    // enter the figures.
    options.logger =
        std::make_shared<spdlog::logger>("bench", std::make_shared<spdlog::sinks::null_sink_mt>());
    appserver::AppServer server(options);
    server.Start();
    // No port is set in the options here, so the one in use is asked for once the server has
    // started.
    const unsigned short port = server.Port();

    std::string answer;
    Client(port).Exchange(Request("/session", R"({"operator":"ANA","password":")" + password +
                                                  R"(","branch":"0001"})"),
                          &answer);
    auto at = answer.find("\"token\":\"");
    if (at == std::string::npos)
        throw std::runtime_error("no session: " + answer);
    // The marker found above is 9 characters long, so the token starts at at + 9; its length is
    // taken to be 64. A change to the token's length or to the spacing of the JSON has to be
    // followed here.
    const std::string token = answer.substr(at + 9, 64);

    // The result is dropped: the first calls would also time work that is done once.
    Calls(port, token, 200); // warm-up
    Latency quiet = Calls(port, token, calls);

    // The burst: each attacker takes the next client address, tries wrong passwords of unknown
    // operators until throttled, and moves on.
    std::atomic<bool> stop{false};
    // Shared by all attackers, so no address is used twice.
    std::atomic<int> nextAddress{0};
    std::mutex countsMutex;
    std::map<unsigned, long> statuses;
    std::vector<std::thread> threads;
    auto burstStart = Clock::now();
    for (int a = 0; a < attackers; ++a) {
        threads.emplace_back([&, a] {
            // Each thread has its own generator, as std::mt19937_64 may not be shared without a
            // lock, and its own seed, so the names differ between threads. Counts also stay in the
            // thread until its end, so the lock is not fought over during the burst.
            std::mt19937_64 local(a + 1);
            std::map<unsigned, long> mine;
            while (!stop) {
                int n = nextAddress++;
                std::string from =
                    "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(2 + n % 250);
                Client attacker(port, from);
                for (int i = 0; i < 12 && !stop; ++i) {
                    unsigned status = attacker.Exchange(
                        Request("/session", R"({"operator":"X)" + Random(local, 6) +
                                                R"(","password":"wrong","branch":"0001"})"));
                    ++mine[status];
                    // 429 means this address is throttled and 0 that its connection ended; either
                    // way further tries from it would not reach the password check, so the next
                    // address is taken.
                    if (status == 429 || status == 0)
                        break;
                }
            }
            std::lock_guard lock(countsMutex);
            for (auto [s, c] : mine)
                statuses[s] += c;
        });
    }
    // Gives the attackers time to get going, so that the calls measured next all fall inside the
    // burst.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Latency burst = Calls(port, token, calls);
    // Set after the measurement, so the attack lasts as long as the calls do. Once the threads are
    // joined, `statuses` can be read without the lock.
    stop = true;
    for (auto& t : threads)
        t.join();
    double burstSeconds = std::chrono::duration<double>(Clock::now() - burstStart).count();

    std::printf("normal call GetParamComis, %d calls, one keep-alive connection\n", calls);
    std::printf("  alone:               median %.3f ms  p99 %.3f ms\n", quiet.medianMs,
                quiet.p99Ms);
    std::printf("  during wrong logins: median %.3f ms  p99 %.3f ms\n", burst.medianMs,
                burst.p99Ms);
    std::printf("  burst: %d attackers, %d addresses, %.1f s:", attackers, nextAddress.load(),
                burstSeconds);
    for (auto [s, c] : statuses)
        std::printf("  %u x%ld", s, c);
    std::printf("  (%.0f answers/s)\n", [&] {
        long all = 0;
        for (auto [s, c] : statuses)
            all += c;
        return all / burstSeconds;
    }());

    // Memory. Each attack's bytes are built before the peak is reset.
    struct Attack {
        const char* what;
        std::string bytes;
    };
    const std::size_t mib = 1024 * 1024;
    // Only opening brackets, so a parser meets ever deeper nesting and never a complete value.
    const std::string nested16(16 * mib - 1, '[');
    std::vector<Attack> attacks;
    attacks.push_back({"login body, 16 MiB of \"[\"", Request("/session", nested16)});
    attacks.push_back({"call body, 16 MiB of \"[\"", Request(rpc, nested16, token)});
    // One chunk with a single byte of data, "a", whose size line carries 64 MiB of extension,
    // followed by the closing chunk of size 0. The body is tiny; the bulk is all in the framing.
    attacks.push_back({"chunk extension of 64 MiB",
                       "POST " + std::string(rpc) +
                           " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1;e=" +
                           std::string(64 * mib, 'x') + "\r\na\r\n0\r\n\r\n"});
    std::printf("server memory (this process; bench's own buffers excluded by the baseline)\n");
    for (const Attack& attack : attacks) {
        // Read just before the peak is reset, so the difference is what this attack added: from
        // 51200 kB to 71680 kB is printed as +20.0 MiB. The client runs in the same process, so
        // what it allocates during the exchange counts too.
        long before = StatusKb("VmRSS");
        ResetPeak();
        unsigned status;
        {
            Client client(port);
            status = client.Exchange(attack.bytes);
        }
        long peak = StatusKb("VmHWM");
        std::printf("  %-28s answer %u, peak +%.1f MiB\n", attack.what, status,
                    (peak - before) / 1024.0);
    }
    // A 14 MiB call, refused at its argument count (parsed, never bound), and one whose 14 MiB
    // text reaches the store as a bound parameter.
    const std::string text14(14 * mib, 'A');
    const std::pair<const char*, std::string> bigCalls[] = {
        {"14 MiB call, refused", R"({"method":"GetParamComis","params":[")" + text14 + R"(",1]})"},
        {"14 MiB call, to the store", R"({"method":"GetParamComis","params":[")" + text14 + "\"]}"},
    };
    for (const auto& [what, body] : bigCalls) {
        const std::string big = Request(rpc, body, token);
        // Held by pointer so that the connection can be closed between two readings: memory kept
        // while it is open and memory left after it closed are separate figures.
        auto client = std::make_unique<Client>(port);
        long before = StatusKb("VmRSS");
        ResetPeak();
        unsigned status = client->Exchange(big);
        // The answer can arrive before the server has finished releasing what the call used, so
        // the reading waits a little. The pause after closing serves the same purpose.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        long peak = StatusKb("VmHWM");
        long after = StatusKb("VmRSS");
        client.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        long closed = StatusKb("VmRSS");
        std::printf("  %-28s answer %u, peak +%.1f MiB, kept while its connection is open "
                    "+%.1f MiB, after it closed +%.1f MiB\n",
                    what, status, (peak - before) / 1024.0, (after - before) / 1024.0,
                    (closed - before) / 1024.0);
    }
    // The server has to stop before the folder is deleted, because its database lies there.
    server.Stop();
    fs::remove_all(dir);
    return 0;
}
