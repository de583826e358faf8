// Failed logins slow down guessing: per operator and per client address, with a delay that
// grows and a lock after many, short for an operator (whom anyone could otherwise keep out)
// and longer for an address, counted in the database. At the server: a burst of wrong
// passwords, then the right one, which must wait as well.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "appserver/login_throttle.h"
#include "appserver/store.h"
#include "http_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::LoginThrottle;
using appserver::ThrottlePolicy;
using std::chrono::milliseconds;
using std::chrono::seconds;

ThrottlePolicy Policy(int freeFailures, int lockAfter, milliseconds lockFor) {
    ThrottlePolicy p;
    p.freeFailures = freeFailures;
    p.firstDelay = seconds(1);
    p.maxDelay = seconds(8);
    p.lockAfter = lockAfter;
    p.lockFor = lockFor;
    p.forgetAfter = seconds(600);
    return p;
}

// The counts in a database of their own, on each backend.
class LoginThrottleTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        appserver::CreateDatabase(database_->Location());
        store_ = std::make_unique<appserver::Store>(database_->Location(), 1);
        lease_.emplace(store_->Acquire());
    }
    void TearDown() override {
        lease_.reset();
        store_.reset();
        database_.reset();
    }
    appserver::Connection& Db() { return **lease_; }
    // A moment `s` seconds after 08:00 of the fixture's day.
    static TDateTime At(double s) { return FixtureDay() + (8 * 3600 + s) / 86400.0; }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::Store> store_;
    std::optional<appserver::Store::Lease> lease_;
};

TEST_P(LoginThrottleTest, DelaysGrowThenLockAndExpire) {
    // Operator: 2 free, lock at 6 for 60 s. Address: far looser, so only the operator acts.
    LoginThrottle throttle(Policy(2, 6, seconds(60)), Policy(100, 200, seconds(900)));
    const TDateTime t0 = At(0);
    struct Step {
        int failures;      // failures of ANA so far, each at t0
        long long waitSec; // the wait at t0 after them
    };
    const Step steps[] = {{1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 4}, {6, 60}};
    int done = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("after " + std::to_string(s.failures) + " failures");
        while (done < s.failures) {
            auto f = throttle.Failed(Db(), "ANA", "10.0.0.1", t0);
            ++done;
            EXPECT_EQ(f.operatorLocked, done == 6);
            EXPECT_FALSE(f.addressLocked);
        }
        EXPECT_EQ(throttle.Wait(Db(), "ANA", "10.0.0.2", t0), seconds(s.waitSec));
    }
    EXPECT_EQ(throttle.Wait(Db(), "JOAO", "10.0.0.1", t0), seconds(0));    // another operator
    EXPECT_EQ(throttle.Wait(Db(), "ANA", "10.0.0.1", At(61)), seconds(0)); // lock is over
    // The lock was logged once: another failure keeps it, without locking again.
    EXPECT_FALSE(throttle.Failed(Db(), "ANA", "10.0.0.1", At(61)).operatorLocked);
    EXPECT_EQ(throttle.Wait(Db(), "ANA", "10.0.0.1", At(61)), seconds(60));
    throttle.Succeeded(Db(), "ANA", "10.0.0.9");
    EXPECT_EQ(throttle.Wait(Db(), "ANA", "10.0.0.1", At(61)), seconds(0));
}

TEST_P(LoginThrottleTest, AnAddressGuessingManyOperatorsIsLocked) {
    LoginThrottle throttle(Policy(2, 6, seconds(60)), Policy(3, 5, seconds(900)));
    bool locked = false;
    for (int i = 0; i < 5; ++i)
        locked = throttle.Failed(Db(), "OP" + std::to_string(i), "10.0.0.1", At(0)).addressLocked;
    EXPECT_TRUE(locked);
    EXPECT_EQ(throttle.Wait(Db(), "NEW", "10.0.0.1", At(1)), seconds(899));
    EXPECT_EQ(throttle.Wait(Db(), "NEW", "10.0.0.2", At(1)), seconds(0));
    // Long idle keys are forgotten.
    EXPECT_EQ(throttle.Wait(Db(), "NEW", "10.0.0.1", At(2000)), seconds(0));
}

TEST_P(LoginThrottleTest, RandomCodesDoNotGrowTheTableWithoutBound) {
    // Every failure locks its code for an hour: a code still kept would still wait.
    LoginThrottle throttle(Policy(0, 1, seconds(3600)), Policy(1000, 2000, seconds(60)), 100);
    for (int i = 0; i < 300; ++i)
        throttle.Failed(Db(), "X" + std::to_string(i), "10.0.0.1", At(i));
    // The latest keys are kept, the oldest gave way.
    EXPECT_GT(throttle.Wait(Db(), "X299", "10.0.0.2", At(300)), seconds(0));
    EXPECT_GT(throttle.Wait(Db(), "X200", "10.0.0.2", At(300)), seconds(0));
    EXPECT_EQ(throttle.Wait(Db(), "X199", "10.0.0.2", At(300)), seconds(0));
    EXPECT_EQ(throttle.Wait(Db(), "X0", "10.0.0.2", At(300)), seconds(0));
}

// Codes and addresses are whatever the client sent, of any length and bytes.
TEST_P(LoginThrottleTest, AnyTextIsAKey) {
    LoginThrottle throttle(Policy(0, 1, seconds(60)), Policy(1000, 2000, seconds(60)));
    const std::string keys[] = {std::string(3000, 'A'), std::string("A\0B", 3), "Ação ☃",
                                "'; DROP TABLE FALHALOGIN; --"};
    for (const std::string& key : keys) {
        throttle.Failed(Db(), key, "10.0.0.1", At(0));
        EXPECT_EQ(throttle.Wait(Db(), key, "10.0.0.2", At(1)), seconds(59)) << key.size();
    }
    EXPECT_EQ(throttle.Wait(Db(), std::string(2999, 'A'), "10.0.0.2", At(1)), seconds(0));
}

INSTANTIATE_TEST_SUITE_P(Backends, LoginThrottleTest, ::testing::ValuesIn(Backends()), BackendName);

class LoginBurstTest : public ServerTest {};

TEST_P(LoginBurstTest, WrongPasswordsAreThrottledAndTheRightOneWaitsToo) {
    StartServer();
    TestClient client(Port());
    std::vector<unsigned> statuses;
    for (int i = 0; i < 200; ++i) {
        client.Login("ANA", "wrong-" + std::to_string(i), "0001");
        statuses.push_back(client.last.status);
    }
    // The first failures are answered 401; then the delay refuses the rest unchecked.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(statuses[i], 401u) << i;
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401u), 6);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429u), 194);
    EXPECT_TRUE(client.Login("ANA", FixturePassword(), "0001").empty());
    EXPECT_EQ(client.last.status, 429u);
    EXPECT_EQ(ErrorMessage(client.last.body).rfind("Muitas tentativas", 0), 0u);
    // Another operator at the same address is not held up by ANA's failures.
    EXPECT_FALSE(client.Login("JOAO", FixturePassword(), "0001").empty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, LoginBurstTest, ::testing::Values(std::string("sqlite")),
                         BackendName);

} // namespace
} // namespace testing_appserver
