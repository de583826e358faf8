// A client that asks before sending its body (Expect: 100-continue) gets the go-ahead right
// after its header, then the answer; one whose announced body is too large gets 413 instead and
// never sends it.
#include <gtest/gtest.h>

#include <chrono>

#include "http_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

constexpr std::size_t bodyLimit = 64 * 1024;

// A raw connection that writes bytes as they are and reads answers one at a time, 1xx
// included, with a guard time: a server that waits for a body it did not ask for says nothing.
class RawConnection {
public:
    explicit RawConnection(unsigned short port) : stream_(ioc_) {
        stream_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    }

    void Write(const std::string& bytes) { asio::write(stream_.socket(), asio::buffer(bytes)); }

    // The status of the next answer, "closed" at the end of the stream, or "silent".
    std::string Next() {
        http::response_parser<http::string_body> parser;
        beast::error_code result = asio::error::would_block;
        stream_.expires_after(std::chrono::seconds(5));
        http::async_read(stream_, buffer_, parser,
                         [&result](beast::error_code ec, std::size_t) { result = ec; });
        ioc_.restart();
        ioc_.run();
        if (result == beast::error::timeout)
            return "silent";
        if (result == http::error::end_of_stream || result == asio::error::connection_reset)
            return "closed";
        if (result)
            return "error(" + result.message() + ")";
        last = parser.release();
        return std::to_string(last.result_int());
    }

    http::response<http::string_body> last;

private:
    asio::io_context ioc_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
};

class ExpectContinueTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped())
            return;
        appserver::ServerOptions options;
        options.bodyLimit = bodyLimit;
        StartServer(options);
    }
};

TEST_P(ExpectContinueTest, TheBodyGoesOutOnTheGoAheadAndAnOversizedOneIsRefusedFirst) {
    const std::string login =
        "{\"operator\":\"ANA\",\"password\":" + WriteVariant(Variant(FixturePassword())) +
        ",\"branch\":\"0001\"}";
    const std::string length = "Content-Length: " + std::to_string(login.size()) + "\r\n";
    const std::string post = "POST /session HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        const char* what;
        std::string head; // request line and fields, blank line included
        std::string body;
        bool waits;            // like curl: the body goes out only on "100 Continue"
        const char* trace;     // the answers' statuses; after a kept one, GET /health's
        const char* answerHas; // in the body of the final answer
    };
    const Case cases[] = {
        {"asks first", post + length + "Expect: 100-continue\r\n\r\n", login, true, "100 200 200",
         "\"operator\":\"ANA\""},
        {"asks in capitals", post + length + "Expect: 100-Continue\r\n\r\n", login, true,
         "100 200 200", "\"operator\":\"ANA\""},
        {"does not ask", post + length + "\r\n", login, false, "200 200", "\"operator\":\"ANA\""},
        {"asks with no body",
         "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n\r\n", "", true,
         "200 200", "\"status\":\"ok\""},
        {"HTTP/1.0 knows no go-ahead",
         "POST /session HTTP/1.0\r\nHost: 127.0.0.1\r\n" + length + "Expect: 100-continue\r\n\r\n",
         login, false, "200 closed", "\"operator\":\"ANA\""},
        {"announces too much",
         post + "Content-Length: " + std::to_string(bodyLimit + 1) +
             "\r\nExpect: 100-continue\r\n\r\n",
         std::string(bodyLimit + 1, 'x'), true, "413 closed",
         "O corpo do pedido é maior do que o servidor aceita"},
    };
    const std::string health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection conn(Port());
        std::string trace;
        auto add = [&trace](const std::string& s) {
            trace += (trace.empty() ? "" : " ") + s;
            return s;
        };
        std::string finalBody;
        conn.Write(c.waits ? c.head : c.head + c.body);
        for (;;) {
            std::string status = add(conn.Next());
            if (status == "100" && c.waits) {
                conn.Write(c.body);
                continue;
            }
            if (status.size() != 3 || status[0] == '1')
                break; // not an answer, or a go-ahead nobody asked for
            finalBody = conn.last.body();
            if (conn.last.keep_alive())
                conn.Write(health); // the connection goes on
            add(conn.Next());
            break;
        }
        EXPECT_EQ(trace, c.trace);
        EXPECT_NE(finalBody.find(c.answerHas), std::string::npos) << finalBody;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ExpectContinueTest, ::testing::ValuesIn(Backends()),
                         BackendName);

} // namespace
} // namespace testing_appserver
