#pragma once
// Slows down guessing of passwords. Failed logins are counted per operator code and per client
// address; past a few, each further attempt must wait a delay that doubles with every failure,
// and after many the key is locked for a while. An attempt that must still wait is refused
// without checking its password, and does not count. A successful login clears its operator
// and its address.
//
// The operator's lock is short on purpose: whoever knows an operator's code could otherwise
// keep him out. The address's is longer; it is where the guessing comes from.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace appserver {

struct ThrottlePolicy {
    int freeFailures = 5;                           // failures before the first delay
    std::chrono::milliseconds firstDelay{1000};     // after the first failure past those
    std::chrono::milliseconds maxDelay{30'000};     // the delay stops doubling here
    int lockAfter = 20;                             // failures that lock the key
    std::chrono::milliseconds lockFor{120'000};     // how long a lock lasts
    std::chrono::milliseconds forgetAfter{900'000}; // a key without failure this long is cleared
};

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // What a failure did to its keys.
    struct Failure {
        bool operatorLocked = false; // this failure locked the operator (log it)
        bool addressLocked = false;  // this failure locked the address (log it)
    };

    LoginThrottle(ThrottlePolicy perOperator, ThrottlePolicy perAddress,
                  std::size_t maxKeys = 20000);

    // How long the attempt must still wait; zero when its password may be checked.
    Clock::duration Wait(std::string_view operatorCode, std::string_view address,
                         Clock::time_point now);
    Failure Failed(std::string_view operatorCode, std::string_view address, Clock::time_point now);
    void Succeeded(std::string_view operatorCode, std::string_view address);

    // Operator-address defaults of the server.
    static ThrottlePolicy OperatorPolicy() { return {}; }
    static ThrottlePolicy AddressPolicy() {
        ThrottlePolicy p;
        p.freeFailures = 10;
        p.lockAfter = 40;
        p.lockFor = std::chrono::minutes(15);
        return p;
    }

private:
    struct Entry {
        int failures = 0;
        Clock::time_point lastFailure;
        Clock::time_point notBefore; // attempts before this are refused
    };
    class Table {
    public:
        Table(ThrottlePolicy policy, std::size_t maxKeys) : policy_(policy), maxKeys_(maxKeys) {}
        Clock::duration Wait(const std::string& key, Clock::time_point now);
        bool Failed(const std::string& key, Clock::time_point now); // true: now locked
        void Clear(const std::string& key) { entries_.erase(key); }

    private:
        void MakeRoom(Clock::time_point now);
        ThrottlePolicy policy_;
        std::size_t maxKeys_;
        std::unordered_map<std::string, Entry> entries_;
    };
    static std::string Key(std::string_view text); // bounded: codes are short, guesses not

    std::mutex mutex_;
    Table operators_;
    Table addresses_;
};

} // namespace appserver
