// What the session check costs a call, now that sessions live in the database: a small read
// (GetParamComis, one row) over HTTP against an in-process ate-appserver, with the server's
// session cache (2 s, the default) and without it (every call reads its session from the
// database), over 1 and 16 keep-alive connections.
//
//   bench_server_sessions [--pg ADMIN_URI] [--seconds S]
// --pg makes a throwaway database on that PostgreSQL server (as the tests' ATE_TEST_PG);
// without it, a SQLite file.
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>

#include <soci/soci.h>

#include "appserver/server.h"
#include "appserver/store.h"
#include "bench/server/load_driver.h"
#include "module/server/net_connection.h"
#include "platform/data/json_writer.h"

namespace {

namespace fs = std::filesystem;

// Yields lower-case hex digits only, so the name built from it can stand unquoted in the CREATE
// and DROP DATABASE statements.
std::string RandomHex(int n) {
    std::random_device random;
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "0123456789abcdef"[random() % 16];
    return s;
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// The URI with another database name.
std::string WithDatabase(const std::string& uri, const std::string& name) {
    // The query part is split off first, so a slash inside it can't be taken for the start of the
    // path. With path /old and query ?x=1, the name n gives /n?x=1.
    auto query = uri.find('?');
    std::string base = uri.substr(0, query);
    std::string rest = query == std::string::npos ? "" : uri.substr(query);
    // Searching from 3 characters past "://" skips the slashes of the scheme. If the URI has no
    // path, `slash` is npos, the whole base is kept and the name is added after it.
    auto slash = base.find('/', base.find("://") + 3);
    return base.substr(0, slash) + "/" + name + rest;
}

// Opens a session for the one statement and closes it on return. No transaction is begun here,
// which matters because PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction
// block.
void Admin(const std::string& uri, const std::string& sql) {
    auto session = appserver::OpenSession(appserver::ParseDb(uri));
    *session << sql;
}

} // namespace

int main(int argc, char** argv) {
    std::string pg;
    double seconds = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--pg")
            pg = argv[i + 1];
        else if (a == "--seconds")
            seconds = std::stod(argv[i + 1]);
    }
    // One random name serves both cases: as the directory of the SQLite file, or as the PostgreSQL
    // database that is created here and dropped at the end.
    const std::string name = "ate_bench_sessions_" + RandomHex(8);
    const fs::path dir = fs::temp_directory_path() / name;
    std::string db;
    if (pg.empty()) {
        fs::create_directories(dir);
        db = "sqlite:" + (dir / "ate.db").string();
    } else {
        // The database must exist before anything connects to it, so it is made over the given
        // URI. From then on `db` points at the new one, and the given URI is used again only for
        // the drop.
        Admin(pg, "CREATE DATABASE " + name);
        db = WithDatabase(pg, name);
    }
    int rc = 0;
    try {
        appserver::CreateDatabase(db);
        const std::string password = RandomHex(24);
        // The branch that the session is opened for and that the measured call asks about.
        appserver::ExecSql(db, "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')");
        appserver::AddOperator(db, "ANA", "Ana Lima", password, appserver::PasswordCost::Minimal);
        std::cout << "GetParamComis over HTTP, " << (pg.empty() ? "SQLite" : "PostgreSQL")
                  << ", 4 server threads, " << seconds << " s per line\n";
        // Each cache setting gets its own server and its own login on the same database. At the
        // end of a pass the client is destroyed before the server, as it is declared after it.
        for (double cache : {2.0, 0.0}) {
            appserver::ServerOptions options;
            options.db = db;
            options.threads = 4;
            options.sessionCacheSeconds = cache;
            // The null sink throws the log lines away, so no log file is written while calls are
            // measured.
            options.logger = std::make_shared<spdlog::logger>(
                "bench", std::make_shared<spdlog::sinks::null_sink_mt>());
            appserver::AppServer server(options);
            server.Start();
            TNetConnection net;
            net.SetHost(server.Host());
            net.SetPort(server.Port());
            net.Connect();
            net.OpenSession("ANA", password, "0001");
            const std::string body = R"({"method":"GetParamComis","params":["0001"]})";
            load::Target target;
            target.host = server.Host();
            target.port = server.Port();
            // The request is put together once, as raw bytes, and the same bytes serve all
            // connections. Content-Length is taken from the body, so changing the body needs no
            // other edit.
            target.request = "POST /rpc/" + std::string(appserver::ObjectName) +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                             net.Token() +
                             "\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body;
            {
                // Every answer must be the one a single call gets.
                namespace http = boost::beast::http;
                // Sends the very bytes the load will send, over a plain socket, and so tries out
                // the handwritten request before anything is measured.
                boost::asio::io_context ioc;
                boost::asio::ip::tcp::socket socket(ioc);
                socket.connect({boost::asio::ip::make_address(target.host), target.port});
                boost::asio::write(socket, boost::asio::buffer(target.request));
                boost::beast::flat_buffer buffer;
                http::response<http::string_body> res;
                http::read(socket, buffer, res);
                // The status alone is not enough: the body must also hold a "result" key, or an
                // error text would become the measure for all later answers.
                if (res.result_int() != 200 || res.body().find("\"result\"") == std::string::npos)
                    throw std::runtime_error("GetParamComis did not answer: " + res.body());
                // Only the length is kept, so answers are expected to be equally long, not
                // compared byte for byte.
                target.expectedBody = res.body().size();
            }
            // The third argument of Run follows the connections up to 4: it is 1 for one
            // connection and 4 for 16.
            for (int connections : {1, 16}) {
                const load::Result r =
                    load::Run(target, connections, std::min(connections, 4), 1, seconds);
                std::cout << "  session cache " << Fixed(cache, 0) << " s, " << connections
                          << " connection(s): median " << Fixed(r.MedianUs(), 0) << " µs, p99 "
                          << Fixed(r.Percentile(0.99), 0) << " µs, " << Fixed(r.CallsPerSecond(), 0)
                          << " calls/s, " << r.errors << " errors\n";
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_server_sessions: " << e.what() << "\n";
        rc = 1;
    }
    // Reached after a failure too, since the catch above only sets `rc`. FORCE makes PostgreSQL
    // end connections still open to the database, which would otherwise block the drop.
    if (pg.empty())
        fs::remove_all(dir);
    else
        Admin(pg, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    return rc;
}
