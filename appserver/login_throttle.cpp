#include "appserver/login_throttle.h"

#include <algorithm>

namespace appserver {

LoginThrottle::LoginThrottle(ThrottlePolicy perOperator, ThrottlePolicy perAddress,
                             std::size_t maxKeys)
    : operators_(perOperator, maxKeys), addresses_(perAddress, maxKeys) {}

std::string LoginThrottle::Key(std::string_view text) {
    return std::string(text.substr(0, 64));
}

LoginThrottle::Clock::duration LoginThrottle::Table::Wait(const std::string& key,
                                                          Clock::time_point now) {
    auto it = entries_.find(key);
    if (it == entries_.end())
        return Clock::duration::zero();
    if (now - it->second.lastFailure > policy_.forgetAfter && now >= it->second.notBefore) {
        entries_.erase(it);
        return Clock::duration::zero();
    }
    return std::max(Clock::duration::zero(), it->second.notBefore - now);
}

bool LoginThrottle::Table::Failed(const std::string& key, Clock::time_point now) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        MakeRoom(now);
        it = entries_.emplace(key, Entry{}).first;
    } else if (now - it->second.lastFailure > policy_.forgetAfter && now >= it->second.notBefore) {
        it->second = Entry{};
    }
    Entry& e = it->second;
    ++e.failures;
    e.lastFailure = now;
    if (e.failures >= policy_.lockAfter) {
        e.notBefore = now + policy_.lockFor;
        return e.failures == policy_.lockAfter;
    }
    if (e.failures > policy_.freeFailures) {
        int doublings = std::min(e.failures - policy_.freeFailures - 1, 30);
        auto delay =
            std::min<Clock::duration>(policy_.firstDelay * (1LL << doublings), policy_.maxDelay);
        e.notBefore = now + delay;
    }
    return false;
}

// Guesses at random codes must not grow the table without bound: forgotten keys go first,
// then the key whose last failure is oldest.
void LoginThrottle::Table::MakeRoom(Clock::time_point now) {
    if (entries_.size() < maxKeys_)
        return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        bool forgotten =
            now - it->second.lastFailure > policy_.forgetAfter && now >= it->second.notBefore;
        it = forgotten ? entries_.erase(it) : std::next(it);
    }
    if (entries_.size() < maxKeys_)
        return;
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
        return a.second.lastFailure < b.second.lastFailure;
    });
    entries_.erase(oldest);
}

LoginThrottle::Clock::duration LoginThrottle::Wait(std::string_view operatorCode,
                                                   std::string_view address,
                                                   Clock::time_point now) {
    std::lock_guard lock(mutex_);
    return std::max(operators_.Wait(Key(operatorCode), now), addresses_.Wait(Key(address), now));
}

LoginThrottle::Failure LoginThrottle::Failed(std::string_view operatorCode,
                                             std::string_view address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Failure f;
    f.operatorLocked = operators_.Failed(Key(operatorCode), now);
    f.addressLocked = addresses_.Failed(Key(address), now);
    return f;
}

void LoginThrottle::Succeeded(std::string_view operatorCode, std::string_view address) {
    std::lock_guard lock(mutex_);
    operators_.Clear(Key(operatorCode));
    addresses_.Clear(Key(address));
}

} // namespace appserver
