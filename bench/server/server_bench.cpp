// GetServPlano of a plan with 200 services, over HTTP against an in-process ate-appserver, beside
// the two floors it stands on, measured in the same run:
//   - the bare SOCI query of the same 200 rows (and the query turned into a packet and written
//     as JSON, one thread and all cores);
//   - nginx serving a static file of the very bytes the server answers (the transport's floor).
// Each load is a closed loop of keep-alive connections (1 and 64); each answer is checked.
//
//   bench_server [--rounds N] [--seconds S] [--warmup S] [--driver-threads N] [--wrk on|off]
//                [--server-threads N] [--only server1|server64]
// --server-threads and --only are for finding out where the time goes (with perf, taskset).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include <soci/soci.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include "appserver/log_sink.h"
#include "appserver/methods.h"
#include "appserver/server.h"
#include "appserver/store.h"
#include "bench/server/load_driver.h"
#include "bench/server/nginx_floor.h"
#include "bench/server/plan_fixture.h"
#include "bench/server/timing.h"
#include "contract/packets.h"
#include "module/server/net_connection.h"
#include "platform/data/json_codec.h"

namespace {

using load::Clock;
namespace fs = std::filesystem;

// The defaults hold for flags that are not given. seconds and warmup apply to each load, not to
// the whole run, and driverThreads to the loads of 64 connections; a load of one connection runs
// on one thread.
struct Options {
    double seconds = 5;
    double warmup = 1;
    int driverThreads = 4;
    int serverThreads = 0; // 0: one per core, as the server runs by default
    int rounds = 3;
    bool wrk = true;  // also measure with wrk
    std::string only; // "server1" or "server64": that load alone (for a profiler)
};

// Each digit carries 4 random bits, so the 8 digits of the directory name keep runs apart and the
// 24 of the password hold 96 bits.
std::string RandomHex(int n) {
    std::random_device random;
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "0123456789abcdef"[random() % 16];
    return s;
}

// The SELECT of the server's GetServPlano read, timed alone.
using appserver::ServPlanoSql;

using benchplan::Key;
using benchplan::LoadFixture;

// Every row of an executed statement fetched and every value read.
std::size_t FetchAll(soci::statement& st, soci::row& row) {
    // execute(true) also fetches the first row, which is why the loop counts and reads before it
    // calls fetch. bytes is no true size: numbers add 0 or 1 and dates their day. It exists so
    // that the values read are used and the reads cannot be optimized away.
    std::size_t rows = 0, bytes = 0;
    if (st.execute(true)) {
        do {
            ++rows;
            for (std::size_t i = 0; i < row.size(); ++i) {
                // Asking a SOCI row for a plain value throws when the column is NULL, so the
                // indicator is looked at first.
                if (row.get_indicator(i) == soci::i_null)
                    continue;
                // get<T> has to name the type SOCI gave the column, or it throws; hence the choice
                // by data type.
                switch (row.get_properties(i).get_data_type()) {
                case soci::dt_string:
                    bytes += row.get<std::string>(i).size();
                    break;
                case soci::dt_double:
                    bytes += row.get<double>(i) > 0;
                    break;
                case soci::dt_integer:
                    bytes += row.get<int>(i) > 0;
                    break;
                case soci::dt_long_long:
                    bytes += row.get<long long>(i) > 0;
                    break;
                case soci::dt_date:
                    bytes += row.get<std::tm>(i).tm_mday;
                    break;
                default:
                    break;
                }
            }
        } while (st.fetch());
    }
    // 200 is the item count of one day in LoadFixture. Fewer or more rows mean that the key or the
    // data no longer match, and the timing would be of other work.
    if (rows != 200 || bytes == 0)
        throw std::runtime_error("the query did not read 200 rows");
    return rows;
}

// The bound key of the plan.
struct SociKey {
    // SOCI keeps references to the variables given to soci::use, so a SociKey has to outlive the
    // statement bound to it.
    std::string f = "0001", c = "0003", n = "1571", t = "01";
    // std::tm counts years from 1900 and months from 0, so 11 is December. The date has to stay
    // equal to benchplan::PlanDay.
    std::tm d = [] {
        std::tm tm{};
        tm.tm_year = 2026 - 1900;
        tm.tm_mon = 11;
        tm.tm_mday = 18;
        return tm;
    }();
};

// The bare SOCI query as a call makes it: prepared, bound, executed, fetched.
std::size_t SociQuery(soci::session& s) {
    // k and row are declared before the statement, so they are destroyed after it, while it still
    // refers to them. The statement is new on each call, so the time includes preparing;
    // PreparedQuery leaves that out.
    SociKey k;
    soci::row row;
    soci::statement st = (s.prepare << ServPlanoSql, soci::use(k.f), soci::use(k.c), soci::use(k.n),
                          soci::use(k.t), soci::use(k.d), soci::into(row));
    return FetchAll(st, row);
}

using benchtime::ThroughputAllCores;
using benchtime::TimeOneThread;
using benchtime::Timing;

// The bare query with its statement prepared once on its own connection.
struct PreparedQuery {
    // The initializer of statement uses session, key and row. Members are built in the order they
    // are declared, not in the order of this list, so statement has to stay the last member.
    explicit PreparedQuery(const std::string& db)
        : session(appserver::OpenSession(appserver::ParseDb(db))),
          statement((session->prepare << ServPlanoSql, soci::use(key.f), soci::use(key.c),
                     soci::use(key.n), soci::use(key.t), soci::use(key.d), soci::into(row))) {}
    // Executes the same statement again with the key still bound; each run overwrites row.
    void Run() { FetchAll(statement, row); }

    std::unique_ptr<soci::session> session;
    SociKey key;
    soci::row row;
    soci::statement statement;
};

// The server's own store connection (statements kept), as a call reads the rows.
struct StoreQuery {
    explicit StoreQuery(const std::string& db)
        : target(appserver::ParseDb(db)),
          connection(appserver::OpenSession(target), *target.dialect) {}
    // target has to stay above connection, whose initializer opens the session from it and uses
    // its dialect.
    appserver::DbTarget target;
    appserver::Connection connection;
};

using benchfloor::Nginx;
using benchfloor::PortAnswers;

// wrk, the same loads as a second opinion on the driver: the median and calls per second it
// reports. `script` (Lua) turns its GET into the call when given.
struct WrkResult {
    double medianUs = 0, perSecond = 0;
};
// Runs wrk as a child process with its standard output sent to a file, waits for it to end and
// picks the figures out of the text. With 64 connections, 4 threads and 5 seconds the arguments
// are -t 4 -c 64 -d 5s --latency, then the script if there is one, then the URL.
WrkResult RunWrk(const fs::path& dir, const std::string& url, int connections, int threads,
                 double seconds, const std::string& script) {
    const fs::path outFile = dir / "wrk.out";
    // The duration is rounded to whole seconds, so 2.5 becomes "3s". These strings need names of
    // their own because argv holds pointers into them until the child is started.
    std::string conns = std::to_string(connections), thr = std::to_string(threads),
                dur = std::to_string(static_cast<int>(seconds + 0.5)) + "s", out = outFile.string();
    std::vector<const char*> argv = {"/usr/bin/wrk", "-t", thr.c_str(), "-c",
                                     conns.c_str(),  "-d", dur.c_str(), "--latency"};
    if (!script.empty()) {
        argv.push_back("-s");
        argv.push_back(script.c_str());
    }
    argv.push_back(url.c_str());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the child's standard output. All runs share one file, and O_TRUNC keeps the
    // figures of an earlier, longer output from being read again.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than -1, so any value but 0 is a failure. It does
    // not search PATH, hence the full path in argv.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) !=
        0)
        throw std::runtime_error("cannot start /usr/bin/wrk");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(outFile);
    std::string line;
    WrkResult r;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, value;
        words >> first >> value;
        // stod stops at the unit, which then decides the factor: "635.91us" stays 635.91, "1.25ms"
        // becomes 1250 and "1.10s" becomes 1100000. Seconds come last because all three units end
        // in s.
        if (first == "50%") {
            const double number = std::stod(value);
            r.medianUs = value.find("us") != std::string::npos   ? number
                         : value.find("ms") != std::string::npos ? number * 1000
                                                                 : number * 1e6;
        } else if (first == "Requests/sec:") {
            r.perSecond = std::stod(value);
        } else if (first == "Non-2xx") {
            // wrk prints this line when some answers had an error status. Such answers can be
            // quicker than real ones, so the run is given up instead of counted.
            throw std::runtime_error("wrk saw answers that were not 200: " + line);
        }
    }
    // A wrk that stopped early leaves no Requests/sec line, so perSecond is still 0 and the
    // failure surfaces here.
    if (r.perSecond == 0)
        throw std::runtime_error("wrk printed no figures (see " + out + ")");
    return r;
}

// Content-Length counts bytes, as body.size() does, and the empty line ends the headers. There is
// no Connection header, since HTTP/1.1 keeps the connection open by default, which the closed loop
// relies on.
std::string Post(const std::string& target, const std::string& token, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
// The unit changes at 1000: 640 gives "640 µs" and 1234 gives "1.23 ms".
std::string Us(double us) {
    return us >= 1000 ? Fixed(us / 1000, 2) + " ms" : Fixed(us, 0) + " µs";
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    // Arguments are read in pairs, name and value, so a last name without a value is not looked
    // at. rounds is raised to at least 1 because the report takes medians by index and needs one
    // figure under each name.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--seconds")
            opt.seconds = std::stod(argv[i + 1]);
        else if (a == "--warmup")
            opt.warmup = std::stod(argv[i + 1]);
        else if (a == "--driver-threads")
            opt.driverThreads = std::stoi(argv[i + 1]);
        else if (a == "--only")
            opt.only = argv[i + 1];
        else if (a == "--rounds")
            opt.rounds = std::max(1, std::stoi(argv[i + 1]));
        else if (a == "--server-threads")
            opt.serverThreads = std::stoi(argv[i + 1]);
    }
    const int cores = static_cast<int>(std::thread::hardware_concurrency());

    const fs::path dir = fs::temp_directory_path() / ("ate_bench_server_" + RandomHex(8));
    fs::create_directories(dir);
    // Group and others may enter and read, so that a process running as another user can reach the
    // files below, as nginx workers do when nginx is started by root.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const std::string db = "sqlite:" + (dir / "ate.db").string();
    int rc = 0;
    try {
        // The order matters: the tables come first, then the operator, then the plan, whose rows
        // name ANA.
        appserver::CreateDatabase(db);
        const std::string password = RandomHex(24);
        appserver::AddOperator(db, "ANA", "Ana Lima", password, appserver::PasswordCost::Minimal);
        LoadFixture(db);

        appserver::ServerOptions options;
        options.db = db;
        options.threads = opt.serverThreads;
        // One line per call, as in service, into a file rather than the terminal.
        options.logger = std::make_shared<spdlog::logger>(
            "ate-appserver-bench",
            appserver::BufferedLogSink::ToFile((dir / "server.log").string()));
        appserver::AppServer server(options);
        server.Start();

        // The session and the answer, through the module's own client.
        TNetConnection net;
        // The host and port are asked of the server after Start. The token of this session also
        // authorizes the requests of the load driver and of wrk, so net is disconnected after the
        // last of them.
        net.SetHost(server.Host());
        net.SetPort(server.Port());
        net.Connect();
        net.OpenSession("ANA", password, "0001");
        const std::vector<Variant> key = Key();
        // This answer is the reference for the rest of the run: every other way of reading the
        // rows is compared with it before it is timed, so that the figures are about equal work.
        const Variant answer = net.Call("GetServPlano", {key[0], key[1], key[2], key[3], key[4]});
        if (answer.AsPacket().rows.size() != 200)
            throw std::runtime_error("GetServPlano did not answer 200 services");
        if (answer.AsPacket().fields != contract::ServPlano.Defs())
            throw std::runtime_error("GetServPlano did not answer the fields of its contract");

        // Builds by hand the JSON call that the load driver and wrk send: an object with the
        // method and the five key values as an array, in the order of Key.
        JsonWriter body;
        body.BeginObject();
        body.Key("method");
        body.String("GetServPlano");
        body.Key("params");
        body.BeginArray();
        for (const Variant& v : key)
            WriteVariant(body, v);
        body.EndArray();
        body.EndObject();
        load::Target rpc;
        rpc.host = server.Host();
        rpc.port = server.Port();
        rpc.request = Post(std::string("/rpc/") + appserver::ObjectName, net.Token(), body.Str());

        // The exact bytes the server answers, for nginx to serve.
        std::string answerBytes;
        {
            namespace http = boost::beast::http;
            // Sends the prepared request once over a plain socket, which also shows that it works
            // outside the module's client. Beast separates the headers from the body, so
            // answerBytes holds the body alone.
            boost::asio::io_context ioc;
            boost::asio::ip::tcp::socket s(ioc);
            s.connect({boost::asio::ip::make_address(rpc.host), rpc.port});
            boost::asio::write(s, boost::asio::buffer(rpc.request));
            boost::beast::flat_buffer buf;
            http::response<http::string_body> res;
            http::read(s, buf, res);
            answerBytes = res.body();
        }
        // The driver gets a length to expect, so the answer must not change in size during the
        // run.
        rpc.expectedBody = answerBytes.size();
        const DataPacket& packet = answer.AsPacket();

        // "server64" opens 64 connections and any other name opens one. This path returns before
        // nginx, wrk and the in-process timings are set up, and removes the directory itself
        // because the cleanup at the end of main is not reached.
        if (!opt.only.empty()) {
            const int conns = opt.only == "server64" ? 64 : 1;
            const load::Result r =
                load::Run(rpc, conns, conns > 1 ? opt.driverThreads : 1, opt.warmup, opt.seconds);
            std::cout << opt.only << ": median " << Us(r.MedianUs()) << ", "
                      << Fixed(r.CallsPerSecond(), 0) << " calls/s, " << r.errors << " errors\n";
            fs::remove_all(dir);
            return 0;
        }

        // The same rows through SQLite's C API, prepared once: what the store could approach.
        sqlite3* raw = nullptr;
        // substr(7) drops the "sqlite:" in front of the path. The connection is read-only, so the
        // timing cannot alter the rows the server reads.
        if (sqlite3_open_v2(db.substr(7).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open_v2");
        sqlite3_stmt* rawStatement = nullptr;
        if (sqlite3_prepare_v2(raw, ServPlanoSql, -1, &rawStatement, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(raw));
        auto rawPacket = [&] {
            // The reset has to come first: SQLite refuses to bind to a statement that has been
            // stepped and not reset.
            sqlite3_reset(rawStatement);
            // Parameters are numbered from 1 in SQLite. SQLITE_STATIC means that it keeps the
            // pointers without copying, which string literals allow. The last text is PlanDay with
            // its time written out.
            const char* texts[] = {"0001", "0003", "1571", "01", "2026-12-18 00:00:00"};
            for (int i = 0; i < 5; ++i)
                sqlite3_bind_text(rawStatement, i + 1, texts[i], -1, SQLITE_STATIC);
            DataPacket p;
            p.fields = packet.fields;
            while (sqlite3_step(rawStatement) == SQLITE_ROW) {
                PacketRow row;
                row.values.reserve(p.fields.size());
                for (int c = 0; c < static_cast<int>(p.fields.size()); ++c) {
                    // NULL is tested before the value is read, because SQLite would turn it into 0
                    // for a number and into a null pointer for a text.
                    if (sqlite3_column_type(rawStatement, c) == SQLITE_NULL) {
                        row.values.emplace_back();
                        continue;
                    }
                    // The type comes from the fields of the server's answer, not from how SQLite
                    // stored the value, so that the packet can equal the reference.
                    switch (p.fields[c].kind) {
                    case FieldKind::Number:
                        row.values.emplace_back(sqlite3_column_double(rawStatement, c));
                        break;
                    case FieldKind::DateTime:
                        row.values.push_back(Variant::FromDateTime(IsoToDateTime(
                            reinterpret_cast<const char*>(sqlite3_column_text(rawStatement, c)))));
                        break;
                    default:
                        row.values.emplace_back(std::string_view(
                            reinterpret_cast<const char*>(sqlite3_column_text(rawStatement, c)),
                            sqlite3_column_bytes(rawStatement, c)));
                    }
                }
                p.rows.push_back(std::move(row));
            }
            if (p.rows.size() != 200)
                throw std::runtime_error("raw query");
            return p;
        };
        if (rawPacket() != packet)
            throw std::runtime_error("the C API read other values");

        // The three readers have separate sessions: one prepares on each call, one holds a single
        // prepared statement and one goes through the store's own code.
        auto bare = appserver::OpenSession(appserver::ParseDb(db));
        PreparedQuery prepared(db);
        StoreQuery store(db);
        std::string scratch;
        // The reader is a parameter so that the all-core timing can give each worker its own
        // StoreQuery; key and the fields are shared but merely read.
        auto storePacket = [&](StoreQuery& q) {
            DataPacket p = q.connection.Query(ServPlanoSql, key, packet.fields);
            if (p.rows.size() != 200)
                throw std::runtime_error("the store read other rows");
            return p;
        };
        if (storePacket(store) != packet)
            throw std::runtime_error("the store read other values than the server answered");
        // The store's SOCI path, which PostgreSQL uses (SQLite reads through its C API).
        auto storeSociPacket = [&](StoreQuery& q) {
            DataPacket p = q.connection.SociQuery(ServPlanoSql, key, packet.fields);
            if (p.rows.size() != 200)
                throw std::runtime_error("the store read other rows");
            return p;
        };
        if (storeSociPacket(store) != packet)
            throw std::runtime_error("the store's SOCI path read other values");
        // The rows straight into JSON, as the server answers the read (no packet built).
        auto storeJson = [&](StoreQuery& q, std::string& out) {
            // The caller's string is emptied and used again, so each call starts from no text.
            out.clear();
            JsonWriter w(out);
            if (q.connection.QueryJson(ServPlanoSql, key, packet.fields, w) != 200)
                throw std::runtime_error("the store wrote other rows");
        };
        storeJson(store, scratch);
        // Compares the text itself: the rows written directly have to give the very JSON that the
        // packet gives.
        if (scratch != WriteVariant(Variant(packet)))
            throw std::runtime_error("the store's JSON is not the packet's");
        // Starts nginx with the body taken from the server, so both loads carry the same payload
        // and the difference lies in the work behind it.
        Nginx nginx(dir / "nginx", answerBytes, cores);
        load::Target file;
        file.port = nginx.Port();
        file.request = "GET /servplano.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        file.expectedBody = answerBytes.size();

        // The call as wrk sends it: its request turned into the POST with the token.
        const std::string wrkScript = (dir / "call.lua").string();
        {
            // The body becomes a Lua string in double quotes, so its own quotes and backslashes
            // need a backslash: {"method" is written as {\"method\".
            std::string quoted;
            for (char c : body.Str()) {
                if (c == '\\' || c == '"')
                    quoted += '\\';
                quoted += c;
            }
            // The stream is local to this block, so the file is flushed and closed before wrk
            // reads it.
            std::ofstream lua(wrkScript);
            lua << "wrk.method = \"POST\"\nwrk.body = \"" << quoted << "\"\n"
                << "wrk.headers[\"Content-Type\"] = \"application/json\"\n"
                << "wrk.headers[\"Authorization\"] = \"Bearer " << net.Token() << "\"\n";
        }
        const std::string rpcUrl =
            "http://" + rpc.host + ":" + std::to_string(rpc.port) + "/rpc/" + appserver::ObjectName;
        const std::string fileUrl =
            "http://127.0.0.1:" + std::to_string(file.port) + "/servplano.json";

        // Every figure of a round, by name; the rounds are interleaved so that a disturbance
        // of the machine (other work) spreads over all of them rather than one.
        std::map<std::string, std::vector<double>> figures;
        // One-thread timings are capped at 2 seconds, the others take the full time. With the
        // defaults a round asks for 11 × 2 s of these, 4 × 5 s on all cores, 4 × 6 s of loads and
        // 4 × 5 s of wrk, 86 s in all.
        const double slice = std::min(2.0, opt.seconds);
        for (int round = 0; round < opt.rounds; ++round) {
            auto put = [&](const std::string& name, double v) { figures[name].push_back(v); };
            // A timing called "soci1" is kept as "soci1.us", its median in microseconds, and
            // "soci1.ps", its runs per second. The report looks figures up by these full names,
            // and at() throws for one that was never put.
            auto time1 = [&](const std::string& name, const std::function<void()>& fn) {
                const Timing t = TimeOneThread(slice, fn);
                put(name + ".us", t.medianUs);
                put(name + ".ps", t.perSecond);
            };
            time1("prepared1", [&] { prepared.Run(); });
            time1("soci1", [&] { SociQuery(*bare); });
            time1("store1", [&] { storePacket(store); });
            time1("storeSoci1", [&] { storeSociPacket(store); });
            time1("writer1", [&] { scratch = WritePacket(packet); });
            time1("json1", [&] { storeJson(store, scratch); });
            time1("qw1", [&] { scratch = WritePacket(storePacket(store)); });
            // Writes the reference packet and not the rows just fetched, so turning rows into a
            // packet is left out of this figure; qw1 includes it.
            time1("bw1", [&] {
                prepared.Run();
                scratch = WritePacket(packet);
            });
            time1("rawp1", [&] { rawPacket(); });
            time1("raw1", [&] { scratch = WritePacket(rawPacket()); });
            // Goes over HTTP to the running server like the load below, but adds the client's
            // parsing of the answer.
            time1("client1", [&] {
                Variant v = net.Call("GetServPlano", {key[0], key[1], key[2], key[3], key[4]});
                if (v.AsPacket().rows.size() != 200)
                    throw std::runtime_error("Call");
            });

            load::Result r = load::Run(rpc, 1, 1, opt.warmup, opt.seconds);
            put("server1.us", r.MedianUs());
            put("server1.ps", r.CallsPerSecond());
            put("errors", r.errors);
            r = load::Run(file, 1, 1, opt.warmup, opt.seconds);
            put("nginx1.us", r.MedianUs());
            put("nginx1.ps", r.CallsPerSecond());
            put("errors", r.errors);

            // The factory opens a connection for each worker it is called for and returns the work
            // to repeat. PreparedQuery cannot be copied, as it owns its session through a
            // unique_ptr; holding it by shared_ptr keeps the returned lambda copyable.
            put("preparedAll.ps", ThroughputAllCores(cores, opt.seconds, [&](int) {
                    auto q = std::make_shared<PreparedQuery>(db);
                    return [q] { q->Run(); };
                }));
            put("bwAll.ps", ThroughputAllCores(cores, opt.seconds, [&](int) {
                    auto q = std::make_shared<PreparedQuery>(db);
                    return [q, &packet] {
                        q->Run();
                        std::string json = WritePacket(packet);
                        // Looks at the result so that the writing cannot be optimized away; 200
                        // rows come to far more than 1000 bytes.
                        if (json.size() < 1000)
                            throw std::runtime_error("WritePacket");
                    };
                }));
            put("qwAll.ps", ThroughputAllCores(cores, opt.seconds, [&](int) {
                    auto q = std::make_shared<StoreQuery>(db);
                    return [q, &storePacket] {
                        std::string json = WritePacket(storePacket(*q));
                        if (json.size() < 1000)
                            throw std::runtime_error("WritePacket");
                    };
                }));
            put("jsonAll.ps", ThroughputAllCores(cores, opt.seconds, [&](int) {
                    auto q = std::make_shared<StoreQuery>(db);
                    // Each worker writes into a string of its own; sharing scratch between threads
                    // would be a data race.
                    auto text = std::make_shared<std::string>();
                    return [q, text, &storeJson] { storeJson(*q, *text); };
                }));
            // The same request as in the first load, now over 64 connections shared among the
            // driver's threads.
            r = load::Run(rpc, 64, opt.driverThreads, opt.warmup, opt.seconds);
            put("server64.us", r.MedianUs());
            put("server64.ps", r.CallsPerSecond());
            put("errors", r.errors);
            r = load::Run(file, 64, opt.driverThreads, opt.warmup, opt.seconds);
            put("nginx64.us", r.MedianUs());
            put("nginx64.ps", r.CallsPerSecond());
            put("errors", r.errors);
            if (opt.wrk) {
                // The server runs need the script, which turns wrk's GET into the authorized POST;
                // the static file takes the plain GET, hence the empty script.
                WrkResult w = RunWrk(dir, rpcUrl, 1, 1, opt.seconds, wrkScript);
                put("wrkServer1.us", w.medianUs);
                put("wrkServer1.ps", w.perSecond);
                w = RunWrk(dir, rpcUrl, 64, opt.driverThreads, opt.seconds, wrkScript);
                put("wrkServer64.us", w.medianUs);
                put("wrkServer64.ps", w.perSecond);
                w = RunWrk(dir, fileUrl, 1, 1, opt.seconds, "");
                put("wrkNginx1.us", w.medianUs);
                put("wrkNginx1.ps", w.perSecond);
                w = RunWrk(dir, fileUrl, 64, opt.driverThreads, opt.seconds, "");
                put("wrkNginx64.us", w.medianUs);
                put("wrkNginx64.ps", w.perSecond);
            }
            std::cerr << "round " << round + 1 << " of " << opt.rounds << " done\n";
        }
        // The statement goes before the connection: sqlite3_close refuses to close while a
        // statement is still open.
        sqlite3_finalize(rawStatement);
        sqlite3_close(raw);

        // Sorts a copy. With 3 rounds it takes the second value, with 4 the higher of the two in
        // the middle.
        auto median = [&](const std::string& name) {
            std::vector<double> v = figures.at(name);
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        // "median (low–high)" over the rounds.
        auto spread = [&](const std::string& name, bool time) {
            // Times of 410, 395 and 402 give "402 µs (395 µs–410 µs)". A single round has no
            // range, so its value stands alone.
            std::vector<double> v = figures.at(name);
            std::sort(v.begin(), v.end());
            auto f = [&](double x) { return time ? Us(x) : Fixed(x, 0); };
            if (v.size() == 1)
                return f(v[0]);
            return f(v[v.size() / 2]) + " (" + f(v.front()) + "–" + f(v.back()) + ")";
        };
        double errors = 0;
        // Each round put four counts under this name, one for each load of the driver, and they
        // are summed rather than reduced to a median.
        for (double e : figures["errors"])
            errors += e;

        // The report is gathered here and printed in one go at the end. Progress and failures go
        // to cerr, so standard output can be redirected to get the Markdown alone.
        std::ostringstream out;
        out << "GetServPlano, 200 services: an answer of " << answerBytes.size()
            << " bytes of JSON. " << cores << " cores; server threads: "
            << (opt.serverThreads ? std::to_string(opt.serverThreads) : "one per core")
            << "; load driver " << opt.driverThreads << " threads; each load " << opt.seconds
            << " s after " << opt.warmup << " s of warm-up; " << opt.rounds
            << " rounds, median (lowest–highest); " << errors << " failed calls.\n\n";
        out << "| | median latency, 1 connection | calls/s, 1 connection | median latency, 64 "
               "connections | calls/s, 64 connections |\n|---|---|---|---|---|\n";
        out << "| ate-appserver `GetServPlano` (HTTP, keep-alive) | " << spread("server1.us", true)
            << " | " << spread("server1.ps", false) << " | " << spread("server64.us", true) << " | "
            << spread("server64.ps", false) << " |\n";
        out << "| nginx, static file of the same bytes | " << spread("nginx1.us", true) << " | "
            << spread("nginx1.ps", false) << " | " << spread("nginx64.us", true) << " | "
            << spread("nginx64.ps", false) << " |\n";
        if (opt.wrk) {
            out << "| ate-appserver, measured by wrk | " << spread("wrkServer1.us", true) << " | "
                << spread("wrkServer1.ps", false) << " | " << spread("wrkServer64.us", true)
                << " | " << spread("wrkServer64.ps", false) << " |\n";
            out << "| nginx, measured by wrk | " << spread("wrkNginx1.us", true) << " | "
                << spread("wrkNginx1.ps", false) << " | " << spread("wrkNginx64.us", true) << " | "
                << spread("wrkNginx64.ps", false) << " |\n";
        }
        out << "\n| In-process work on the same rows | median, 1 thread | per second, 1 thread | "
               "per second, all "
            << cores << " cores |\n|---|---|---|---|\n";
        // key1 is a name without its ending, to which ".us" and ".ps" are added, while keyAll is a
        // full name. A null keyAll leaves the last cell empty, for work that was not timed on all
        // cores.
        auto row = [&](const char* name, const std::string& key1, const char* keyAll) {
            out << "| " << name << " | " << spread(key1 + ".us", true) << " | "
                << spread(key1 + ".ps", false) << " | " << (keyAll ? spread(keyAll, false) : "")
                << " |\n";
        };
        row("**bare SOCI query**: statement prepared once, executed, 200 rows fetched, every "
            "value read",
            "prepared1", "preparedAll.ps");
        row("the same, prepared again for each call", "soci1", nullptr);
        row("the server's store code (`Connection::Query`, on SQLite its C API, statements "
            "kept): rows into a packet",
            "store1", nullptr);
        row("the store's SOCI path (`Connection::SociQuery`, PostgreSQL's, statements kept): "
            "rows into a packet",
            "storeSoci1", nullptr);
        row("packet writer alone (`WritePacket`)", "writer1", nullptr);
        row("**the store's rows straight into JSON** (`Connection::QueryJson`, as the server "
            "answers the plan reads; no packet built)",
            "json1", "jsonAll.ps");
        row("**bare SOCI query + packet writer** (the writer writing the packet of those rows)",
            "bw1", "bwAll.ps");
        row("store query + packet writer", "qw1", "qwAll.ps");
        row("SQLite C API, prepared once: rows into a packet", "rawp1", nullptr);
        row("SQLite C API, prepared once: rows into a packet + packet writer", "raw1", nullptr);
        row("the module's `TNetConnection::Call` (HTTP, answer parsed into a packet)", "client1",
            nullptr);

        // The floor adds the median of the query to that of the static file. With 300 µs and 50 µs
        // it is 350 µs and the limit 455 µs, so a server at 420 µs shows 1.20× and meets the goal.
        const double server1 = median("server1.us"),
                     floor1 = median("prepared1.us") + median("nginx1.us");
        // Here higher is better: against a floor of 20000 per second the server needs 14000. Both
        // verdicts use the unrounded figures, so a ratio of 1.304 in the first goal prints as
        // 1.30× and is still missed. A missed goal does not change the exit code.
        const double server64 = median("server64.ps"), floor64 = median("bwAll.ps");
        out << "\nGoal 1, latency at 1 connection: server " << Us(server1)
            << " against bare query + nginx " << Us(floor1) << ": " << Fixed(server1 / floor1, 2)
            << "× (goal ≤ 1.30×), " << (server1 <= 1.3 * floor1 ? "met" : "missed") << ".\n";
        out << "Goal 2, throughput at 64 connections: server " << Fixed(server64, 0)
            << " calls/s against bare query + packet writer on all cores " << Fixed(floor64, 0)
            << "/s: " << Fixed(server64 / floor64, 2) << " (goal ≥ 0.70), "
            << (server64 >= 0.7 * floor64 ? "met" : "missed") << ".\n";
        std::cout << out.str();
        net.Disconnect();
    } catch (const std::exception& e) {
        // Any failed check or setup step that throws inside the block ends here with exit code 1
        // and without a report.
        std::cerr << "bench_server: " << e.what() << "\n";
        rc = 1;
    }
    // By now the objects of the block, the server and nginx among them, have been destroyed. The
    // error_code form keeps a failed removal from throwing, so it cannot replace the result in rc.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return rc;
}
