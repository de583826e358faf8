#pragma once
// POST /session: decoding the body, the throttle on failed logins, reading the operator, and
// the password check on the password threads, so that a burst of logins neither holds up the
// calls of the threads that serve them nor takes memory without bound.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "appserver/login_throttle.h"
#include "appserver/password_pool.h"
#include "appserver/service.h"
#include "appserver/sessions.h"
#include "appserver/store.h"

namespace spdlog {
class logger;
}

namespace appserver {

struct LoginOptions {
    std::size_t passwordThreads =
        0; // argon2id checks at a time (64 MiB each); 0 = all the cores but one
    std::size_t passwordQueue = 32; // checks that may wait; more get 503
    ThrottlePolicy perOperator = LoginThrottle::OperatorPolicy();
    ThrottlePolicy perAddress = LoginThrottle::AddressPolicy();
};

class LoginDesk {
public:
    LoginDesk(SessionTable& sessions, spdlog::logger& log, LoginOptions options);

    // Answers the login of `body` from the client `address`. `done` gets the answer exactly
    // once: at once on this thread, or later on a password thread. `db` is the calling
    // thread's store connection, used before Login returns.
    void Login(std::string_view body, const std::string& address, Store::Lease& db,
               std::function<void(HttpAnswer)> done);

    // Drops the checks still waiting and waits for those running. Before the connections go.
    void Stop() { pool_.Stop(); }

private:
    struct Attempt;
    void Check(const std::shared_ptr<Attempt>& attempt);
    const std::string& DecoyHash();

    SessionTable& sessions_;
    spdlog::logger& log_;
    LoginThrottle throttle_;
    std::once_flag decoyOnce_;
    std::string decoyHash_; // verified against when the operator is unknown: same cost
    PasswordPool pool_;     // last: its threads use the members above
};

} // namespace appserver
