#pragma once
// The application server as a library. The program ate-appserver is a thin main over it; tests
// and benchmarks start one in-process on an ephemeral loopback port:
//
//   appserver::ServerOptions options;
//   options.db = "sqlite:" + path;  // or "postgresql://user:pw@127.0.0.1:5432/db"
//   appserver::CreateDatabase(options.db);
//   appserver::AddOperator(options.db, "ANA", "Ana Lima", pw, appserver::PasswordCost::Minimal);
//   appserver::AppServer server(options);
//   server.Start();  // raises when the store or the port cannot be opened
//   // http://127.0.0.1:<server.Port()>/session, /rpc/Ate01500.rdmAlteraPlanoVoo, /health
//   server.Stop();   // also done by the destructor
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/datetime.h"
#include "platform/data/variant.h"

namespace spdlog {
class logger;
}

namespace appserver {

class MethodRegistry;

// The object the server publishes; the only path under /rpc/.
inline constexpr const char* ObjectName = "Ate01500.rdmAlteraPlanoVoo";

struct ServerOptions {
    // "sqlite:PATH" or a PostgreSQL URI "postgresql://..." (libpq key=value strings after
    // "postgresql:" also work). The schema is created when missing.
    std::string db = "sqlite:data/ate.db";
    std::string listen = "127.0.0.1:0"; // HOST:PORT; port 0 picks a free one (see Port())
    bool demo = false;                  // load the demo data when the database has no branch yet
    std::string demoPassword;           // password of the demo operators; required with demo
    int threads = 0;                    // worker threads (and store connections); 0 = one per core
    // The most database connections this server holds: one per worker thread, one per write
    // thread, one per password thread (failed logins and new sessions). Fewer than those
    // narrow the worker threads; 0: as many as the threads take. Across every server on one
    // PostgreSQL the sum must stay below its max_connections.
    int dbConnections = 0;
    // Threads (and store connections of their own) that run the write calls, so that a write
    // waiting for the database's write lock holds up no read. 0: one on SQLite (it writes one
    // transaction at a time anyway), two on PostgreSQL.
    int writeThreads = 0;
    double storedAnswerHours = 24; // how long the answer of a write is kept for a repeated call
    // On PostgreSQL, the services read's answers kept in memory, up to this many bytes, and
    // answered again while the plan's version is unchanged (answer_cache.h). 0 keeps none.
    std::size_t answerCacheBytes = 16 * 1024 * 1024;
    // The methods served; null: every group built (BuildRegistry). Tests add their own.
    std::shared_ptr<const MethodRegistry> registry;
    std::size_t bodyLimit = 16 * 1024 * 1024; // larger request bodies get 413
    double sessionIdleMinutes = 8 * 60;       // a token unused this long (platform clock) expires
    double sessionTouchSeconds = 30; // a session's last use is written when it moved this much
    // A session checked this recently is trusted without the database: a logout or an idle end
    // on another server takes effect here within this time. 0: the database on every call.
    double sessionCacheSeconds = 2;
    double headerSeconds = 10; // from a request's first byte to the end of its header
    double idleSeconds = 120;  // a keep-alive connection without a request this long is closed
    std::size_t connectionsPerAddress = 256; // open connections one client address may hold
    // Password checks at a time (64 MiB each while logins come); 0 = all the cores but one.
    std::size_t passwordThreads = 0;
    std::size_t passwordQueue = 32;         // password checks that may wait; more get 503
    std::shared_ptr<spdlog::logger> logger; // one line per call; null = stderr at "info"
};

class AppServer {
public:
    explicit AppServer(ServerOptions options);
    ~AppServer();
    AppServer(const AppServer&) = delete;
    AppServer& operator=(const AppServer&) = delete;

    // Opens the store (creating the schema, and the demo data when asked), binds the listening
    // socket and starts the worker threads. Raises Exception with the reason on failure.
    void Start();
    // Stops accepting, closes the connections and joins the threads. Idempotent.
    void Stop();

    unsigned short Port() const; // the bound port (valid after Start)
    std::string Host() const;    // the bound address, e.g. "127.0.0.1"

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// --- Database set-up, for the program, fixtures and benchmarks --------------------------------

// Creates the tables, indexes and the NVL function when they do not exist yet.
void CreateDatabase(const std::string& db);

// Demo data (two branches, three airlines, a week of plans around `today`, operators of every
// role) into a database whose schema exists and that holds no branch yet; the demo operators'
// password is `password`. Raises when the database already has data.
void LoadDemoData(const std::string& db, const std::string& password, TDateTime today);
// The codes of the demo operators, in the order METHODS.md and the README list them.
std::vector<std::string> DemoOperators();

// Argon2id cost of a stored password. Interactive for real operators; Minimal only for test
// fixtures, where hundreds of logins would otherwise take seconds.
enum class PasswordCost { Interactive, Minimal };
std::string HashPassword(const std::string& password,
                         PasswordCost cost = PasswordCost::Interactive);

// Adds (or replaces the name and password of) an operator; optionally makes him a member of
// the operator group `group`, which is created when missing. He may work at every branch the
// database has at that moment (OPERFILIAL; SetOperatorBranches in branch_rights.h narrows it).
void AddOperator(const std::string& db, const std::string& code, const std::string& name,
                 const std::string& password, PasswordCost cost = PasswordCost::Interactive,
                 const std::string& group = "");

// Runs one SQL statement with its parameters bound in order of appearance (placeholders
// :p1, :p2, ... or any :name). For fixtures: rows the methods read. Null variants bind NULL,
// date-times bind as timestamps.
void ExecSql(const std::string& db, const std::string& sql,
             const std::vector<Variant>& params = {});

} // namespace appserver
