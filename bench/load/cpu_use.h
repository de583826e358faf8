#pragma once
// CPU time of the cluster's parts (PostgreSQL, the app servers, the balancer), of the driver
// itself and of the whole machine, from /proc: taken at the start and the end of the measured
// time, their difference says how many cores each part kept busy.
#include <map>
#include <string>
#include <vector>

namespace load {

struct CpuSample {
    std::map<std::string, double> seconds; // part -> CPU seconds used so far
    double machineBusy = 0;                // every core's non-idle seconds
};

// `groups`: the process groups of the cluster (ATE_CLUSTER_PIDS); each process in them is
// counted under its program's name (postgres, ate-appserver, haproxy).
CpuSample SampleCpu(const std::vector<int>& groups);

// Microseconds so far in which every task that wanted to run waited for the disk (the "full"
// line of /proc/pressure/io); -1 when the kernel does not say.
long long IoStallMicroseconds();

} // namespace load
