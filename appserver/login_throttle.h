#pragma once
// Slows down guessing of passwords. Failed logins are counted per operator code and per client
// address; past a few, each further attempt must wait a delay that doubles with every failure,
// and after many the key is locked for a while. An attempt that must still wait is refused
// without checking its password, and does not count. A successful login clears its operator
// and its address.
//
// The counts live in the database beside the sessions (FALHALOGIN), so that every server on it
// counts the same failures: guessing spread over the servers behind a balancer is slowed down
// as much as guessing at one. Keys are stored as their hash. Times are the platform clock's.
//
// The operator's lock is short on purpose: whoever knows an operator's code could otherwise
// keep him out. The address's is longer; it is where the guessing comes from.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/data/datetime.h"

namespace appserver {

class Connection;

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
    // What a failure did to its keys.
    struct Failure {
        bool operatorLocked = false; // this failure locked the operator (log it)
        bool addressLocked = false;  // this failure locked the address (log it)
    };

    // `maxKeys` bounds the keys of each kind kept: guesses at random codes do not grow the
    // table without bound.
    LoginThrottle(ThrottlePolicy perOperator, ThrottlePolicy perAddress,
                  std::size_t maxKeys = 20000);

    // How long the attempt must still wait; zero when its password may be checked. Reads only.
    std::chrono::milliseconds Wait(Connection& db, std::string_view operatorCode,
                                   std::string_view address, TDateTime now) const;
    // Each runs in a write transaction of its own on `db`.
    Failure Failed(Connection& db, std::string_view operatorCode, std::string_view address,
                   TDateTime now) const;
    void Succeeded(Connection& db, std::string_view operatorCode, std::string_view address) const;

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
    struct Kind {
        const char* id; // IDCHAVE
        ThrottlePolicy policy;
    };
    std::chrono::milliseconds WaitOf(Connection& db, const Kind& kind, const std::string& key,
                                     TDateTime now) const;
    bool FailedOf(Connection& db, const Kind& kind, const std::string& key,
                  TDateTime now) const; // true: now locked
    void MakeRoom(Connection& db, const Kind& kind, TDateTime now) const;

    Kind operators_;
    Kind addresses_;
    std::size_t maxKeys_;
};

} // namespace appserver
