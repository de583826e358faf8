// GetServPlano of a plan with 200 services on PostgreSQL, beside its floors and beside the same
// server on SQLite, measured in one run with the loads alternated round by round:
//   - the bare libpq query of the same 200 rows (prepared once, executed, every value read;
//     text and binary results), on one thread and on all cores (a connection per thread);
//   - nginx serving a static file of the very bytes the server answers (the transport's floor);
//   - the server's store reading those rows into a packet: its libpq path and its SOCI path;
//   - ate-appserver over HTTP on PostgreSQL and on SQLite, 1 and 64 keep-alive connections.
// Both servers must answer the same bytes. The PostgreSQL server is the one given (its admin
// location; default $ATE_TEST_PG, see scripts/start-test-postgres); a database of its own is
// created and dropped.
//
//   bench_server_pg [--pg URI] [--rounds N] [--seconds S] [--warmup S] [--driver-threads N]
//                   [--days N] [--pg-server-threads N] [--keep] [--explain]
// --days: the plan read and N-1 more of the days before it (30 by default), so that the plan's
// rows are a part of each table as in a working database. --keep leaves the database and
// prints its location; --explain prints PostgreSQL's EXPLAIN ANALYZE of every plan read on it
// and stops.
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include <soci/soci.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "appserver/connection_limits.h"
#include "appserver/methods.h"
#include "appserver/methods_plan_reads.h"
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

// Filled by main from the environment and then the arguments. The HTTP loads run for `warmup` plus
// `seconds`; the in-process timings of one thread take `seconds` too, but at most 2.
struct Options {
    std::string pg;
    double seconds = 4;
    double warmup = 1;
    int driverThreads = 4;
    std::size_t pgServerThreads = 0; // the PostgreSQL server's worker threads; 0: its default
    int rounds = 3;
    int days = 30; // plans in the database: the one read and those of the days before
    bool keep = false;
    bool explain = false; // print EXPLAIN ANALYZE of every plan read and stop
};

// Keeps the database, folder and logger names of separate runs apart, and makes the run's
// password. The digits are lower case, so a database name built from them needs no quoting in SQL.
std::string RandomHex(int n) {
    std::random_device random;
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "0123456789abcdef"[random() % 16];
    return s;
}

// The URI with another database name: postgresql://user:pw@host:port/<name>[?query].
std::string WithDatabase(const std::string& uri, const std::string& name) {
    const auto query = uri.find('?');
    std::string base = uri.substr(0, query);
    const std::string rest = query == std::string::npos ? "" : uri.substr(query);
    const auto authority = base.find("://");
    // The search starts behind "://", or its own slashes would be taken for the start of the
    // database name. A URI without a path finds none and simply gets the name appended.
    const auto slash = base.find('/', authority == std::string::npos ? 0 : authority + 3);
    if (slash != std::string::npos)
        base = base.substr(0, slash);
    return base + "/" + name + rest;
}

void AdminExec(const std::string& admin, const std::string& sql) {
    // A session of its own for the one statement, outside a transaction: PostgreSQL refuses CREATE
    // DATABASE and DROP DATABASE inside a transaction block.
    auto session = appserver::OpenSession(appserver::ParseDb(admin));
    *session << sql;
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
// Takes microseconds and changes unit at 1000: 850 gives "850 µs", 1234 gives "1.23 ms".
std::string Us(double us) {
    return us >= 1000 ? Fixed(us / 1000, 2) + " ms" : Fixed(us, 0) + " µs";
}

using benchtime::ThroughputAllCores;
using benchtime::TimeOneThread;
using benchtime::Timing;

// The bare libpq query: its own connection, the statement prepared once, then per call one
// PQexecPrepared with the plan's key as texts and every value of the 200 rows looked at.
class BareQuery {
public:
    BareQuery(const std::string& location, bool binary) : binary_(binary) {
        conn_ = PQconnectdb(location.c_str());
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(conn_));
        // A copy of the server's own statement, so that the floor is measured on the same SQL;
        // only the placeholders are rewritten, from the store's names to libpq's numbers.
        std::string sql = appserver::ServPlanoSql;
        int n = 0;
        // The order here fixes the numbers: :f becomes $1 and :d becomes $5, and Run must list its
        // values in the same order. Only the first occurrence of a name is replaced.
        for (const char* name : {":f", ":c", ":n", ":t", ":d"}) {
            const auto at = sql.find(name);
            sql.replace(at, 2, "$" + std::to_string(++n));
        }
        // No parameter types are given, so the server infers them from the columns the parameters
        // are compared with.
        PGresult* r = PQprepare(conn_, "bare", sql.c_str(), 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // The result is freed before the throw; the message read below belongs to the connection
        // and outlives it.
        PQclear(r);
        if (!ok)
            throw std::runtime_error(std::string("libpq prepare: ") + PQerrorMessage(conn_));
    }
    ~BareQuery() { PQfinish(conn_); }
    // The object owns its connection: a copy would close the same one a second time.
    BareQuery(const BareQuery&) = delete;
    BareQuery& operator=(const BareQuery&) = delete;

    void Run() {
        // In the order $1 to $5 set by the constructor. This is the fixture's plan; another key
        // would not give the 200 rows checked below.
        const char* values[] = {"0001", "0003", "1571", "01", "2026-12-18 00:00:00"};
        // The null formats send the parameters as text in both modes; the last argument chooses
        // text or binary for the results alone.
        PGresult* r = PQexecPrepared(conn_, "bare", 5, values, nullptr, nullptr, binary_ ? 1 : 0);
        std::size_t bytes = 0;
        const int rows = PQntuples(r), columns = PQnfields(r);
        // The first byte and the length of each non-null value go into a sum that is tested below,
        // so the compiler cannot drop the reads. A failed query has no rows and passes straight
        // through to the check.
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < columns; ++c)
                if (!PQgetisnull(r, row, c))
                    bytes += static_cast<unsigned char>(PQgetvalue(r, row, c)[0]) +
                             static_cast<std::size_t>(PQgetlength(r, row, c));
        // Worked out before PQclear, which frees the result the status is read from.
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && rows == 200 && bytes > 0;
        PQclear(r);
        if (!ok)
            throw std::runtime_error("the bare query did not read 200 rows");
    }

private:
    // Owned: opened in the constructor, closed in the destructor.
    PGconn* conn_ = nullptr;
    bool binary_;
};

// PostgreSQL's plan of every plan read, run on the fixture's plan: EXPLAIN (ANALYZE, BUFFERS)
// of the statement as the server prepares it, after a few runs (the plan the connection keeps).
void Explain(const std::string& location) {
    PGconn* conn = PQconnectdb(location.c_str());
    if (PQstatus(conn) != CONNECTION_OK)
        throw std::runtime_error(std::string("libpq: ") + PQerrorMessage(conn));
    // Values by placeholder name, for the statements of all the plan reads. A statement with a
    // name not listed here makes at() raise, so a new placeholder needs an entry.
    const std::map<std::string, std::string> values = {
        {"f", "0001"}, {"c", "0003"}, {"n", "1571"}, {"t", "01"}, {"d", "2026-12-18 00:00:00"},
        {"s", "G3"}};
    int statement = 0;
    for (const appserver::PlanReadSelect& read : appserver::PlanReadSelects()) {
        std::string sql, name;
        std::vector<std::string> bound;
        const std::string& text = *read.sql;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A colon followed by a letter starts a placeholder; other characters are copied as
            // they are.
            if (text[i] == ':' && i + 1 < text.size() && std::isalpha(text[i + 1])) {
                name.clear();
                // Stops with `i` on the last character of the name, so the outer loop goes on
                // right behind it.
                while (i + 1 < text.size() && std::isalnum(text[i + 1]))
                    name += text[++i];
                // A name used twice is bound twice: ":f ... :f" becomes "$1 ... $2" with the same
                // value in both, so numbers and values stay in step.
                bound.push_back(values.at(name));
                sql += "$" + std::to_string(bound.size());
            } else {
                sql += text[i];
            }
        }
        // The statement goes to stderr and the plan to stdout, so that redirected output holds
        // just the Markdown.
        std::cerr << read.name << ": " << sql << "\n";
        // Prepared statements share one connection here, and their names must differ within it.
        const std::string prepared = "explain_" + std::to_string(++statement);
        // The result is not looked at here: a statement that could not be prepared makes the
        // EXPLAIN below fail, and that is checked.
        PQclear(PQprepare(conn, prepared.c_str(), sql.c_str(), 0, nullptr));
        // EXECUTE takes its arguments as SQL literals, so they are quoted into the text. This
        // suits the fixed values above, which contain no quotes.
        std::string execute = "EXPLAIN (ANALYZE, BUFFERS) EXECUTE " + prepared + "(";
        for (std::size_t i = 0; i < bound.size(); ++i)
            execute += (i ? ", '" : "'") + bound[i] + "'";
        execute += ")";
        // Pointers into the strings of `bound`, which must stay unchanged while they are used.
        std::vector<const char*> args;
        for (const std::string& b : bound)
            args.push_back(b.c_str());
        // PostgreSQL plans the first five executions of a prepared statement for their actual
        // values and only then considers a generic plan. Eight runs get past that point, so
        // EXPLAIN shows the plan that lasts.
        for (int run = 0; run < 8; ++run)
            PQclear(PQexecPrepared(conn, prepared.c_str(), static_cast<int>(args.size()),
                                   args.data(), nullptr, nullptr, 1));
        PGresult* r = PQexec(conn, execute.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            throw std::runtime_error(read.name + std::string(": ") + PQerrorMessage(conn));
        std::cout << "### " << read.name << "\n\n```\n";
        // EXPLAIN answers one text column, with a line of the plan in each row.
        for (int row = 0; row < PQntuples(r); ++row)
            std::cout << PQgetvalue(r, row, 0) << "\n";
        std::cout << "```\n\n";
        PQclear(r);
    }
    PQfinish(conn);
}

std::string Post(const std::string& target, const std::string& token, const std::string& body) {
    // HTTP/1.1 keeps the connection open unless told otherwise, so the driver can send these same
    // bytes again and again on it. Content-Length counts bytes, which is what size() gives.
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The raw bytes of one answer to the target's request.
std::string AnswerBytes(const load::Target& target) {
    namespace http = boost::beast::http;
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::socket s(ioc);
    // The host must be a numeric address here: make_address does not resolve names, though the
    // load driver does.
    s.connect({boost::asio::ip::make_address(target.host), target.port});
    boost::asio::write(s, boost::asio::buffer(target.request));
    boost::beast::flat_buffer buf;
    http::response<http::string_body> res;
    http::read(s, buf, res);
    if (res.result_int() != 200)
        throw std::runtime_error("the server answered " + std::to_string(res.result_int()));
    return res.body();
}

// One server on one database, with a session and the GetServPlano call as the driver sends it.
struct ServedDb {
    // The order matters: the server runs before the client connects, the session gives the token
    // that the request carries, and the first answer sets the size the load driver expects. The
    // operator must already be in the database with this password.
    ServedDb(const std::string& db, const std::string& password, const fs::path& log,
             std::size_t threads = 0, bool keepAnswers = true)
        : server([&] {
              // The options are put together in a lambda because the server, a member, is
              // constructed from them before the constructor's body runs.
              appserver::ServerOptions options;
              options.db = db;
              options.threads = static_cast<int>(threads);
              if (!keepAnswers)
                  options.answerCacheBytes = 0;
              // spdlog registers the logger by name and raises for a name already in use; several
              // servers live in this process, hence the random ending.
              options.logger = spdlog::basic_logger_mt("ate-appserver-" + RandomHex(6), log);
              return options;
          }()) {
        server.Start();
        net.SetHost(server.Host());
        net.SetPort(server.Port());
        net.Connect();
        net.OpenSession("ANA", password, "0001");
        JsonWriter body;
        body.BeginObject();
        body.Key("method");
        body.String("GetServPlano");
        body.Key("params");
        body.BeginArray();
        // The method's parameters are the plan's key, the same one the direct store reads use, so
        // their results can be compared.
        for (const Variant& v : benchplan::Key())
            WriteVariant(body, v);
        body.EndArray();
        body.EndObject();
        rpc.host = server.Host();
        rpc.port = server.Port();
        // The token is written into the request, so the connections of a load all work in this one
        // session.
        rpc.request = Post(std::string("/rpc/") + appserver::ObjectName, net.Token(), body.Str());
        // A real call, made once before the loads. Later answers are checked against its length,
        // not its content.
        answer = AnswerBytes(rpc);
        rpc.expectedBody = answer.size();
    }
    // Declared before the client, so it is destroyed after it.
    appserver::AppServer server;
    TNetConnection net;
    load::Target rpc;
    std::string answer;
};

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // For "VmRSS:     2048 kB" the text behind the colon is converted: stol skips the blanks and
    // stops at the unit, giving 2048. A key that is not there gives 0.
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return 0;
}

} // namespace

// Prepares both databases alike, starts the servers, checks that the paths to be compared give the
// same data, runs the loads and prints the report. Returns 2 without a PostgreSQL server to use
// and 1 when the run is left by an exception.
int main(int argc, char** argv) {
    Options opt;
    // Read before the arguments, so that --pg overrides it.
    if (const char* env = std::getenv("ATE_TEST_PG"))
        opt.pg = env;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Whether an argument follows. An option that needs a value but stands last matches no
        // branch and is passed over, as an unknown one is.
        const bool value = i + 1 < argc;
        if (a == "--keep")
            opt.keep = true;
        else if (a == "--explain")
            opt.explain = true;
        else if (a == "--days" && value)
            opt.days = std::max(1, std::stoi(argv[++i]));
        else if (a == "--pg" && value)
            opt.pg = argv[++i];
        else if (a == "--seconds" && value)
            opt.seconds = std::stod(argv[++i]);
        else if (a == "--warmup" && value)
            opt.warmup = std::stod(argv[++i]);
        else if (a == "--pg-server-threads" && value)
            opt.pgServerThreads = std::stoul(argv[++i]);
        else if (a == "--driver-threads" && value)
            opt.driverThreads = std::stoi(argv[++i]);
        else if (a == "--rounds" && value)
            opt.rounds = std::max(1, std::stoi(argv[++i]));
    }
    if (opt.pg.empty()) {
        std::cerr << "bench_server_pg: name a PostgreSQL server with --pg or ATE_TEST_PG "
                     "(eval \"$(scripts/start-test-postgres)\")\n";
        return 2;
    }
    // As ate-appserver does: blocks of 4 MiB and more mapped by themselves.
    appserver::ReturnLargeBlocks();
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const fs::path dir = fs::temp_directory_path() / ("ate_bench_pg_" + RandomHex(8));
    fs::create_directories(dir);
    // Other users may enter and read the folder: nginx keeps its files below it, and when started
    // as root it normally runs its workers as another user.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const std::string dbName = "ate_bench_" + RandomHex(8);
    const std::string pg = WithDatabase(opt.pg, dbName);
    const std::string sqlite = "sqlite:" + (dir / "ate.db").string();
    int rc = 0;
    // Set only once CREATE DATABASE has succeeded, so that the cleanup does not try to drop a
    // database this run did not make.
    bool created = false;
    try {
        AdminExec(opt.pg, "CREATE DATABASE " + dbName);
        created = true;
        const std::string password = RandomHex(24);
        // The same operator, password and fixture in both: the comparison of the answers byte by
        // byte depends on it.
        for (const std::string& db : {pg, sqlite}) {
            appserver::CreateDatabase(db);
            appserver::AddOperator(db, "ANA", "Ana Lima", password,
                                   appserver::PasswordCost::Minimal);
            benchplan::LoadFixture(db, opt.days);
        }
        // Gives the planner statistics of the rows just loaded. Without them it would plan on
        // default estimates until autovacuum came by, perhaps in the middle of a measurement.
        AdminExec(pg, "ANALYZE");
        if (opt.keep)
            std::cerr << "database kept: " << pg << "\n";
        if (opt.explain) {
            Explain(pg);
            // Raised to leave by the catch below, which skips the loads and still reaches the
            // cleanup. The message goes to stderr and the exit code is 1.
            throw std::runtime_error("--explain: done");
        }

        ServedDb onPg(pg, password, dir / "pg.log", opt.pgServerThreads);
        ServedDb onPgUnkept(pg, password, dir / "pg-unkept.log", opt.pgServerThreads, false);
        ServedDb onSqlite(sqlite, password, dir / "sqlite.log");
        // Equal bytes make the latencies comparable and let one static file stand for all three
        // servers.
        if (onPg.answer != onSqlite.answer || onPgUnkept.answer != onSqlite.answer)
            throw std::runtime_error("the servers on PostgreSQL and on SQLite answered "
                                     "different bytes");
        const std::vector<Variant> key = benchplan::Key();
        const Variant called =
            onPg.net.Call("GetServPlano", {key[0], key[1], key[2], key[3], key[4]});
        const DataPacket served = called.AsPacket();
        if (served.rows.size() != 200 || served.fields != contract::ServPlano.Defs())
            throw std::runtime_error("GetServPlano did not answer the 200 services of its "
                                     "contract");

        // The store's two read paths on PostgreSQL, each on a connection of its own.
        const appserver::DbTarget target = appserver::ParseDb(pg);
        appserver::Connection store(appserver::OpenSession(target), *target.dialect);
        // A copy, so that exchanging the reader leaves the target's own dialect, used by `store`,
        // as it is.
        appserver::Dialect sociDialect = *target.dialect;
        sociDialect.makeReader = &appserver::MakeSociReader;
        appserver::Connection storeSoci(appserver::OpenSession(target), sociDialect);
        // The row count is checked in the timed calls too, so a read that comes back short ends
        // the run and does not pass as a fast one.
        auto read = [&](appserver::Connection& c) {
            DataPacket p = c.Query(appserver::ServPlanoSql, key, served.fields);
            if (p.rows.size() != 200)
                throw std::runtime_error("the store read other rows");
            return p;
        };
        if (read(store) != served || read(storeSoci) != served)
            throw std::runtime_error("the store's read paths read other values than the server "
                                     "answered");
        auto readJson = [&](appserver::Connection& c) {
            JsonWriter w;
            if (c.QueryJson(appserver::ServPlanoSql, key, served.fields, w) != 200)
                throw std::runtime_error("the store wrote other rows");
            return w.Str();
        };
        // Ties the direct JSON path to the packet path: both must give the same text before their
        // times are set side by side.
        if (readJson(store) != WriteVariant(Variant(served)))
            throw std::runtime_error("the store's rows written straight into JSON are not the "
                                     "packet's text");
        BareQuery bareText(pg, false), bareBinary(pg, true);
        // A null version would mean that the answers are not kept, and the figures for kept
        // answers would then measure something else. Checked once before the loads, and timed
        // later as the cost of the check itself.
        auto versionCheck = [&](appserver::Connection& c) {
            if (c.Value(appserver::ServPlanoVersionSql, key, FieldKind::Text).IsNull())
                throw std::runtime_error("the plan has no version: its answers are not kept");
        };
        versionCheck(store);

        benchfloor::Nginx nginx(dir / "nginx", onPg.answer, cores);
        load::Target file;
        file.port = nginx.Port();
        file.request = "GET /servplano.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // The file holds the server's answer, so the driver applies the same size check to nginx.
        file.expectedBody = onPg.answer.size();

        const long rssBefore = StatusKb("VmRSS");
        // By load name with ".us" (median latency) or ".ps" (calls per second), one value per
        // round. "errors" is shared by the HTTP loads and gets a value from each.
        std::map<std::string, std::vector<double>> figures;
        const double slice = std::min(2.0, opt.seconds);
        // Every load runs once per round, so a slow spell of the machine falls on its neighbours
        // too and does not weigh on one load alone.
        for (int round = 0; round < opt.rounds; ++round) {
            auto put = [&](const std::string& name, double v) { figures[name].push_back(v); };
            auto time1 = [&](const std::string& name, const std::function<void()>& fn) {
                const Timing t = TimeOneThread(slice, fn);
                put(name + ".us", t.medianUs);
                put(name + ".ps", t.perSecond);
            };
            auto serve = [&](const std::string& name, const load::Target& t, int connections) {
                // One connection needs one event loop; the 64 connections are spread over the
                // driver's threads.
                const load::Result r =
                    load::Run(t, connections, connections > 1 ? opt.driverThreads : 1, opt.warmup,
                              opt.seconds);
                put(name + ".us", r.MedianUs());
                put(name + ".ps", r.CallsPerSecond());
                put("errors", static_cast<double>(r.errors));
            };
            time1("bareText1", [&] { bareText.Run(); });
            time1("bareBinary1", [&] { bareBinary.Run(); });
            time1("store1", [&] { read(store); });
            time1("storeJson1", [&] { readJson(store); });
            time1("storeSoci1", [&] { read(storeSoci); });
            time1("version1", [&] { versionCheck(store); });
            serve("pg1", onPg.rpc, 1);
            serve("pgUnkept1", onPgUnkept.rpc, 1);
            serve("nginx1", file, 1);
            serve("sqlite1", onSqlite.rpc, 1);
            put("bareAll.ps", ThroughputAllCores(cores, opt.seconds, [&](int) {
                    // A connection is not for concurrent use by several threads, so each worker
                    // gets its own. The shared pointer keeps the returned function copyable, which
                    // BareQuery is not.
                    auto q = std::make_shared<BareQuery>(pg, true);
                    return [q] { q->Run(); };
                }));
            serve("pg64", onPg.rpc, 64);
            serve("pgUnkept64", onPgUnkept.rpc, 64);
            {
                // The same, while another program changes one of the plan's services 100 times
                // a second (to the value it has, so that the answer keeps its size): each
                // change makes the next calls read the rows again.
                std::atomic<bool> stop{false};
                std::atomic<long> changes{0};
                std::thread changer([&] {
                    auto session = appserver::OpenSession(target);
                    // The times are set in advance, 10 ms apart, so the duration of an update does
                    // not stretch the interval. After a late one the next follow without sleeping
                    // until the schedule is caught up. With 1 s of warm-up and 4 s measured that
                    // makes about 500 changes.
                    auto next = std::chrono::steady_clock::now();
                    while (!stop) {
                        appserver::Exec(*session,
                                        "UPDATE SERVPLANO SET QTATUAPRODSP = QTATUAPRODSP "
                                        "WHERE CDFILIAL = :f AND CDCIA = :c AND NRVOO = :n "
                                        "AND CDTRECHO = :t AND DTHRPLAVOOPV = :d AND "
                                        "NRITEMPLANSP = 1",
                                        key);
                        ++changes;
                        next += std::chrono::milliseconds(10);
                        std::this_thread::sleep_until(next);
                    }
                });
                serve("pgChanging64", onPg.rpc, 64);
                // The thread uses `stop`, `changes` and `next` by reference or on its own stack,
                // so it is joined before the count is read and the block's variables go.
                stop = true;
                changer.join();
                put("changes", static_cast<double>(changes));
            }
            serve("sqlite64", onSqlite.rpc, 64);
            std::cerr << "round " << round + 1 << " of " << opt.rounds << " done\n";
        }
        // VmHWM is the peak since the process started, so it covers the preparation as well as the
        // loads.
        const long rssAfter = StatusKb("VmRSS"), hwm = StatusKb("VmHWM");

        auto median = [&](const std::string& name) {
            std::vector<double> v = figures.at(name);
            std::sort(v.begin(), v.end());
            // The middle of the sorted rounds: the second of 3, and for an even number the upper
            // of the two middle ones, the third of 4.
            return v[v.size() / 2];
        };
        // Rounds of 900, 1000 and 1100 µs give "1.00 ms (900 µs–1.10 ms)"; a single round gives
        // its value without a range.
        auto spread = [&](const std::string& name, bool time) {
            std::vector<double> v = figures.at(name);
            std::sort(v.begin(), v.end());
            auto f = [&](double x) { return time ? Us(x) : Fixed(x, 0); };
            if (v.size() == 1)
                return f(v[0]);
            return f(v[v.size() / 2]) + " (" + f(v.front()) + "–" + f(v.back()) + ")";
        };
        // The total is printed with the report; failed calls do not change the exit code.
        double errors = 0;
        for (double e : figures["errors"])
            errors += e;

        // Collected first and printed in one piece at the end, so a run that fails on the way
        // leaves no half table on stdout.
        std::ostringstream out;
        out << "GetServPlano, 200 services (" << opt.days << " plans in the database), "
            << onPg.answer.size() << " bytes of JSON, the same bytes from the three servers. "
            << cores << " cores; server threads "
            << (opt.pgServerThreads ? std::to_string(opt.pgServerThreads) + " on PostgreSQL, "
                                    : std::string())
            << "one per core; load driver " << opt.driverThreads << " threads; each load "
            << opt.seconds << " s after " << opt.warmup << " s of warm-up; " << opt.rounds
            << " rounds alternated, median (lowest–highest); " << errors << " failed calls.\n\n";
        out << "| | median latency, 1 connection | calls/s, 1 connection | median latency, 64 "
               "connections | calls/s, 64 connections |\n|---|---|---|---|---|\n";
        out << "| ate-appserver on PostgreSQL, answers kept (the default) | "
            << spread("pg1.us", true) << " | " << spread("pg1.ps", false) << " | "
            << spread("pg64.us", true) << " | " << spread("pg64.ps", false) << " |\n";
        out << "| the same, the plan changed 100 times a second by another session | | | "
            << spread("pgChanging64.us", true) << " | " << spread("pgChanging64.ps", false)
            << " |\n";
        out << "| ate-appserver on PostgreSQL, `--answer-cache-mb 0` | "
            << spread("pgUnkept1.us", true) << " | " << spread("pgUnkept1.ps", false) << " | "
            << spread("pgUnkept64.us", true) << " | " << spread("pgUnkept64.ps", false) << " |\n";
        out << "| ate-appserver on SQLite | " << spread("sqlite1.us", true) << " | "
            << spread("sqlite1.ps", false) << " | " << spread("sqlite64.us", true) << " | "
            << spread("sqlite64.ps", false) << " |\n";
        out << "| nginx, static file of the same bytes | " << spread("nginx1.us", true) << " | "
            << spread("nginx1.ps", false) << " | | |\n";
        out << "\n| In-process, PostgreSQL, the same rows | median, 1 thread | per second, 1 "
               "thread | per second, all "
            << cores << " cores |\n|---|---|---|---|\n";
        // `key1` is a name without its ending, `keyAll` a complete one such as "bareAll.ps"; null
        // leaves the last cell empty.
        auto row = [&](const char* name, const std::string& key1, const char* keyAll) {
            out << "| " << name << " | " << spread(key1 + ".us", true) << " | "
                << spread(key1 + ".ps", false) << " | " << (keyAll ? spread(keyAll, false) : "")
                << " |\n";
        };
        row("bare libpq query, text results: prepared once, executed, every value looked at",
            "bareText1", nullptr);
        row("**bare libpq query, binary results**", "bareBinary1", "bareAll.ps");
        row("the store's read (`Connection::Query`, libpq): rows into a packet", "store1", nullptr);
        row("the store's read straight into JSON (`Connection::QueryJson`, libpq)", "storeJson1",
            nullptr);
        row("the store's SOCI path (`Connection::SociQuery`): rows into a packet", "storeSoci1",
            nullptr);
        row("the plan's version, the check before a kept answer (`ServPlanoVersionSql`)",
            "version1", nullptr);
        out << "\nThe changing session made " << spread("changes", false)
            << " changes during each load with the plan changed (warm-up included).\n";
        // The figures are in kilobytes and the division drops the rest: 153700 gives 150 MB.
        out << "\nMemory of this process (the three servers, the driver): " << rssBefore / 1024
            << " MB before the loads, " << rssAfter / 1024 << " MB after, peak " << hwm / 1024
            << " MB.\n";

        // The floor is the faster of the two bare queries plus nginx, that is, reading the rows
        // and sending the bytes. With 100 µs and 50 µs it is 150 µs, and the goal is met up to 195
        // µs.
        const double pg1 = median("pg1.us"),
                     floor1 = std::min(median("bareBinary1.us"), median("bareText1.us")) +
                              median("nginx1.us");
        // Here more is better, so the ratio is turned round: 30000 calls/s on SQLite against 20000
        // on PostgreSQL gives 1.50, which still meets the goal.
        const double pg64 = median("pg64.ps"), sqlite64 = median("sqlite64.ps");
        out << "\nLatency at 1 connection: " << Us(pg1) << " against the bare libpq query + nginx "
            << Us(floor1) << ": " << Fixed(pg1 / floor1, 2) << "× (goal ≤ 1.30×), "
            << (pg1 <= 1.3 * floor1 ? "met" : "missed") << ".\n";
        out << "Calls/s at 64 connections: " << Fixed(pg64, 0) << " on PostgreSQL against "
            << Fixed(sqlite64, 0) << " on SQLite: SQLite/PostgreSQL " << Fixed(sqlite64 / pg64, 2)
            << "× (goal ≤ 1.50×), " << (sqlite64 <= 1.5 * pg64 ? "met" : "missed") << ".\n";
        const double unkept1 = median("pgUnkept1.us"), unkept64 = median("pgUnkept64.ps");
        out << "Answers not kept: " << Us(unkept1) << " at 1 connection ("
            << Fixed(unkept1 / floor1, 2) << "× the floor), " << Fixed(unkept64, 0)
            << " calls/s at 64 (SQLite/PostgreSQL " << Fixed(sqlite64 / unkept64, 2) << "×).\n";
        std::cout << out.str();
        // The clients leave while their servers still run; the servers stop when the block ends.
        onPg.net.Disconnect();
        onPgUnkept.net.Disconnect();
        onSqlite.net.Disconnect();
    } catch (const std::exception& e) {
        std::cerr << "bench_server_pg: " << e.what() << "\n";
        rc = 1;
    }
    // Reached after success and failure alike, when the block's servers and connections are
    // already gone.
    if (created && !opt.keep) {
        try {
            // Sent over the admin location, since a database cannot be dropped from a session
            // connected to it. FORCE ends sessions that are still open on it, which would
            // otherwise make the drop fail.
            AdminExec(opt.pg, "DROP DATABASE IF EXISTS " + dbName + " WITH (FORCE)");
        } catch (const std::exception& e) {
            // Reported with the name, so that it can be dropped by hand; the exit code stays what
            // the run made it.
            std::cerr << "bench_server_pg: could not drop " << dbName << ": " << e.what() << "\n";
        }
    }
    std::error_code ignored;
    // Done with --keep too, which keeps the PostgreSQL database only: the SQLite file and the logs
    // go. The error code makes a failed removal pass without an exception.
    fs::remove_all(dir, ignored);
    return rc;
}
