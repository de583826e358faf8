// Two servers over one database, as behind a balancer: whatever one server knows of a session
// (the session itself, its end, its releases, the answers of its writes, the failed logins)
// the other knows too, and a restarted server loses none of it.
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <spdlog/sinks/base_sink.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

#include "appserver/branch_rights.h"
#include "appserver/server.h"
#include "appserver/store.h"
#include "http_client.h"
#include "platform/data/clock.h"
#include "platform/data/exceptions.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

constexpr const char* expired = "Sessão inexistente ou expirada: entre novamente no sistema.";

// A log that stops its server's threads at the first line holding `line`, until released: a
// server that committed a call and then died before it could answer.
class FreezingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit FreezingSink(std::string line) : line_(std::move(line)) {}
    void WaitUntilFrozen() {
        std::unique_lock lock(state_);
        changed_.wait(lock, [&] { return frozen_; });
    }
    void Release() {
        std::lock_guard lock(state_);
        released_ = true;
        changed_.notify_all();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (std::string_view(msg.payload.data(), msg.payload.size()).find(line_) ==
            std::string_view::npos)
            return;
        std::unique_lock lock(state_);
        frozen_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    void flush_() override {}

private:
    std::string line_;
    std::mutex state_;
    std::condition_variable changed_;
    bool frozen_ = false, released_ = false;
};

class SharedStateTest : public ServerTest {
protected:
    // Server A is ServerTest's; B is a second one on the same database.
    void StartBoth(appserver::ServerOptions options = {}) {
        StartServer(options);
        b_ = StartAnother(options);
    }
    std::unique_ptr<appserver::AppServer> StartAnother(appserver::ServerOptions options) {
        options.db = Db();
        options.threads = 2;
        if (!options.logger)
            options.logger = log_.logger;
        auto server = std::make_unique<appserver::AppServer>(options);
        server->Start();
        return server;
    }
    void TearDown() override {
        if (b_)
            b_->Stop();
        b_.reset();
        ServerTest::TearDown();
    }
    unsigned short PortB() const { return b_->Port(); }

    // A plan of flight 0999 at branch 0001 in the locked period (on or before D-2), served.
    void AddLockedPlan() {
        appserver::ExecSql(Db(),
                           "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                           "IDSITABASPV) VALUES ('0001', '0002', '0999', '01', :d, '2')",
                           {Day(-2)});
    }
    static std::vector<Variant> Cancel(int day, const std::string& flight, const char* kind) {
        return {"0001", "0002", flight, "01", Day(day), kind};
    }
    // The entries of the plan's change history.
    std::size_t HistoryEntries(TestClient& client, const std::string& token, int day,
                               const std::string& flight) {
        RpcAnswer history =
            client.Rpc(token, "GetHistPlano", {"0001", "0002", flight, "01", Day(day)});
        EXPECT_TRUE(history.ok) << history.error;
        return history.ok ? history.result.AsPacket().rows.size() : 0;
    }

    std::unique_ptr<appserver::AppServer> b_;
};

TEST_P(SharedStateTest, ASessionOpenedOnOneServerIsServedByTheOtherAndOutlivesARestart) {
    appserver::SetOperatorBranches(Db(), "JOAO", {"0001"});
    StartBoth();
    TestClient a(Port()), b(PortB());
    const std::string token = a.Login("JOAO", FixturePassword(), "0001");
    ASSERT_FALSE(token.empty()) << a.last.body;
    RpcAnswer onB = b.Rpc(token, "GetParamComis", {"0001"});
    ASSERT_TRUE(onB.ok) << onB.error;
    // The session's operator and his branch rights hold on B as well.
    EXPECT_EQ(b.Rpc(token, "GetParamComis", {"0002"}).error,
              "O operador JOAO não pode trabalhar na filial 0002.");

    // Neither server keeps the token: the database holds its hash only.
    auto db = appserver::OpenSession(appserver::ParseDb(Db()));
    const std::string stored =
        appserver::QueryValue(*db, "SELECT CDHASHTOKEN FROM SESSAO", {}, FieldKind::Text)
            .AsString();
    EXPECT_EQ(stored.size(), 64u);
    EXPECT_NE(stored, token);

    // A restarted server knows the session.
    b_->Stop();
    b_ = StartAnother({});
    TestClient again(PortB());
    EXPECT_TRUE(again.Rpc(token, "GetParamComis", {"0001"}).ok);
}

TEST_P(SharedStateTest, ALogoutOnOneServerEndsTheSessionOnBoth) {
    struct Case {
        const char* name;
        double cacheSeconds;
        double wait; // seconds after the logout that B is asked
    };
    const Case cases[] = {{"no cache", 0, 0}, {"cache of 2 s", 2, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDateTime t0 = FixtureDay() + EncodeTime(8, 0);
        PlatformClock::Set(t0);
        appserver::ServerOptions options;
        options.sessionCacheSeconds = c.cacheSeconds;
        StartBoth(options);
        TestClient a(Port()), b(PortB());
        const std::string token = a.Login("ANA", FixturePassword(), "0001");
        const std::string other = a.Login("ANA", FixturePassword(), "0001");
        ASSERT_TRUE(b.Rpc(token, "GetParamComis", {"0001"}).ok);

        Reply logout = a.Send(http::verb::delete_, "/session", "", token);
        EXPECT_EQ(logout.status, 200u) << logout.body;
        EXPECT_EQ(logout.body, R"({"status":"closed"})");
        RpcAnswer onA = a.Rpc(token, "GetParamComis", {"0001"});
        EXPECT_EQ(onA.status, 401u);
        EXPECT_EQ(onA.error, expired);
        PlatformClock::Set(t0 + c.wait / 86400.0);
        RpcAnswer onB = b.Rpc(token, "GetParamComis", {"0001"});
        EXPECT_EQ(onB.status, 401u);
        EXPECT_EQ(onB.error, expired);
        // Ending one session leaves the operator's others alone; an ended one cannot end again.
        EXPECT_TRUE(b.Rpc(other, "GetParamComis", {"0001"}).ok);
        EXPECT_EQ(b.Send(http::verb::delete_, "/session", "", token).status, 401u);
        EXPECT_EQ(b.Send(http::verb::delete_, "/session", "").status, 401u);
        EXPECT_EQ(b.Send(http::verb::get, "/session", "", other).status, 405u);
        b_->Stop();
        b_.reset();
        server_->Stop();
        server_.reset();
    }
}

TEST_P(SharedStateTest, IdleTimeCountsFromTheLastUseOnAnyServer) {
    const TDateTime t0 = FixtureDay() + EncodeTime(8, 0);
    PlatformClock::Set(t0);
    StartBoth();
    TestClient a(Port()), b(PortB());
    const std::string token = a.Login("ANA", FixturePassword(), "0001");
    auto call = [&](TestClient& on, double hours) {
        PlatformClock::Set(t0 + hours / 24);
        return on.Rpc(token, "GetParamComis", {"0001"});
    };
    // Each use on one server keeps it alive on the other: 8 h idle ends it.
    EXPECT_TRUE(call(b, 7).ok);
    EXPECT_TRUE(call(a, 14).ok);
    EXPECT_TRUE(call(b, 21).ok);
    RpcAnswer late = call(a, 29.5);
    EXPECT_EQ(late.status, 401u);
    EXPECT_EQ(late.error, expired);
    // Ended on both, also when the clock goes back.
    EXPECT_EQ(call(b, 29.5).status, 401u);
    EXPECT_EQ(call(b, 21).status, 401u);
}

TEST_P(SharedStateTest, AReleaseGivenThroughOneServerHoldsOnTheOther) {
    AddLockedPlan();
    StartBoth();
    TestClient a(Port()), b(PortB());
    const std::string token = a.Login("ANA", FixturePassword(), "0001");
    RpcAnswer refused = b.Rpc(token, "CancelaPlanoVoo", Cancel(-2, "0999", "2"), "cancel-1");
    EXPECT_EQ(refused.error, "Período bloqueado. Operação não permitida.");
    RpcAnswer release =
        a.Rpc(token, "ConfirmaOperador",
              {"JOAO", FixturePassword(), "0001", "0002", "0999", "01", Day(-2)}, "release-1");
    ASSERT_TRUE(release.ok) << release.error;
    ASSERT_EQ(release.result.AsArray().at(0).AsString(), "S");
    RpcAnswer cancelled = b.Rpc(token, "CancelaPlanoVoo", Cancel(-2, "0999", "2"), "cancel-2");
    EXPECT_TRUE(cancelled.ok) << cancelled.error;
    // Another session of the same operator has no release.
    const std::string other = b.Login("ANA", FixturePassword(), "0001");
    RpcAnswer again = a.Rpc(other, "CancelaPlanoVoo", Cancel(-2, "0999", "1"), "cancel-3");
    EXPECT_EQ(again.error, "Período bloqueado. Operação não permitida.");
}

TEST_P(SharedStateTest, AWriteCommittedByAServerThatDiedIsAnsweredOnceByTheOther) {
    auto freezing = std::make_shared<FreezingSink>("rpc CancelaPlanoVoo op=ANA");
    appserver::ServerOptions frozen;
    frozen.logger = std::make_shared<spdlog::logger>("frozen", freezing);
    StartServer(frozen);
    b_ = StartAnother({});
    TestClient b(PortB());
    const std::string token = b.Login("ANA", FixturePassword(), "0001");
    ASSERT_FALSE(token.empty());

    // A commits the write and then answers nothing.
    auto first = std::async(std::launch::async, [&] {
        TestClient a(Port());
        return a.Post("/rpc/Ate01500.rdmAlteraPlanoVoo",
                      TestClient::Envelope("CancelaPlanoVoo", Cancel(0, "3150", "1"), "write-9"),
                      token);
    });
    freezing->WaitUntilFrozen();
    // The client gives up on A and sends the same request to B.
    Reply resent =
        b.Post("/rpc/Ate01500.rdmAlteraPlanoVoo",
               TestClient::Envelope("CancelaPlanoVoo", Cancel(0, "3150", "1"), "write-9"), token);
    RpcAnswer answer = TestClient::ParseRpc(resent);
    EXPECT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(HistoryEntries(b, token, 0, "3150"), 1u) << "applied once";
    freezing->Release();
    EXPECT_EQ(first.get().body, resent.body) << "B answered what A stored";
    // A new request id is a new write: the flight is cancelled already.
    RpcAnswer another = b.Rpc(token, "CancelaPlanoVoo", Cancel(0, "3150", "1"), "write-10");
    EXPECT_FALSE(another.ok);
    EXPECT_EQ(HistoryEntries(b, token, 0, "3150"), 1u);
}

TEST_P(SharedStateTest, FailedLoginsCountOnEveryServer) {
    PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
    StartBoth();
    TestClient a(Port()), b(PortB());
    // Five free failures and the one that starts the delay, spread over both servers.
    for (int i = 0; i < 6; ++i) {
        TestClient& on = i % 2 ? b : a;
        EXPECT_TRUE(on.Login("ANA", "errada-" + std::to_string(i), "0001").empty());
        EXPECT_EQ(on.last.status, 401u) << i;
    }
    for (TestClient* on : {&a, &b}) {
        EXPECT_TRUE(on->Login("ANA", FixturePassword(), "0001").empty());
        EXPECT_EQ(on->last.status, 429u);
        EXPECT_EQ(ErrorMessage(on->last.body),
                  "Muitas tentativas de entrada sem sucesso: tente de novo em 1 s.");
    }
    // Once the delay is over, the right password on either server clears the count on both.
    PlatformClock::Set(FixtureDay() + EncodeTime(8, 0, 2));
    EXPECT_FALSE(b.Login("ANA", FixturePassword(), "0001").empty()) << b.last.body;
    EXPECT_TRUE(a.Login("ANA", "errada", "0001").empty());
    EXPECT_EQ(a.last.status, 401u);
    EXPECT_FALSE(a.Login("ANA", FixturePassword(), "0001").empty()) << a.last.body;
}

// The balancer's check: 200 only while the database answers.
TEST_P(SharedStateTest, HealthSaysWhetherTheDatabaseAnswers) {
    StartServer();
    TestClient client(Port());
    Reply healthy = client.Send(http::verb::get, "/health", "");
    EXPECT_EQ(healthy.status, 200u);
    EXPECT_EQ(healthy.body, R"({"status":"ok"})");

    const std::string name = Db().substr(Db().rfind('/') + 1);
    auto admin = [&](const std::string& sql) {
        auto session = appserver::OpenSession(appserver::ParseDb(std::getenv("ATE_TEST_PG")));
        *session << sql;
    };
    if (GetParam() == "sqlite") {
        std::filesystem::remove(Db().substr(7));
    } else {
        admin("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
        admin("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name +
              "' AND pid <> pg_backend_pid()");
    }
    TestClient after(Port());
    Reply down = after.Send(http::verb::get, "/health", "");
    EXPECT_EQ(down.status, 503u) << down.body;
    if (GetParam() == "postgresql") {
        EXPECT_NE(down.body.find(R"("status":"unavailable")"), std::string::npos) << down.body;
        // Back as soon as the database is.
        admin("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true");
        Reply back = after.Send(http::verb::get, "/health", "");
        EXPECT_EQ(back.status, 200u) << back.body;
    }
}

// The pool bound: the threads it leaves no connection for are not started.
TEST_P(SharedStateTest, APoolTooSmallForTheServerIsRefusedAtStart) {
    appserver::ServerOptions options;
    options.db = Db();
    options.dbConnections = 3; // 1 or 2 writers and 2 for logins leave no reader
    options.logger = log_.logger;
    appserver::AppServer server(options);
    try {
        server.Start();
        FAIL() << "started without a connection for reads";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("too small"), std::string::npos) << e.what();
    }
    options.dbConnections = 5; // one reader left on either backend
    appserver::AppServer small(options);
    small.Start();
    TestClient client(small.Port());
    const std::string token = client.Login("ANA", FixturePassword(), "0001");
    EXPECT_TRUE(client.Rpc(token, "GetParamComis", {"0001"}).ok);
    if (GetParam() == "postgresql") {
        // What the database sees of the server, once it serves: no more than the bound.
        const std::string name = Db().substr(Db().rfind('/') + 1);
        auto admin = appserver::OpenSession(appserver::ParseDb(std::getenv("ATE_TEST_PG")));
        const long long connections =
            appserver::QueryValue(*admin,
                                  "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = :d AND "
                                  "application_name = 'ate-appserver'",
                                  {name}, FieldKind::Integer)
                .AsInteger();
        EXPECT_GT(connections, 0);
        EXPECT_LE(connections, 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SharedStateTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
