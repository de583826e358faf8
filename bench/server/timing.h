#pragma once
// Timing helpers shared by the server benchmarks: one thread's median and rate over a span, and
// the total rate of a piece of work run on many threads at once.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "bench/server/load_driver.h"

namespace benchtime {

using load::Clock;

struct Timing {
    double medianUs = 0;
    double perSecond = 0;
};

// `fn` warmed up, then run in a loop for `seconds`: the median call and calls per second.
template <class Fn> Timing TimeOneThread(double seconds, Fn fn) {
    std::vector<double> us;
    for (int i = 0; i < 50; ++i)
        fn(); // warm
    const auto start = Clock::now();
    const auto stop =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < stop) {
        const auto t0 = Clock::now();
        fn();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::nth_element(us.begin(), us.begin() + us.size() / 2, us.end());
    return {us[us.size() / 2], us.size() / elapsed};
}

// `threads` threads, each running the work `make(i)` gives it, for `seconds`; their total rate.
inline double ThroughputAllCores(int threads, double seconds,
                                 const std::function<std::function<void()>(int)>& make) {
    std::vector<std::function<void()>> work;
    for (int i = 0; i < threads; ++i)
        work.push_back(make(i));
    std::atomic<bool> go{false}, stop{false};
    std::vector<double> rates(threads, 0);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            for (int w = 0; w < 20; ++w)
                work[i]();
            std::size_t n = 0;
            const auto start = Clock::now();
            while (!stop) {
                work[i]();
                ++n;
            }
            rates[i] = n / std::chrono::duration<double>(Clock::now() - start).count();
        });
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& w : workers)
        w.join();
    double total = 0;
    for (double r : rates)
        total += r;
    return total;
}

} // namespace benchtime
