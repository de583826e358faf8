#include "platform/data/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {
// The one clock of the process; shared by every library through libateplatform.
std::atomic<bool> fixed{false};
std::atomic<double> fixedMoment{0};

// The local time of a whole second, kept by each thread for the next call in the same
// second: localtime_r takes the C library's process-wide time-zone lock, which a server asking
// the time a few times a call queues on from every thread. A second's local time cannot
// change within it, so nothing else differs.
struct LocalSecond {
    std::time_t seconds = -1;
    TDateTime day = 0;
    int hour = 0, minute = 0, second = 0;
};
thread_local LocalSecond lastSecond;

TDateTime SystemNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    LocalSecond& local = lastSecond;
    if (local.seconds != seconds) {
        std::tm tm{};
        localtime_r(&seconds, &tm);
        local = {seconds, EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_hour,
                 tm.tm_min, tm.tm_sec};
    }
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return local.day + EncodeTime(local.hour, local.minute, local.second, static_cast<int>(ms));
}
} // namespace

TDateTime Now() {
    return fixed.load() ? fixedMoment.load() : SystemNow();
}
TDateTime Date() {
    return DateOf(Now());
}
TDateTime Time() {
    return TimeOf(Now());
}

namespace PlatformClock {
void Set(TDateTime moment) {
    // The moment is stored before the flag, so a thread that sees this flag set does not read the
    // moment from before the call.
    fixedMoment.store(moment);
    fixed.store(true);
}
void UseSystem() {
    fixed.store(false);
}
bool IsFixed() {
    return fixed.load();
}
} // namespace PlatformClock
