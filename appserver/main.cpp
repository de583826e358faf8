// ate-appserver: serves the object Ate01500.rdmAlteraPlanoVoo over HTTP until SIGINT/SIGTERM.
#include <spdlog/spdlog.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "appserver/connection_limits.h"
#include "appserver/log_sink.h"
#include "appserver/operator_command.h"
#include "appserver/server.h"
#include "platform/data/exceptions.h"

namespace {

// The defaults quoted here are text only: the database, the listen address and the log level are
// set in main, so a change there must be repeated here. It goes to standard output for --help and
// to standard error after a bad option.
const char* const usage =
    "Usage: ate-appserver [--db sqlite:PATH | --db postgresql://USER:PW@HOST:PORT/DB]\n"
    "                     [--listen HOST:PORT] [--demo] [--log-level LEVEL] [--threads N]\n"
    "                     [--db-connections N]\n"
    "                     [--password-threads N] [--answer-cache-mb N]\n"
    "\n"
    "  --db         the database (env ATE_DB); default sqlite:data/ate.db. The schema is\n"
    "               created when missing; a new default database gets the demo data.\n"
    "  --listen     address to listen on (env ATE_LISTEN); default 127.0.0.1:8093\n"
    "  --demo       load the demo data into a database without branches; the demo\n"
    "               operators' password is taken from ATE_DEMO_PASSWORD\n"
    "  --log-level  trace, debug, info (default), warn, error or off\n"
    "  --threads    worker threads and database connections; default one per core\n"
    "  --db-connections  the most database connections this server holds (reads,\n"
    "               writes, logins); fewer worker threads when the threads would need\n"
    "               more. Across all servers on one PostgreSQL, keep the sum under its\n"
    "               max_connections. Default: as many as the threads need\n"
    "  --password-threads  password checks at a time (64 MiB each while logins come);\n"
    "               default all the cores but one\n"
    "  --answer-cache-mb  on PostgreSQL, the services answers kept in memory and answered\n"
    "               again while their plan is unchanged; default 16, 0 keeps none\n"
    "\n"
    "Usage: ate-appserver [--db DB] operator COMMAND   keeps the operators who may log in\n";

// An unset variable and one set to nothing both give "", so main falls back to its default in
// either case.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// Returns 2 for a mistake in the options or the demo setup, 1 when the database check or the start
// fails, and 0 after --help or a stop by signal; the operator command returns its own code.
int main(int argc, char** argv) {
    appserver::ServerOptions options;
    std::string db = Env("ATE_DB");
    std::string listen = Env("ATE_LISTEN");
    std::string level = "info";
    bool defaultDb = false;
    std::vector<std::string> operatorWords; // after "operator": the operator command
    bool operatorCommand = false;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "operator") {
                operatorCommand = true;
                // The words after "operator" are not parsed here, so --db must come before it.
                // When it is the last word the range is empty.
                operatorWords.assign(argv + i + 1, argv + argc);
                break;
            }
            // Moves the loop's own i on to the value, so the loop's ++i then steps past it.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    throw Exception("Option " + arg + " needs a value.");
                return argv[++i];
            };
            if (arg == "--db") {
                // Replaces what ATE_DB gave, as the environment was read before the loop; of a
                // repeated option the last one counts.
                db = value();
            } else if (arg == "--listen") {
                listen = value();
            } else if (arg == "--demo") {
                options.demo = true;
            } else if (arg == "--log-level") {
                level = value();
            } else if (arg == "--threads") {
                options.threads = std::stoi(value());
            } else if (arg == "--db-connections") {
                options.dbConnections = std::stoi(value());
                if (options.dbConnections <= 0)
                    throw Exception("--db-connections takes a number above 0.");
            } else if (arg == "--password-threads") {
                options.passwordThreads = static_cast<std::size_t>(std::stoul(value()));
            } else if (arg == "--answer-cache-mb") {
                const double mb = std::stod(value());
                // Written as a negation so that NaN, which std::stod accepts, is refused too. The
                // upper bound also stops infinity before the cast to size_t. 0.5 passes and gives
                // 524288 bytes.
                if (!(mb >= 0) || mb > 1024 * 1024)
                    throw Exception("--answer-cache-mb takes a number of megabytes, 0 or more.");
                options.answerCacheBytes = static_cast<std::size_t>(mb * 1024 * 1024);
            } else if (arg == "--help" || arg == "-h") {
                std::cout << usage << appserver::operatorUsage;
                return 0;
            } else {
                throw Exception("Unknown option " + arg + ".");
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "ate-appserver: " << e.what() << "\n\n" << usage;
        return 2;
    }
    // Only a database left unnamed sets defaultDb; giving the same path through --db does not, and
    // so does not bring in the demo data by itself.
    if (db.empty()) {
        db = "sqlite:data/ate.db";
        defaultDb = true;
    }
    options.db = db;
    if (operatorCommand)
        return appserver::RunOperatorCommand(operatorWords, db, appserver::ReadSecretFromTerminal,
                                             std::cout, std::cerr);
    options.listen = listen.empty() ? "127.0.0.1:8093" : listen;
    options.demoPassword = Env("ATE_DEMO_PASSWORD");

    auto log = appserver::MakeServerLogger(); // buffered: written by a thread of its own
    // from_str answers off for a name it does not know, so off counts only when it was typed:
    // "verbose" ends with code 2.
    auto parsed = spdlog::level::from_str(level);
    if (parsed == spdlog::level::off && level != "off") {
        std::cerr << "ate-appserver: unknown log level " << level << "\n";
        return 2;
    }
    log->set_level(parsed);
    options.logger = log;
    // The embedded default starts usable: demo data on first start when a password is set.
    if (defaultDb && !options.demoPassword.empty())
        options.demo = true;
    if (options.demo && options.demoPassword.empty()) {
        std::cerr << "ate-appserver: --demo needs the demo operators' password in the "
                     "environment variable ATE_DEMO_PASSWORD.\n";
        return 2;
    }

    // A database nobody can log in to is not created (nor served): the operator comes first.
    if (!options.demo) {
        try {
            if (std::string why = appserver::WhyNobodyCanLogIn(options.db); !why.empty()) {
                // The line is only buffered here; the sink's destructor writes it as main returns.
                log->error("{}", why);
                return 1;
            }
        } catch (const std::exception& e) {
            log->error("{}", e.what());
            return 1;
        }
    }

    // Signals are taken synchronously: the main thread waits for one, then stops the server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before the server starts its threads, which inherit this mask: a thread with
    // SIGTERM unblocked could take it, and the process would end without Stop. The log's writer
    // thread already runs, but blocks signals itself.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The limit is raised at every log level, since the argument is evaluated before debug decides
    // whether to write.
    log->debug("open descriptors allowed: {}", appserver::RaiseDescriptorLimit());
    appserver::ReturnLargeBlocks();
    // Declared after the logger and the options, so it is destroyed before them.
    appserver::AppServer server(options);
    try {
        server.Start();
    } catch (const std::exception& e) {
        log->error("{}", e.what());
        return 1;
    }
    int received = 0;
    // A signal that arrived during Start is still pending, so this returns at once and the server
    // stops in the normal way.
    sigwait(&signals, &received);
    log->info("signal {}: stopping", received);
    // The signals stay blocked here, so a second SIGTERM does not cut the stop short.
    server.Stop();
    return 0;
}
