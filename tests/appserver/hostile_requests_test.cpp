// Requests an attacker or a broken client sends: bytes that are not UTF-8 where the server
// echoes its input, endless trailer lines and chunk extensions, bodies too large or too deep
// for a login, duplicate keys. Each gets its answer (or the connection is dropped), and the
// server goes on serving: a new connection's /health answers after every one.
#include <gtest/gtest.h>
#include <simdjson.h>

#include "http_client.h"
#include "raw_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// The cases that post here without a token expect 400, the answer to a malformed HTTP message, so
// the missing login must not be what stops them.
constexpr const char* rpc = "/rpc/Ate01500.rdmAlteraPlanoVoo";

// Adds nothing to `chunks`: the caller writes the size lines, the closing 0 chunk and the last
// empty line, which lets a case break any of them. Each line in `extraHeaders` must bring its own
// CRLF.
std::string Chunked(const std::string& target, const std::string& chunks,
                    const std::string& extraHeaders = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
           "Transfer-Encoding: chunked\r\n\r\n" + chunks;
}

class HostileRequestsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so it has to be checked
        // here before a server is started.
        if (IsSkipped())
            return;
        StartServer();
        TestClient login(Port());
        token_ = login.Login("ANA", FixturePassword(), "0001");
        // A fatal failure in SetUp keeps the test body from running, so no case runs with an empty
        // token.
        ASSERT_FALSE(token_.empty());
    }

    // Connects anew each time, since the connection of the case before may be closed. A server
    // that is gone makes Send throw, which also fails the test.
    void ExpectServing() {
        TestClient client(Port());
        EXPECT_EQ(client.Send(http::verb::get, "/health", "").status, 200u);
    }

    std::string token_;
};

TEST_P(HostileRequestsTest, EachIsAnsweredAndTheServerGoesOn) {
    const std::string auth = "Authorization: Bearer " + token_ + "\r\n";
    const std::string login =
        R"({"operator":"ANA","password":")" + FixturePassword() + R"(","branch":"0001"})";
    const std::string longTrailer = "X-Trailer: " + std::string(65536, 'a') + "\r\n";
    // No single extension is long here: 40 chunks carry 43 bytes of extension each, 1720 in all,
    // for a body of 40 bytes. Only a limit on the sum can refuse it.
    std::string manyExtensions;
    for (int i = 0; i < 40; ++i)
        manyExtensions += "1;e=" + std::string(40, 'x') + "\r\na\r\n";
    // 4000 bytes stay under the login limit of 4096, so the answer must come from the JSON check
    // (400) and not from the size check (413).
    const std::string nested(4000, '[');
    // Well-formed JSON that is wrong only as a packet. The two cases using it expect the complaint
    // about count or kind, which shows that those checks come before the packet is converted.
    const std::string badPacket =
        R"({"$packet":{"fields":[{"name":"A","kind":"text"}],"rows":[]}})"; // no size
    struct Case {
        const char* what;
        std::string bytes;
        unsigned status;     // 0: the server drops the connection without an answer
        std::string message; // the error message starts with this
    };
    // Sizes sit right at the limits. The announced 16 MiB body sends just 4 bytes, so 413 must
    // follow from the header without waiting for the rest. The chunked login sends 0x1000 = 4096
    // bytes, exactly the limit, and then one byte more. Expected texts hold a literal backslash:
    // byte FF comes back as the four characters \xff, while in C3 28 only C3 is escaped, as 28 is
    // a plain parenthesis.
    const Case cases[] = {
        {"path not UTF-8", Http("GET", "/a\xff\xfe", ""), 404,
         "Caminho inexistente: /a\\xff\\xfe."},
        {"object name not UTF-8", Http("POST", "/rpc/\xc3\x28x", "{}"), 404,
         "Objeto desconhecido \\xc3(x; este servidor publica"},
        {"path with a control byte", Http("GET", "/a\x7f", ""), 400, "Pedido HTTP inválido"},
        {"trailer line of 64 KiB", Chunked(rpc, "1\r\na\r\n0\r\n" + longTrailer + "\r\n"), 400,
         "Pedido HTTP inválido"},
        {"chunk extension of 2 KiB",
         Chunked(rpc, "1;e=" + std::string(2000, 'x') + "\r\na\r\n0\r\n\r\n"), 400,
         "Pedido HTTP inválido"},
        {"chunk extensions over many chunks", Chunked(rpc, manyExtensions + "0\r\n\r\n"), 400,
         "Pedido HTTP inválido"},
        {"login body of 16 MiB announced",
         "POST /session HTTP/1.1\r\nHost: x\r\nContent-Length: 16777216\r\n\r\n[[[[", 413,
         "O corpo do pedido é maior do que o servidor aceita (4096 bytes)."},
        {"login body chunked past 4 KiB",
         Chunked("/session", "1000\r\n" + std::string(4096, '[') + "\r\n1\r\n[\r\n0\r\n\r\n"), 413,
         "O corpo do pedido é maior do que o servidor aceita (4096 bytes)."},
        {"login body nested 4000 deep", Http("POST", "/session", nested), 400,
         "O pedido de sessão não é um JSON válido."},
        {"login with two operators",
         Http("POST", "/session",
              R"({"operator":"JOAO","operator":"ANA","password":")" + FixturePassword() +
                  R"(","branch":"0001"})"),
         400, "O pedido de sessão dá \"operator\" mais de uma vez."},
        {"login with two passwords",
         Http("POST", "/session", login.substr(0, login.size() - 1) + R"(,"password":"x"})"), 400,
         "O pedido de sessão dá \"password\" mais de uma vez."},
        {"call with two methods",
         Http("POST", rpc, R"({"method":"SetTudo","method":"GetParamComis","params":["0001"]})",
              auth),
         400, "O pedido dá \"method\" mais de uma vez."},
        {"call with two params",
         Http("POST", rpc, R"({"method":"GetParamComis","params":["0001"],"params":[]})", auth),
         400, "O pedido dá \"params\" mais de uma vez."},
        {"wrong count checked before conversion",
         Http("POST", rpc, R"({"method":"GetParamComis","params":["0001",)" + badPacket + "]}",
              auth),
         400, "GetParamComis takes 1 argument(s), not 2."},
        {"wrong kind checked before conversion",
         Http("POST", rpc, R"({"method":"GetParamComis","params":[)" + badPacket + "]}", auth), 400,
         "GetParamComis: argument 1 (CDFILIAL) must be text, not data packet."},
        {"method name of 100 KB",
         Http("POST", rpc, R"({"method":")" + std::string(100000, 'M') + R"(","params":[]})", auth),
         404, "Método desconhecido " + std::string(64, 'M') + "... (100000 bytes) de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(Port());
        ASSERT_TRUE(connection.Send(c.bytes));
        auto [status, body] = connection.Answer();
        EXPECT_EQ(status, c.status);
        if (status != 0) {
            // Checked before the message is compared, because ErrorMessage would report invalid
            // UTF-8 merely as a body that is not JSON.
            EXPECT_TRUE(simdjson::validate_utf8(body.data(), body.size())) << body;
            // rfind with position 0 is a prefix test: it gives 0 only when the message begins with
            // the expected text, so the rest may vary.
            EXPECT_EQ(ErrorMessage(body).rfind(c.message, 0), 0u) << body;
        }
        ExpectServing();
    }
}

TEST_P(HostileRequestsTest, ForgedAndHugeInputsStayOneShortLineInTheLog) {
    // Written unescaped, the line break would put the second half on a line of its own that looks
    // like a real entry; the loop below searches for exactly that time stamp at a line start.
    const std::string forged = "ANA\n[2026-12-18 10:00:00.000] [test] [info] session ANA opened";
    TestClient client(Port());
    client.Login(forged, "x", "0001");
    EXPECT_EQ(client.last.status, 401u);
    client.Login(std::string(4000, 'Z'), "x", "0001");
    EXPECT_EQ(client.last.status, 401u);
    client.Login("ANA\x1b[2J", "x", "0001\n");
    EXPECT_EQ(client.last.status, 401u);
    auto call = client.Post(rpc, R"({"method":"Get\nDados\u0007","params":[]})", token_);
    EXPECT_EQ(call.status, 404u);

    std::string log = log_.Text();
    std::istringstream lines(log);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_NE(line.rfind("[2026-12-18 10:00:00.000]", 0), 0u) << line; // no forged line
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        // The operator of 4000 characters would break this bound if it were logged in full.
        EXPECT_LT(line.size(), 400u) << line;
    }
    // The loop would also pass on an empty log; these searches show that the attempts were
    // recorded, with control bytes escaped and the long name cut.
    EXPECT_NE(log.find("ANA\\x0a[2026-12-18"), std::string::npos) << log;
    EXPECT_NE(log.find("... (4000 bytes)"), std::string::npos) << log;
    EXPECT_NE(log.find("ANA\\x1b[2J"), std::string::npos) << log;
    EXPECT_NE(log.find("rpc Get\\x0aDados\\x07 "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, HostileRequestsTest, ::testing::Values(std::string("sqlite")),
                         BackendName);

} // namespace
} // namespace testing_appserver
