#pragma once
// The driver's options; the cluster's addresses and database come from the environment that
// scripts/start-cluster gives the command it runs (ATE_CLUSTER_*).
#include <string>
#include <vector>

namespace load {

struct Options {
    int operators = 100;
    double seconds = 60;       // measured time, after every operator has logged in
    double ramp = 10;          // the logins are spread over this many seconds
    double think = 2;          // mean think time between an operator's steps, seconds
    unsigned seed = 1;         // the run's random choices
    int popularPlans = 3;      // plans of the day at each branch that most operators work on
    double popularShare = 0.3; // share of the plans opened that are popular ones
    bool viaBalancer = true;   // false: each operator talks to the app servers, failing over itself
    double killAt = -1;        // seconds into the measured time: kill -9 one app server
    int killServer = 2;        // which one (server-N.pid of the cluster's folder)
    std::string label;         // names the run in the figures file
    std::string figures;       // a file the run's figures are appended to (one JSON line)

    std::string balancer;             // HOST:PORT (ATE_CLUSTER_URL)
    std::vector<std::string> servers; // HOST:PORT each (ATE_CLUSTER_SERVERS)
    std::string db;                   // the servers' database (ATE_CLUSTER_DB)
    std::string clusterDir;           // ATE_CLUSTER_DIR
    std::vector<int> groups;          // the cluster's process groups (ATE_CLUSTER_PIDS)
};

// Raises Exception with the usage for a bad or missing option.
Options ParseOptions(int argc, char** argv);

extern const char* const usage;

} // namespace load
