/*
 * Reads CPU time from Linux's /proc as running totals, of which a caller subtracts two samples.
 * SampleCpu first lists every process through ReadStat and only then picks the cluster's, since a
 * child is recognised by its parent. The driver and the whole machine come from files of their
 * own, and IoStallMicroseconds reads the kernel's pressure figures. A process whose stat can no
 * longer be read, having ended meanwhile, is left out.
 */
#include "bench/load/cpu_use.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace load {

namespace {

struct Stat {
    std::string name;
    int pid = 0, parent = 0, group = 0;
    double seconds = 0;
};

bool ReadStat(const std::string& path, Stat& out) {
    std::ifstream in(path);
    std::string text;
    if (!std::getline(in, text))
        return false;
    // The name stands in parentheses and may itself hold spaces or parentheses, so it runs from
    // the first "(" to the last ")".
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    out.name = text.substr(open + 1, close - open - 1);
    // Skips ") ". From here f[n] is field n + 3 of the line, so utime, field 14, is f[11].
    std::istringstream rest(text.substr(close + 2));
    std::vector<std::string> f; // from field 3 (state) on
    for (std::string w; rest >> w;)
        f.push_back(w);
    if (f.size() < 13)
        return false;
    // Times are in clock ticks: at 100 a second, 250 ticks are 2.5 seconds.
    static const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    out.pid = std::stoi(text.substr(0, open));
    out.parent = std::stoi(f[1]);                               // field 4: ppid
    out.group = std::stoi(f[2]);                                // field 5: pgrp
    out.seconds = (std::stod(f[11]) + std::stod(f[12])) / tick; // 14, 15: utime, stime
    return true;
}

} // namespace

CpuSample SampleCpu(const std::vector<int>& groups) {
    CpuSample s;
    std::vector<Stat> all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        // Only the directories named by a number are processes.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit))
            continue;
        Stat st;
        if (ReadStat(entry.path().string() + "/stat", st))
            all.push_back(std::move(st));
    }
    // The groups' processes, and their children in sessions of their own (PostgreSQL's
    // backends).
    std::vector<int> members;
    // A pass of its own, because a child may be listed before its parent. It reaches one level
    // down: a grandchild outside the groups is not counted.
    for (const Stat& st : all)
        if (std::find(groups.begin(), groups.end(), st.group) != groups.end())
            members.push_back(st.pid);
    for (const Stat& st : all) {
        const bool member = std::find(members.begin(), members.end(), st.pid) != members.end() ||
                            std::find(members.begin(), members.end(), st.parent) != members.end();
        if (member && (st.name == "postgres" || st.name == "ate-appserver" || st.name == "haproxy"))
            s.seconds[st.name] += st.seconds;
    }
    Stat self;
    if (ReadStat("/proc/self/stat", self))
        s.seconds["bench_load"] = self.seconds;
    std::ifstream stat("/proc/stat");
    std::string cpu;
    stat >> cpu;
    std::vector<double> ticks;
    // Stops at eight figures because the next two, guest times, are already contained in user and
    // nice.
    for (double t; ticks.size() < 8 && stat >> t;)
        ticks.push_back(t);
    if (ticks.size() >= 5) {
        double busy = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            if (i != 3 && i != 4) // idle, iowait
                busy += ticks[i];
        s.machineBusy = busy / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return s;
}

long long IoStallMicroseconds() {
    std::ifstream in("/proc/pressure/io");
    for (std::string line; std::getline(in, line);) {
        // The file also has a "some" line, for times when at least one task waited.
        if (line.rfind("full", 0) != 0)
            continue;
        const auto at = line.find("total=");
        if (at != std::string::npos)
            return std::stoll(line.substr(at + 6));
    }
    return -1;
}

} // namespace load
