// Logging in: the token, and refusals that never say which credential was wrong.
#include <gtest/gtest.h>

#include "http_client.h"
#include "platform/data/clock.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// Each test gets its own started server, so a client can connect to Port() from the first line of
// the test body.
class SessionTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check
        // StartServer would still run for a skipped test.
        if (IsSkipped())
            return;
        StartServer();
    }
};

TEST_P(SessionTest, RightCredentialsGiveATokenOfTheOperator) {
    TestClient client(Port());
    std::string token = client.Login("ANA", FixturePassword(), "0001");
    ASSERT_EQ(client.last.status, 200u) << client.last.body;
    // The token is 64 lowercase hexadecimal digits; the search below finds the first character
    // outside that alphabet, and npos means there is none.
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_NE(client.last.body.find("\"operator\":\"ANA\""), std::string::npos);
    EXPECT_NE(client.last.body.find("\"branch\":\"0001\""), std::string::npos);
    // Two logins, two tokens.
    EXPECT_NE(client.Login("ANA", FixturePassword(), "0001"), token);
}

TEST_P(SessionTest, RefusalsTable) {
    struct Case {
        const char* what;
        std::string body;
        unsigned status;
        const char* message;
    };
    const std::string pw = FixturePassword();
    // The first two rows are used again by index after the loop, so they must stay in place. Rows
    // about the operator or branch carry the right password, leaving one wrong field each. The row
    // without a branch expects 400 although its password is "x": the shape of the request is
    // judged before the credentials.
    const Case cases[] = {
        {"wrong password", R"({"operator":"ANA","password":"errada","branch":"0001"})", 401,
         "Operador ou senha inválidos."},
        {"unknown operator", R"({"operator":"ZEZE","password":")" + pw + R"(","branch":"0001"})",
         401, "Operador ou senha inválidos."},
        {"empty password", R"({"operator":"ANA","password":"","branch":"0001"})", 401,
         "Operador ou senha inválidos."},
        {"operator in other case",
         R"({"operator":"ana","password":")" + pw + R"(","branch":"0001"})", 401,
         "Operador ou senha inválidos."},
        {"unknown branch", R"({"operator":"ANA","password":")" + pw + R"(","branch":"0009"})", 401,
         "Filial não cadastrada."},
        {"branch missing", R"({"operator":"ANA","password":"x"})", 400,
         "O pedido de sessão deve ser"},
        {"password not a text", R"({"operator":"ANA","password":12,"branch":"0001"})", 400,
         "O pedido de sessão deve ser"},
        {"not JSON", R"({"operator":"ANA",)", 400, "O pedido de sessão não é um JSON válido."},
    };
    TestClient client(Port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply reply = client.Post("/session", c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        // rfind from position 0 can match only at the start, so message is a prefix and a row may
        // give just the opening words of a longer text.
        EXPECT_EQ(ErrorMessage(reply.body).rfind(c.message, 0), 0u) << reply.body;
        EXPECT_EQ(reply.body.find("token"), std::string::npos);
    }
    // The wrong-password and unknown-operator answers are the same bytes.
    Reply wrong = client.Post("/session", cases[0].body);
    Reply unknown = client.Post("/session", cases[1].body);
    EXPECT_EQ(wrong.body, unknown.body);
}

TEST_P(SessionTest, TokenExpiresAfterTheIdleTimeOfThePlatformClock) {
    // TDateTime counts days, so hours are added below as fractions of 24. The clock is set before
    // the login so that idle time starts at t0.
    TDateTime t0 = FixtureDay() + EncodeTime(8, 0);
    PlatformClock::Set(t0);
    TestClient client(Port());
    std::string token = client.Login("ANA", FixturePassword(), "0001");
    ASSERT_FALSE(token.empty());
    // Each successful call is itself a use that restarts the idle time, so the order of the calls
    // matters.
    auto call = [&] { return client.Rpc(token, "GetParamComis", {"0001"}); };
    // Use keeps it alive: 7 h idle, a call, 7 h idle again is still within the 8 h.
    PlatformClock::Set(t0 + 7.0 / 24);
    EXPECT_TRUE(call().ok);
    PlatformClock::Set(t0 + 14.0 / 24);
    EXPECT_TRUE(call().ok);
    // The last use was at 14 h, so 22.5 - 14 = 8.5 h idle, past the 8 h limit.
    PlatformClock::Set(t0 + 22.5 / 24);
    RpcAnswer expired = call();
    EXPECT_EQ(expired.status, 401u);
    EXPECT_EQ(expired.error, "Sessão inexistente ou expirada: entre novamente no sistema.");
    // Gone for good, even when the clock goes back.
    PlatformClock::Set(t0 + 14.0 / 24);
    // At 14 h the idle time would be zero again, so this 401 shows that the expired session was
    // really ended.
    EXPECT_EQ(call().status, 401u);
}

TEST_P(SessionTest, LogHasOneLinePerCallAndNoSecret) {
    TestClient client(Port());
    std::string token = client.Login("ANA", FixturePassword(), "0001");
    // This refused login puts a known wrong password through the server, which the last check then
    // looks for in the log.
    client.Login("ANA", "a-wrong-secret", "0001");
    ASSERT_TRUE(client.Rpc(token, "GetDados", {"0001", "0002", "3150", "01", Day()}).ok);
    client.Rpc(token, "NoSuchMethod", {});
    std::string log = log_.Text();
    EXPECT_NE(log.find("rpc GetDados op=ANA"), std::string::npos) << log;
    EXPECT_NE(log.find("rows=4"), std::string::npos) << log;
    EXPECT_NE(log.find(" ms "), std::string::npos) << log;
    EXPECT_NE(log.find("NoSuchMethod op=ANA refused (404)"), std::string::npos) << log;
    EXPECT_NE(log.find("session ANA refused (401)"), std::string::npos) << log;
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(log.find(FixturePassword()), std::string::npos);
    EXPECT_EQ(log.find("a-wrong-secret"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
