/*
 * Turns the command line and the ATE_CLUSTER_* environment into one checked Options. The arguments
 * are read first, from left to right, so a repeated option keeps its last value; the environment
 * follows, and the checks come last. A failure at any stage raises Exception, so the caller gets a
 * complete Options or none.
 */
#include "bench/load/options.h"

#include <cstdlib>
#include <sstream>

#include "platform/data/exceptions.h"

namespace load {

const char* const usage =
    "Usage: bench_load [--operators N] [--seconds S] [--ramp S] [--think S] [--seed N]\n"
    "                  [--popular N] [--popular-share F] [--direct] [--kill-at S]\n"
    "                  [--kill-server N] [--label TEXT] [--figures FILE]\n"
    "Runs inside scripts/start-cluster (which sets ATE_CLUSTER_URL, ATE_CLUSTER_SERVERS,\n"
    "ATE_CLUSTER_DB and ATE_CLUSTER_DIR):\n"
    "  scripts/start-cluster --servers 4 -- build/release/bin/bench_load --operators 500\n";

namespace {
// An unset variable reads as an empty string, because a std::string must not be built from a null
// pointer. The checks below therefore treat unset and empty alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
} // namespace

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference and moves it onto the value, so the loop's own ++i then steps
        // past it: for "--operators 500" i goes from 1 to 2 here and to 3 in the loop. Call it
        // once per option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw Exception("Option " + arg + " needs a value.\n" + usage);
            return argv[++i];
        };
        try {
            if (arg == "--operators")
                o.operators = std::stoi(value());
            else if (arg == "--seconds")
                o.seconds = std::stod(value());
            else if (arg == "--ramp")
                o.ramp = std::stod(value());
            else if (arg == "--think")
                o.think = std::stod(value());
            else if (arg == "--seed")
                o.seed = static_cast<unsigned>(std::stoul(value()));
            else if (arg == "--popular")
                o.popularPlans = std::stoi(value());
            else if (arg == "--popular-share")
                o.popularShare = std::stod(value());
            else if (arg == "--direct")
                o.viaBalancer = false;
            else if (arg == "--kill-at")
                o.killAt = std::stod(value());
            else if (arg == "--kill-server")
                o.killServer = std::stoi(value());
            else if (arg == "--label")
                o.label = value();
            else if (arg == "--figures")
                o.figures = value();
            else
                throw Exception("Unknown option " + arg + ".\n" + usage);
        } catch (const std::logic_error&) {
            // std::stoi, std::stod and std::stoul throw invalid_argument for "abc" and
            // out_of_range for a number too large; both derive from logic_error.
            throw Exception("Option " + arg + " needs a number.\n" + usage);
        }
    }
    o.balancer = Env("ATE_CLUSTER_URL");
    o.db = Env("ATE_CLUSTER_DB");
    o.clusterDir = Env("ATE_CLUSTER_DIR");
    std::istringstream servers(Env("ATE_CLUSTER_SERVERS"));
    for (std::string s; servers >> s;)
        o.servers.push_back(s);
    // Reading stops at the first word that is not an integer. The list may stay empty: no check
    // below asks for it.
    std::istringstream groups(Env("ATE_CLUSTER_PIDS"));
    for (int g; groups >> g;)
        o.groups.push_back(g);
    if (o.balancer.empty() || o.db.empty() || o.servers.empty())
        throw Exception("ATE_CLUSTER_URL, ATE_CLUSTER_SERVERS and ATE_CLUSTER_DB are not set: run "
                        "the driver inside scripts/start-cluster.\n" +
                        std::string(usage));
    if (o.operators < 1 || o.seconds <= 0 || o.think <= 0 || o.ramp < 0)
        throw Exception("--operators, --seconds and --think must be above 0.\n" +
                        std::string(usage));
    // The default of -1 means no kill, while 0 already counts as one.
    if (o.killAt >= 0 && o.clusterDir.empty())
        throw Exception("--kill-at needs ATE_CLUSTER_DIR (the cluster's folder).");
    return o;
}

} // namespace load
