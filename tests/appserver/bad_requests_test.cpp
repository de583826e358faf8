// Requests the server refuses: each gets its status and a clear message, and the server goes
// on serving (the next good call on a connection answers).
#include <gtest/gtest.h>

#include <thread>

#include "http_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

constexpr const char* rpc = "/rpc/Ate01500.rdmAlteraPlanoVoo";
// Shared by the server's options and the oversized row below, so that row stays just past the
// limit if the number changes.
constexpr std::size_t bodyLimit = 64 * 1024;

// Starts a server with a small body limit and opens one session for ANA at branch 0001. Each test
// runs against that server and uses token_ where a call needs a session.
class BadRequestsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here before a server is started.
        if (IsSkipped())
            return;
        appserver::ServerOptions options;
        options.bodyLimit = bodyLimit;
        StartServer(options);
        TestClient login(Port());
        token_ = login.Login("ANA", FixturePassword(), "0001");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty token.
        ASSERT_FALSE(token_.empty());
    }
    std::string token_;
};

TEST_P(BadRequestsTest, EachGetsItsErrorAndTheServerKeepsServing) {
    // A call that succeeds as it stands. The rows about tokens and targets send it too, so their
    // refusal comes from the token or the path and not from the body.
    const std::string good = TestClient::Envelope("GetParamComis", {"0001"});
    struct Case {
        const char* what;
        http::verb verb;
        std::string target;
        std::string body;
        bool withToken;
        std::string token; // when withToken and not empty: this one instead of the session's
        unsigned status;
        std::string message; // the error message starts with this
    };
    // Messages are cut short where the tail is not pinned down, as after "must be text, not ". The
    // last row is well-formed JSON whose only fault is its length: 65546 letters plus 40
    // characters around them make 65586 bytes, against a limit of 65536.
    const Case cases[] = {
        {"malformed JSON", http::verb::post, rpc, R"({"method":"GetParamComis","params":[)", true,
         "", 400, "O pedido não é um JSON válido"},
        {"not an object", http::verb::post, rpc, R"(["GetParamComis"])", true, "", 400,
         "O pedido deve ser"},
        {"no params", http::verb::post, rpc, R"({"method":"GetParamComis"})", true, "", 400,
         "O pedido deve ser"},
        {"method not a text", http::verb::post, rpc, R"({"method":3,"params":[]})", true, "", 400,
         "O pedido deve ser"},
        {"unknown method", http::verb::post, rpc, TestClient::Envelope("SetTudo", {"0001"}), true,
         "", 404, "Método desconhecido SetTudo de Ate01500.rdmAlteraPlanoVoo."},
        {"too few arguments", http::verb::post, rpc,
         TestClient::Envelope("GetDados", {"0001", "0002", "3150", "01"}), true, "", 400,
         "GetDados takes 5 argument(s), not 4."},
        {"too many arguments", http::verb::post, rpc,
         TestClient::Envelope("GetParamComis", {"0001", "0002"}), true, "", 400,
         "GetParamComis takes 1 argument(s), not 2."},
        {"number for a text", http::verb::post, rpc,
         TestClient::Envelope("GetVoo", {1, "0002", "3150", Day()}), true, "", 400,
         "GetVoo: argument 1 (CDFILIAL) must be text, not "},
        {"text for a date", http::verb::post, rpc,
         TestClient::Envelope("GetVooTrecho", {"0001", "0002", "3150", "18/12/2026"}), true, "",
         400, "GetVooTrecho: argument 4 (DTHRPLAVOOPV) must be date-time, not "},
        {"array for a text", http::verb::post, rpc,
         TestClient::Envelope("GetParamComis", std::vector<Variant>{Variant(VariantArray{"0001"})}),
         true, "", 400, "GetParamComis: argument 1 (CDFILIAL) must be text"},
        {"broken date", http::verb::post, rpc,
         R"({"method":"GetParamComis","params":[{"$date":"2026-13-45"}]})", true, "", 400,
         "GetParamComis: "},
        {"no token", http::verb::post, rpc, good, false, "", 401,
         "Falta a autorização (Authorization: Bearer <token>)"},
        {"bogus token", http::verb::post, rpc, good, true, std::string(64, 'a'), 401,
         "Sessão inexistente ou expirada"},
        {"unknown object", http::verb::post, "/rpc/Ate01600.rdmOutro", good, true, "", 404,
         "Objeto desconhecido Ate01600.rdmOutro"},
        {"unknown path", http::verb::post, "/rpcx", good, true, "", 404,
         "Caminho inexistente: /rpcx."},
        {"GET on the object", http::verb::get, rpc, "", true, "", 405, "Use POST /rpc/"},
        {"GET on the session", http::verb::get, "/session", "", false, "", 405,
         "Use POST /session (método não permitido)."},
        {"oversized body", http::verb::post, rpc,
         R"({"method":"GetParamComis","params":[")" + std::string(bodyLimit + 10, 'x') + "\"]}",
         true, "", 413, "O corpo do pedido é maior do que o servidor aceita"},
    };
    // One client goes through all the rows, so whatever a refusal leaves behind on the connection
    // would show in the good call after it.
    TestClient client(Port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three outcomes: no token for a row without one, the session's when the row leaves its
        // own empty, else the row's. "bogus token" thus sends 64 letters a, while "too few
        // arguments" sends a valid token and gets as far as the argument check.
        std::string token = c.withToken ? (c.token.empty() ? token_ : c.token) : "";
        Reply reply = client.Send(c.verb, c.target, c.body, token);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        // rfind with position 0 can match only at the start, so this is a "starts with" test.
        EXPECT_EQ(ErrorMessage(reply.body).rfind(c.message, 0), 0u) << reply.body;
        // Served on: the same client (reconnecting when the server closed) gets a good answer.
        RpcAnswer after = TestClient::ParseRpc(client.Post(rpc, good, token_));
        EXPECT_TRUE(after.ok) << after.error;
    }
}

// The text ends with a blank line, which closes an HTTP header, so the server has a complete but
// unreadable request to answer. The health call then goes through the same client, although its
// connection was dropped.
TEST_P(BadRequestsTest, GarbageThatIsNotHttpIsAnsweredAndDropped) {
    TestClient client(Port());
    Reply reply = client.SendRaw("HELLO THERE\r\n\r\n");
    EXPECT_EQ(reply.status, 400u);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(ErrorMessage(reply.body).rfind("Pedido HTTP inválido", 0), 0u) << reply.body;
    Reply health = client.Send(http::verb::get, "/health", "");
    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(health.body, R"({"status":"ok"})");
}

// Eight threads make 40 calls each, 320 in all. Even threads ask for flight 3150 of 0002 and odd
// ones for 5000 of 0001, so an answer that reached the wrong connection would often carry the
// other flight's number.
TEST_P(BadRequestsTest, KeepAliveCarriesManyCallsAndThreadsDoNotMixAnswers) {
    // Each thread reads its own flight on its own connection, many times.
    const char* flights[] = {"3150", "5000"};
    // Paired with flights by index: both are picked with t % 2.
    const char* cias[] = {"0002", "0001"};
    std::vector<std::thread> threads;
    // One slot per thread, sized before any thread starts. Each thread writes only its own
    // element, so no lock is needed.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop goes on changing it. The rest is captured by reference,
        // which holds because the threads are joined before those locals go away.
        threads.emplace_back([&, t] {
            TestClient client(Port());
            for (int i = 0; i < 40; ++i) {
                RpcAnswer a =
                    client.Rpc(token_, "GetVoo", {"0001", cias[t % 2], flights[t % 2], Day()});
                // The order matters: the result is looked at only when the call succeeded, and the
                // first row only when there is exactly one. The flight number is expected in the
                // second column.
                if (!a.ok || a.result.AsPacket().rows.size() != 1 ||
                    a.result.AsPacket().rows[0].values[1] != Variant(flights[t % 2])) {
                    ++wrong[t];
                }
            }
        });
    }
    // The counts may be read only once every thread has ended.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

// Also covers the test defined further down, since gtest pairs tests with their parameters when
// the run starts.
INSTANTIATE_TEST_SUITE_P(Backends, BadRequestsTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver

namespace testing_appserver {
namespace {

TEST_P(BadRequestsTest, AStoreFailureIsADatabaseErrorAndOtherCallsGoOn) {
    TestClient client(Port());
    // Dropped while the server is running and the session is open, so the failure arises inside
    // the call and not at start or login.
    appserver::ExecSql(Db(), "DROP TABLE PARAMCOMIS");
    RpcAnswer failed = client.Rpc(token_, "GetParamComis", {"0001"});
    // Unlike the refusals above, a failure in the store travels as a 200 whose answer carries the
    // error.
    EXPECT_EQ(failed.status, 200u);
    EXPECT_FALSE(failed.ok);
    // The screen shows a text with "ORA" unchanged instead of decoding it as a message key.
    EXPECT_EQ(failed.error.rfind("ORA-20001: Erro do banco de dados: ", 0), 0u) << failed.error;
    EXPECT_NE(log_.Text().find("GetParamComis op=ANA"), std::string::npos);
    // The table is still gone here, so a different method shows that the failure stayed with the
    // one call, on the same client and session.
    RpcAnswer other = client.Rpc(token_, "GetVoo", {"0001", "0002", "3150", Day()});
    EXPECT_TRUE(other.ok) << other.error;
}

} // namespace
} // namespace testing_appserver
