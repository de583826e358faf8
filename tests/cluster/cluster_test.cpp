// scripts/start-cluster: a cluster of two app servers over PostgreSQL behind HAProxy answers a
// login and calls through the balancer, and leaves nothing running (no process, no listening
// port, no folder) however it is stopped: Ctrl-C, SIGTERM, kill -9 of the script, or the end
// of the command it was given.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appserver/http_client.h"

namespace {

namespace fs = std::filesystem;
using testing_appserver::TestClient;

const char* const pgInitdb = "/usr/lib/postgresql/15/bin/initdb";
const char* const haproxy = "/usr/sbin/haproxy";
const char* const demoPassword = "Cluster-Test-1";

std::string WhyNotHere() {
    if (access(pgInitdb, X_OK) != 0)
        return std::string("PostgreSQL 15 is not installed (") + pgInitdb +
               "; Debian package postgresql-15)";
    if (access(haproxy, X_OK) != 0)
        return std::string("HAProxy is not installed (") + haproxy + "; Debian package haproxy)";
    return {};
}

// The script's way out under test.
enum class WayOut { CtrlC, Term, Kill9, CommandEnds };

struct Cluster {
    pid_t script = -1;
    int toCommand = -1; // the command's standard input (CommandEnds)
    std::string dir;
    unsigned short balancerPort = 0, pgPort = 0;
    std::vector<unsigned short> serverPorts;
    std::vector<pid_t> pids; // every process of the cluster, read while it runs
    pid_t postmaster = 0;
};

std::string EnvValue(const std::string& file, const std::string& name) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + "=", 0) == 0) {
            std::string v = line.substr(name.size() + 1), out;
            for (std::size_t i = 0; i < v.size(); ++i) // undo printf %q's backslashes
                if (v[i] != '\\' || ++i < v.size())
                    out += v[i];
            return out;
        }
    return {};
}

// Starts the script and reads its standard output up to the folder line of "ready".
Cluster Start(WayOut way) {
    int out[2], in[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(in), 0);
    Cluster c;
    c.script = fork();
    if (c.script == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(in[0], STDIN_FILENO);
        close(out[0]);
        close(in[1]);
        setenv("ATE_DEMO_PASSWORD", demoPassword, 1);
        const std::string script = std::string(ATE_SOURCE_DIR) + "/scripts/start-cluster";
        // The build folder as a person types it: relative to where the script starts.
        const fs::path buildDir = fs::path(ATE_APPSERVER_BIN_DIR).parent_path();
        if (chdir(buildDir.parent_path().c_str()) != 0)
            _exit(126);
        const std::string build = buildDir.filename().string();
        std::vector<const char*> argv = {
            script.c_str(), "--servers",       "2", "--port", "0", "--threads", "2", "--build",
            build.c_str(),  "--restart-delay", "1"};
        if (way == WayOut::CommandEnds) {
            argv.push_back("--");
            argv.push_back("head");
            argv.push_back("-n1");
        }
        argv.push_back(nullptr);
        execv(script.c_str(), const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    c.toCommand = in[1];
    FILE* text = fdopen(out[0], "r");
    char line[4096];
    while (std::fgets(line, sizeof line, text)) {
        std::string l = line;
        if (l.find("folder:") != std::string::npos) {
            std::istringstream words(l.substr(l.find("folder:") + 7));
            words >> c.dir;
            break;
        }
    }
    // The rest of the output is not read; the pipe's room is enough for it.
    if (c.dir.empty())
        return c;
    const std::string env = c.dir + "/cluster.env";
    const std::string url = EnvValue(env, "ATE_CLUSTER_URL");
    c.balancerPort = static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
    std::istringstream servers(EnvValue(env, "ATE_CLUSTER_SERVERS"));
    for (std::string s; servers >> s;)
        c.serverPorts.push_back(static_cast<unsigned short>(std::stoi(s.substr(s.rfind(':') + 1))));
    // PostgreSQL's port, from the servers' database location ("…@127.0.0.1:PORT/ate").
    const std::string db = EnvValue(env, "ATE_CLUSTER_DB");
    const auto slash = db.rfind('/'), colon = db.rfind(':', slash);
    if (slash != std::string::npos && colon != std::string::npos)
        c.pgPort = static_cast<unsigned short>(std::stoi(db.substr(colon + 1, slash - colon - 1)));
    std::istringstream pids(EnvValue(env, "ATE_CLUSTER_PIDS"));
    for (pid_t p; pids >> p;)
        c.pids.push_back(p);
    for (std::size_t i = 1; i <= c.serverPorts.size(); ++i) {
        std::ifstream pid(c.dir + "/server-" + std::to_string(i) + ".pid");
        pid_t p = 0;
        if (pid >> p)
            c.pids.push_back(p);
    }
    std::ifstream postmaster(c.dir + "/pgdata/postmaster.pid");
    pid_t p = 0;
    if (postmaster >> p)
        c.pids.push_back(p);
    c.postmaster = p;
    return c;
}

// The processes whose parent is `parent` (PostgreSQL's backends, each in a session of its own).
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
            continue;
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string state;
        pid_t ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

bool Alive(pid_t pid) {
    if (kill(pid, 0) != 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string word, state;
    stat >> word >> word >> state; // pid, (name), state; a zombie has finished
    return state != "Z";
}

bool Listening(unsigned short port) {
    try {
        boost::asio::io_context ioc;
        boost::asio::ip::tcp::socket socket(ioc);
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Waits (at most 30 s) for the cluster to be gone; what still runs, as text.
std::string Leftovers(const Cluster& c) {
    std::string left;
    for (int i = 0; i < 300; ++i) {
        left.clear();
        for (pid_t p : c.pids)
            if (Alive(p))
                left += " process " + std::to_string(p);
        for (unsigned short port : {c.balancerPort, c.pgPort})
            if (Listening(port))
                left += " port " + std::to_string(port);
        for (unsigned short port : c.serverPorts)
            if (Listening(port))
                left += " port " + std::to_string(port);
        if (fs::exists(c.dir))
            left += " folder " + c.dir;
        if (left.empty())
            return left;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return left;
}

class ClusterTest : public ::testing::TestWithParam<WayOut> {
protected:
    void SetUp() override {
        if (std::string why = WhyNotHere(); !why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_P(ClusterTest, AnswersThroughTheBalancerAndLeavesNothingRunning) {
    Cluster c = Start(GetParam());
    ASSERT_FALSE(c.dir.empty()) << "start-cluster did not say it was ready";
    ASSERT_EQ(c.serverPorts.size(), 2u);
    ASSERT_NE(c.pgPort, 0u);
    // Process ids: PostgreSQL's runner and postmaster, two keepers and two servers, HAProxy.
    EXPECT_EQ(c.pids.size(), 7u);
    {
        TestClient client(c.balancerPort);
        const std::string token = client.Login("ANA", demoPassword, "0001");
        ASSERT_FALSE(token.empty()) << client.last.body;
        // Consecutive calls are dealt to both servers; each one knows the session.
        for (int call = 0; call < 4; ++call) {
            const auto answer = client.Rpc(token, "GetParamComis", {Variant("0001")});
            EXPECT_TRUE(answer.ok)
                << "call " << call << ": " << answer.status << " " << answer.error;
        }
        EXPECT_EQ(client.Login("ANA", "wrong", "0001"), "");
        EXPECT_EQ(client.last.status, 401u);
    }
    // PostgreSQL's own processes and the servers' sessions with it.
    const std::vector<pid_t> backends = ChildrenOf(c.postmaster);
    EXPECT_GE(backends.size(), 5u);
    c.pids.insert(c.pids.end(), backends.begin(), backends.end());
    switch (GetParam()) {
    case WayOut::CtrlC:
        kill(c.script, SIGINT);
        break;
    case WayOut::Term:
        kill(c.script, SIGTERM);
        break;
    case WayOut::Kill9:
        kill(c.script, SIGKILL);
        break;
    case WayOut::CommandEnds:
        EXPECT_EQ(write(c.toCommand, "\n", 1), 1);
        break;
    }
    int status = 0;
    ASSERT_EQ(waitpid(c.script, &status, 0), c.script);
    close(c.toCommand);
    if (GetParam() == WayOut::CommandEnds) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(Leftovers(c), "");
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ClusterTest,
                         ::testing::Values(WayOut::CtrlC, WayOut::Term, WayOut::Kill9,
                                           WayOut::CommandEnds),
                         [](const auto& info) {
                             switch (info.param) {
                             case WayOut::CtrlC:
                                 return "CtrlC";
                             case WayOut::Term:
                                 return "Term";
                             case WayOut::Kill9:
                                 return "Kill9";
                             default:
                                 return "CommandEnds";
                             }
                         });

} // namespace
