// bench_load: the day's peak. Simulated operators, each with his own session, work on the
// plans of the next days (many of them on the same few popular flights) through the cluster
// that scripts/start-cluster runs; at the end the store is checked against the driver's record
// of every write. Prints the p50 and p99 of every call kind, the errors and the conflicts
// refused, and appends the run's figures to --figures as one JSON line.
//
//   scripts/start-cluster --servers 4 -- build/release/bin/bench_load --operators 500
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "appserver/branch_rights.h"
#include "appserver/server.h"
#include "bench/load/cpu_use.h"
#include "bench/load/end_check.h"
#include "bench/load/operator.h"
#include "bench/load/options.h"
#include "bench/load/plans.h"
#include "platform/data/clock.h"

namespace {

using namespace load;

// Must stay the beginning of what Code writes: the end check picks out the driver's history
// entries by it.
const std::string operatorPrefix = "LD";

// Code(7) is "LD0007". The four digits are a minimum width, so 10000 gives "LD10000", which still
// fits the buffer.
std::string Code(int i) {
    char code[16];
    std::snprintf(code, sizeof code, "LD%04d", i);
    return code;
}

// One password, drawn anew for each run, serves all the driver's operators; main hands the same
// string to AddOperators and to each OperatorSetup.
std::string RandomPassword() {
    std::random_device random;
    std::string s;
    for (int i = 0; i < 24; ++i)
        s += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    return s;
}

// The driver's operators, with a cheap password hash: the peak is the work before a departure
// wave, not the logins of the shift (those are measured in bench_server_hostile). Operator i
// works at branch 0002 when i is a multiple of 5, else at 0001; LD0000 at both, to list plans.
void AddOperators(const Options& o, const std::string& password) {
    const bool sqlite = o.db.rfind("sqlite:", 0) == 0;
    // SQLite lets one connection write at a time, so more threads would only wait for each other's
    // locks there.
    const int threads = sqlite ? 1 : 6;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // Thread t takes every threads-th number: with 6 threads, thread 1 adds operators 1,
            // 7, 13 and so on. The upper bound is included because number 0 is the extra operator
            // that lists the plans.
            for (int i = t; i <= o.operators; i += threads) {
                appserver::AddOperator(o.db, Code(i), "Operador de carga " + std::to_string(i),
                                       password, appserver::PasswordCost::Minimal, "02");
                // LD0000 gets no branch list here; main opens its sessions at both branches.
                if (i > 0)
                    appserver::SetOperatorBranches(o.db, Code(i), {i % 5 == 0 ? "0002" : "0001"});
            }
        });
    for (auto& w : workers)
        w.join();
}

// kill -9 of the cluster's app server `index` (its keeper starts it again).
std::string KillServer(const Options& o) {
    const std::string file = o.clusterDir + "/server-" + std::to_string(o.killServer) + ".pid";
    std::ifstream in(file);
    long pid = 0;
    // kill() takes 0 and negative numbers as process groups or as every process it may signal, and
    // 1 is the init process, so an empty or garbled pid file must end here.
    if (!(in >> pid) || pid <= 1)
        return "no pid in " + file;
    if (kill(static_cast<pid_t>(pid), SIGKILL) != 0)
        return "kill -9 " + std::to_string(pid) + " failed";
    return "app server " + std::to_string(o.killServer) + " (pid " + std::to_string(pid) +
           ") killed with SIGKILL";
}

// The figures of each call kind for the JSON line. The largest value needs its own test for an
// empty list, since max_element then returns the end, which may not be read; Quantile handles that
// case itself.
nlohmann::json Figures(const std::map<std::string, KindFigures>& kinds) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [name, k] : kinds)
        j[name] = {{"calls", k.ms.size()},
                   {"p50", Quantile(k.ms, 0.5)},
                   {"p99", Quantile(k.ms, 0.99)},
                   {"max", k.ms.empty() ? 0 : *std::max_element(k.ms.begin(), k.ms.end())},
                   {"errors", k.errors},
                   {"conflicts", k.conflicts},
                   {"write", k.write}};
    return j;
}

} // namespace

// Runs in fixed phases: add the operators, list the plans, start one thread per operator, sample
// the machine while they work, join them, merge their figures, and only then compare the ledger
// with the store. Exit status 0 means a clean end check, 1 an end check that is not clean or an
// exception during the run, and 2 options that could not be parsed.
int main(int argc, char** argv) {
    Options o;
    try {
        o = ParseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "bench_load: " << e.what() << "\n";
        return 2;
    }
    try {
        const std::string password = RandomPassword();
        const auto setupStart = Clock::now();
        AddOperators(o, password);
        std::printf("bench_load: %d operators added in %.1f s\n", o.operators,
                    std::chrono::duration<double>(Clock::now() - setupStart).count());

        // The operators keep a pointer to this catalog, so it is filled before their threads start
        // and has to outlive them.
        PlanCatalog plans;
        {
            // The block ends the listing connection before the load begins. One connection serves
            // both branches, with a session opened for each in turn.
            TNetConnection net;
            net.SetHost(o.viaBalancer ? o.balancer : o.servers.front());
            net.Connect();
            for (const char* branch : {"0001", "0002"}) {
                net.OpenSession(Code(0), password, branch);
                plans.Discover(net, branch, Date(), 3, o.popularPlans);
            }
        }
        long writable = 0;
        std::string popular;
        for (const Plan& p : plans.Plans()) {
            writable += p.writable;
            if (p.popular)
                popular += (popular.empty() ? "" : ", ") + p.text;
        }
        std::printf("bench_load: %zu plans of 3 days at 2 branches, %ld of them changed by the "
                    "operators; popular: %s\n",
                    plans.Plans().size(), writable, popular.c_str());

        // The 200 ms leave time to create the threads before the first login is due.
        const auto start = Clock::now() + std::chrono::milliseconds(200);
        auto after = [](Clock::time_point t, double seconds) {
            return t + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(seconds));
        };
        // The last login is due just before the ramp ends; two mean think times more let the late
        // operators get into their work before anything is measured.
        const auto measureFrom = after(start, o.ramp + 2 * o.think);
        const auto stopAt = after(measureFrom, o.seconds);

        std::vector<std::unique_ptr<SimulatedOperator>> operators;
        for (int i = 1; i <= o.operators; ++i) {
            OperatorSetup s;
            s.code = Code(i);
            s.password = password;
            // Has to follow the same rule as AddOperators, which gave the operator the right to
            // this one branch.
            s.branch = i % 5 == 0 ? "0002" : "0001";
            // With four servers, operator 6 gets the list 2, 3, 0, 1, so the first choices are
            // spread evenly over the servers.
            if (o.viaBalancer) {
                s.host = o.balancer;
            } else {
                // Every server, beginning with the operator's own: the client goes on with the
                // next when the one in use does not answer.
                for (std::size_t k = 0; k < o.servers.size(); ++k)
                    s.host += (k ? "," : "") + o.servers[(i + k) % o.servers.size()];
            }
            s.plans = &plans;
            s.think = o.think;
            s.popularShare = o.popularShare;
            // Gives each operator his own repeatable random sequence: run seed 1 and operator 5
            // make 7924. Runs with neighbouring seeds share no operator seed as long as there are
            // fewer than 7920 operators.
            s.seed = o.seed * 7919u + static_cast<unsigned>(i);
            // Spreads the logins evenly over the ramp: with 500 operators and a ramp of 10 s,
            // operator 1 logs in at once and operator 251 after 5 s.
            s.loginAt = after(start, o.ramp * (i - 1) / o.operators);
            s.measureFrom = measureFrom;
            s.stopAt = stopAt;
            operators.push_back(std::make_unique<SimulatedOperator>(std::move(s)));
        }
        std::vector<std::thread> threads;
        threads.reserve(operators.size());
        // Each thread holds a reference to its element of the vector, so the vector must not
        // change until the threads are joined.
        for (auto& op : operators)
            threads.emplace_back([&op] { op->Run(); });
        std::this_thread::sleep_until(measureFrom);
        const CpuSample cpuFrom = SampleCpu(o.groups);
        std::string killed;
        // Each second: the server killed when it is time, and how long the disk stalled.
        std::map<int, double> ioStallMs;
        long long stallBefore = IoStallMicroseconds();
        // A fraction at the end makes a shorter last step: 2.5 s measured gives seconds 0, 1 and
        // 2, the last one ending at stopAt.
        for (int second = 0; after(measureFrom, second) < stopAt; ++second) {
            const auto next = std::min(after(measureFrom, second + 1), stopAt);
            // A kill set for 10.4 s happens in the step of second 10, before that step's closing
            // sleep. KillServer returns a text on failure too, so it is tried once only; a
            // negative killAt turns it off.
            if (o.killAt >= 0 && killed.empty() && o.killAt < second + 1) {
                std::this_thread::sleep_until(after(measureFrom, o.killAt));
                killed = KillServer(o);
                std::printf("bench_load: %.1f s into the measured time, %s\n", o.killAt,
                            killed.c_str());
                // Shows the line at the moment of the kill even when the output goes to a pipe or
                // a file, where it would otherwise wait in the buffer.
                std::fflush(stdout);
            }
            std::this_thread::sleep_until(next);
            const long long stall = IoStallMicroseconds();
            // The counter is cumulative, so a second's stall is the difference of two readings; a
            // negative reading leaves the second out. A growth of 250000 microseconds is kept as
            // 250 ms, one below 100000 is dropped.
            if (stall >= 0 && stallBefore >= 0 && stall - stallBefore >= 100000)
                ioStallMs[second] = (stall - stallBefore) / 1000.0;
            stallBefore = stall;
        }
        // Taken before the joins, so the calls still finishing after stopAt do not add to the CPU
        // time that is divided by the measured seconds.
        const CpuSample cpuTo = SampleCpu(o.groups);
        for (auto& t : threads)
            t.join();

        // The operators' figures and ledgers have no lock; they may be read from here on because
        // their threads have ended.
        Latencies all;
        Ledger ledger;
        long loginFailures = 0, ruleRefusals = 0;
        std::map<std::string, long> texts;
        for (auto& op : operators) {
            all.Merge(op->latencies);
            ledger.insert(ledger.end(), op->ledger.begin(), op->ledger.end());
            loginFailures += op->loginFailures;
            ruleRefusals += op->ruleRefusals;
            for (const auto& [text, n] : op->errorTexts)
                texts[text] += n;
        }

        std::printf("\n%d operators, %zu app server(s) %s, %s, think %.1f s, %.0f s measured\n\n",
                    o.operators, o.servers.size(),
                    o.viaBalancer ? "behind the balancer" : "called directly",
                    o.db.rfind("sqlite:", 0) == 0 ? "SQLite" : "PostgreSQL", o.think, o.seconds);
        std::printf(
            "| call | kind | calls | p50 ms | p99 ms | max ms | errors | conflicts refused |\n"
            "|---|---|---|---|---|---|---|---|\n");
        // The raw values of all kinds are pooled, because a p99 over all reads cannot be worked
        // out from the p99 of each kind.
        std::vector<double> reads, writes;
        long errors = 0, conflicts = 0, calls = 0;
        for (const auto& [name, k] : all.Kinds()) {
            std::printf("| %s | %s | %zu | %.2f | %.2f | %.1f | %ld | %ld |\n", name.c_str(),
                        k.write ? "write" : "read", k.ms.size(), Quantile(k.ms, 0.5),
                        Quantile(k.ms, 0.99),
                        k.ms.empty() ? 0.0 : *std::max_element(k.ms.begin(), k.ms.end()), k.errors,
                        k.conflicts);
            auto& into = k.write ? writes : reads;
            into.insert(into.end(), k.ms.begin(), k.ms.end());
            errors += k.errors;
            conflicts += k.conflicts;
            calls += static_cast<long>(k.ms.size());
        }
        std::printf("| all reads | read | %zu | %.2f | %.2f | | | |\n", reads.size(),
                    Quantile(reads, 0.5), Quantile(reads, 0.99));
        std::printf("| all writes | write | %zu | %.2f | %.2f | | | |\n", writes.size(),
                    Quantile(writes, 0.5), Quantile(writes, 0.99));
        std::printf("\n%.0f calls/s answered, %ld errors, %ld conflicts refused, %ld refused by "
                    "a rule of the plan, %ld failed login attempts\n",
                    calls / o.seconds, errors, conflicts, ruleRefusals, loginFailures);
        for (const auto& [text, n] : texts)
            std::printf("  %ld × %s\n", n, text.c_str());
        if (!all.SlowBySecond().empty()) {
            std::printf("\nCalls over %.0f ms, by the second of the measured time they began in:",
                        slowMs);
            for (const auto& [second, n] : all.SlowBySecond())
                std::printf(" %ds: %ld,", second, n);
            std::printf("\n");
        }
        if (!ioStallMs.empty()) {
            std::printf("Seconds in which every waiting task waited for the disk 100 ms or more:");
            for (const auto& [second, ms] : ioStallMs)
                std::printf(" %ds: %.0f ms,", second, ms);
            std::printf("\n");
        }
        nlohmann::json cores = nlohmann::json::object();
        std::printf("\nCores kept busy over the measured time:");
        // CPU seconds over measured seconds are cores: 30 CPU seconds in a 20 s run print as 1.50.
        // A part that the first sample did not have counts from zero.
        for (const auto& [part, seconds] : cpuTo.seconds) {
            auto from = cpuFrom.seconds.find(part);
            const double used =
                (seconds - (from == cpuFrom.seconds.end() ? 0 : from->second)) / o.seconds;
            cores[part] = used;
            std::printf(" %s %.2f,", part.c_str(), used);
        }
        const double machine = (cpuTo.machineBusy - cpuFrom.machineBusy) / o.seconds;
        cores["machine"] = machine;
        std::printf(" the whole machine %.2f of %u\n", machine,
                    std::thread::hardware_concurrency());

        // Comes after the joins, when the ledger holds the outcome of the last write too. It is
        // given the database itself, not the servers under load.
        const EndCheck check = CheckAgainstStore(o.db, ledger, operatorPrefix);
        std::printf("\nEnd check: %ld writes sent (%ld accepted, %ld refused, %ld unanswered); "
                    "%ld history entries of the driver's operators in the store\n",
                    check.accepted + check.refused + check.unknown, check.accepted, check.refused,
                    check.unknown, check.historyEntries);
        std::printf("  accepted and missing: %ld; stored twice or more: %ld; refused yet stored: "
                    "%ld; unanswered that happened: %ld; class cancellations with nothing "
                    "left to cancel: %ld -> %s\n",
                    check.missing, check.doubled, check.refusedFound, check.unknownFound,
                    check.emptyCancels, check.Clean() ? "clean" : "NOT CLEAN");
        for (const auto& p : check.problems)
            std::printf("  %s\n", p.c_str());

        if (!o.figures.empty()) {
            // The two maps by second have integer keys, which the JSON library writes as a list of
            // pairs, such as [[12,3]], not as an object; whoever reads the figures has to expect
            // that.
            nlohmann::json run = {
                {"label", o.label},
                {"operators", o.operators},
                {"servers", o.servers.size()},
                {"database", o.db.rfind("sqlite:", 0) == 0 ? "sqlite" : "postgresql"},
                {"via", o.viaBalancer ? "balancer" : "direct"},
                {"seconds", o.seconds},
                {"think", o.think},
                {"killed", killed},
                {"calls_per_second", calls / o.seconds},
                {"read_p50", Quantile(reads, 0.5)},
                {"read_p99", Quantile(reads, 0.99)},
                {"write_p50", Quantile(writes, 0.5)},
                {"write_p99", Quantile(writes, 0.99)},
                {"errors", errors},
                {"conflicts", conflicts},
                {"rule_refusals", ruleRefusals},
                {"login_failures", loginFailures},
                {"writes_accepted", check.accepted},
                {"end_check_clean", check.Clean()},
                {"end_check",
                 {{"missing", check.missing},
                  {"doubled", check.doubled},
                  {"refused_found", check.refusedFound},
                  {"unanswered", check.unknown},
                  {"unanswered_found", check.unknownFound},
                  {"empty_cancels", check.emptyCancels},
                  {"history_entries", check.historyEntries}}},
                {"cores", cores},
                {"slow_by_second", all.SlowBySecond()},
                {"io_stall_ms_by_second", ioStallMs},
                {"kinds", Figures(all.Kinds())}};
            // Opened for appending, so the runs collect in one file, a line each.
            std::ofstream(o.figures, std::ios::app) << run.dump() << "\n";
        }
        // A run with errors or conflicts still ends with 0; only the end check decides.
        return check.Clean() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "bench_load: " << e.what() << "\n";
        return 1;
    }
}
