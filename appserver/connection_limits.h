#pragma once
// Limits that keep one client, or a machine short of descriptors, from taking the server:
// the connections one address may hold at once, and the pace of retrying a failed accept.
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace appserver {

// Counts the open connections of each client address.
class AddressSlots {
public:
    explicit AddressSlots(std::size_t perAddress) : perAddress_(perAddress) {}

    // A slot held for as long as the pointer lives; null when the address has its share.
    // The table must outlive the slots.
    std::shared_ptr<void> Take(const std::string& address);

private:
    void Give(const std::string& address);

    std::size_t perAddress_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> open_;
};

// When accept fails (no descriptor left, no memory), retrying at once spins a core and fills
// the log: the acceptor waits `retry` between attempts, and the failure is logged at most once
// per `logEvery`, with the count of failures since the last line.
class AcceptBackoff {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds retry{100};
    static constexpr std::chrono::seconds logEvery{10};

    // Counts a failure; the failures to report in a log line now (this one included), or 0
    // when the last line is too recent.
    std::size_t Failed(Clock::time_point now);

private:
    bool logged_ = false;
    Clock::time_point lastLog_;
    std::size_t failures_ = 0; // since the last line
};

// Raises the process's limit of open descriptors to its hard limit (each connection takes
// one); returns the limit now in force, for the log.
unsigned long RaiseDescriptorLimit();

// Blocks of 4 MiB and more (the body, parser and arguments of a huge request) are mapped and
// unmapped by themselves, so that what one huge request took goes back to the system once it
// is answered. glibc would otherwise raise that threshold to the largest block freed and keep
// such blocks in its heaps: 42 MiB per worker thread that served one 14 MiB call.
void ReturnLargeBlocks();

} // namespace appserver
