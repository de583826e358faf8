// Branch rights: a session opens only at a branch the operator may work at, and a call that
// names another branch is refused, reads included. An operator with several branches moves
// between them by the branch each call names (the screen's branch field).
#include <gtest/gtest.h>

#include "appserver/branch_rights.h"
#include "http_client.h"
#include "platform/data/clock.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// Narrows JOAO to branch 0001 before the server starts, which gives the tests one operator with a
// single branch and one, ANA, with two.
class BranchRightsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped())
            return;
        appserver::SetOperatorBranches(Db(), "JOAO", {"0001"}); // ANA keeps both
        StartServer();
    }
};

// The row with a wrong password and a forbidden branch expects 401, not 403: the password is
// settled first, so the branch message is given only to someone who knows it.
TEST_P(BranchRightsTest, ASessionOpensOnlyAtTheOperatorsBranches) {
    struct Case {
        const char* op;
        std::string password;
        const char* branch;
        unsigned status;
        std::string message; // "" for 200
    };
    const Case cases[] = {
        {"JOAO", FixturePassword(), "0001", 200, ""},
        {"JOAO", FixturePassword(), "0002", 403,
         "O operador JOAO não pode trabalhar na filial 0002."},
        {"JOAO", "wrong", "0002", 401, "Operador ou senha inválidos."}, // says nothing more
        {"ANA", FixturePassword(), "0001", 200, ""},
        {"ANA", FixturePassword(), "0002", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " at " + c.branch);
        TestClient client(Port());
        std::string token = client.Login(c.op, c.password, c.branch);
        EXPECT_EQ(client.last.status, c.status);
        // A token must come with a 200 and with no other status.
        EXPECT_EQ(token.empty(), c.status != 200);
        // Compared whole, not by its start. For a 200 the body must yield no error message at all.
        EXPECT_EQ(ErrorMessage(client.last.body), c.message);
    }
}

// Both sessions are opened at 0001, so the different outcomes for 0002 come from the operators'
// rights and not from the branch they logged in at.
TEST_P(BranchRightsTest, ACallNamingAnotherBranchIsRefusedReadsIncluded) {
    TestClient client(Port());
    std::string joao = client.Login("JOAO", FixturePassword(), "0001");
    std::string ana = client.Login("ANA", FixturePassword(), "0001");
    ASSERT_FALSE(joao.empty());
    ASSERT_FALSE(ana.empty());
    struct Case {
        const char* who;
        std::string token;
        std::string method;
        std::vector<Variant> params;
        unsigned status;
        std::string message; // "" when answered
    };
    // The padded row sends "0002  " and expects the message to name 0002 without the spaces, so
    // padding neither gets past the check nor shows in the text. In the GetDados row it is the
    // first argument that names the refused branch.
    const Case cases[] = {
        {"JOAO, own branch", joao, "GetParamComis", {"0001"}, 200, ""},
        {"JOAO, other branch",
         joao,
         "GetParamComis",
         {"0002"},
         403,
         "O operador JOAO não pode trabalhar na filial 0002."},
        {"JOAO, other branch padded",
         joao,
         "GetParamComis",
         {"0002  "},
         403,
         "O operador JOAO não pode trabalhar na filial 0002."},
        {"JOAO, plan of another branch",
         joao,
         "GetDados",
         {"0002", "0002", "3150", "01", Day()},
         403,
         "O operador JOAO não pode trabalhar na filial 0002."},
        {"ANA at 0001 reads 0002 by the branch field", ana, "GetParamComis", {"0002"}, 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        RpcAnswer answer = client.Rpc(c.token, c.method, c.params);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.error, c.message);
    }
}

// A branch taken from an operator: his writes are refused at once; his reads, which trust
// what the server found within the session cache's time, once that time has passed.
TEST_P(BranchRightsTest, ABranchTakenAwayIsRefusedToWritesAtOnceAndToReadsWithinTheCacheTime) {
    struct Case {
        const char* name;
        double cacheSeconds;
        double readAllowedFor; // seconds after the change that a read is still answered
    };
    const Case cases[] = {{"no cache", 0, -1}, {"cache of 2 s", 2, 1.5}};
    const std::string refusal = "O operador JOAO não pode trabalhar na filial 0002.";
    int request = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDateTime t0 = FixtureDay() + EncodeTime(8, 0);
        PlatformClock::Set(t0);
        appserver::SetOperatorBranches(Db(), "JOAO", {"0001", "0002"});
        appserver::ServerOptions options;
        options.sessionCacheSeconds = c.cacheSeconds;
        server_->Stop();
        StartServer(options);
        TestClient client(Port());
        const std::string joao = client.Login("JOAO", FixturePassword(), "0001");
        ASSERT_FALSE(joao.empty());
        ASSERT_TRUE(client.Rpc(joao, "GetParamComis", {"0002"}).ok);

        appserver::SetOperatorBranches(Db(), "JOAO", {"0001"});
        auto read = [&](double seconds) {
            PlatformClock::Set(t0 + seconds / 86400.0);
            return client.Rpc(joao, "GetParamComis", {"0002"});
        };
        if (c.readAllowedFor >= 0) {
            EXPECT_TRUE(read(c.readAllowedFor).ok);
        }
        RpcAnswer write = client.Rpc(joao, "ExcluiServico",
                                     {"0002", "0002", "3150", "01", Day(), "10010", 3, "JOAO"},
                                     "branch-" + std::to_string(++request));
        EXPECT_EQ(write.status, 403u);
        EXPECT_EQ(write.error, refusal);
        RpcAnswer late = read(c.cacheSeconds + 0.5);
        EXPECT_EQ(late.status, 403u);
        EXPECT_EQ(late.error, refusal);
        // The branch the operator keeps is still answered, from the cache or not.
        EXPECT_TRUE(client.Rpc(joao, "GetParamComis", {"0001"}).ok);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BranchRightsTest, ::testing::ValuesIn(Backends()), BackendName);

// The demo's operators: JOAO and CARL work at 0001 only, ANA and RAFA at both.
class DemoBranchRightsTest : public ::testing::TestWithParam<std::string> {};

// Builds its own database and server instead of using ServerTest, because the rights under test
// are those that LoadDemoData sets up.
TEST_P(DemoBranchRightsTest, DemoOperatorsHaveOneOrBothBranches) {
    // Declared before the log and the server, so it is destroyed after them: locals go in reverse
    // order, and the server is gone before what it uses.
    TestDatabase database(GetParam());
    // The tables have to exist before the demo rows are loaded into them.
    appserver::CreateDatabase(database.Location());
    appserver::LoadDemoData(database.Location(), "demo-password", FixtureDay());
    CapturedLog log;
    appserver::ServerOptions options;
    options.db = database.Location();
    options.threads = 2;
    options.logger = log.logger;
    appserver::AppServer server(options);
    server.Start();
    TestClient client(server.Port());
    for (const char* op : {"ANA", "JOAO", "CARL", "RAFA"}) {
        // op is a plain character pointer, so it is wrapped in a string to compare the text and
        // not the addresses.
        bool both = std::string(op) == "ANA" || std::string(op) == "RAFA";
        SCOPED_TRACE(op);
        EXPECT_FALSE(client.Login(op, "demo-password", "0001").empty());
        // The returned token is not needed; the status is read from client.last, which must happen
        // before another request replaces it.
        client.Login(op, "demo-password", "0002");
        EXPECT_EQ(client.last.status, both ? 200u : 403u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sqlite, DemoBranchRightsTest, ::testing::Values(std::string("sqlite")),
                         BackendName);

} // namespace
} // namespace testing_appserver
