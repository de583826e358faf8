/*
 * Gives the current date and time as a TDateTime, either from the system clock in local time or
 * from a moment frozen through Set. Date and Time are both cut from Now, so a frozen moment
 * governs all three.
 */
#include "platform/data/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {
// The one clock of the process; shared by every library through libateplatform.
std::atomic<bool> fixed{false};
std::atomic<double> fixedMoment{0};

TDateTime SystemNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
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
