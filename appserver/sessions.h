#pragma once
// Sessions: a random token per login, valid until unused for the idle time (platform clock).
// Tokens are kept only as their hash, so a memory dump holds no usable token.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/data/datetime.h"

namespace appserver {

struct SessionInfo {
    std::string operatorCode;
    std::string branch;
    std::string id; // random, 32 hex digits; names the session in the store, grants nothing
};

class SessionTable {
public:
    explicit SessionTable(double idleMinutes) : idleDays_(idleMinutes / (24.0 * 60.0)) {}

    // A new token (64 hex digits from libsodium's generator) for the operator.
    std::string Open(const std::string& operatorCode, const std::string& branch, TDateTime now);
    // The session of a token, whose idle time starts again; none when unknown or expired
    // (an expired one is dropped).
    std::optional<SessionInfo> Touch(std::string_view token, TDateTime now);
    std::size_t Count() const;

private:
    struct Entry {
        SessionInfo info;
        TDateTime lastUse;
    };
    static std::string Key(std::string_view token);
    void DropExpired(TDateTime now); // with the lock held

    double idleDays_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> sessions_;
    std::size_t opensSinceSweep_ = 0;
};

} // namespace appserver
