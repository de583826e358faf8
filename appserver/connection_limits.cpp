/*
 * Counts open connections per address, spaces out the reports of failed accepts, and adjusts two
 * process-wide settings, the descriptor limit and malloc's mapping threshold.
 */
#include "appserver/connection_limits.h"

#include <malloc.h>
#include <sys/resource.h>

namespace appserver {

std::shared_ptr<void> AddressSlots::Take(const std::string& address) {
    {
        std::lock_guard lock(mutex_);
        std::size_t& open = open_[address];
        if (open >= perAddress_)
            return nullptr;
        ++open;
    }
    // The pointer owns no object: its deleter gives the slot back once the last copy is gone. It
    // is made after the lock is released because Give locks the same mutex.
    return std::shared_ptr<void>(this, [address](AddressSlots* slots) { slots->Give(address); });
}

void AddressSlots::Give(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(address);
    if (it != open_.end() && --it->second == 0)
        open_.erase(it);
}

std::size_t AcceptBackoff::Failed(Clock::time_point now) {
    ++failures_;
    // Failures at 0, 3, 7 and 10 seconds return 1, 0, 0 and 3.
    if (logged_ && now - lastLog_ < logEvery)
        return 0;
    logged_ = true;
    lastLog_ = now;
    std::size_t failures = failures_;
    failures_ = 0;
    return failures;
}

void ReturnLargeBlocks() {
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
}

unsigned long RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // If raising fails, the old limit is the one returned.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return static_cast<unsigned long>(limit.rlim_cur);
}

} // namespace appserver
