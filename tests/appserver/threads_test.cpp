// The server's threads: each connection stays on one worker thread with that thread's store
// connection, so many connections on few threads must all get their own answers, and Stop must
// end whatever connections are still open.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "http_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

class ThreadsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped())
            return;
        appserver::ServerOptions options;
        options.threads = 2;
        StartServer(options);
        TestClient login(Port());
        token_ = login.Login("ANA", FixturePassword(), "0001");
        ASSERT_FALSE(token_.empty()) << login.last.body;
    }
    std::string token_;
};

TEST_P(ThreadsTest, ManyConnectionsOnTwoThreadsEachGetTheirOwnAnswers) {
    struct Call {
        const char* method;
        std::vector<Variant> params;
    };
    const Call calls[] = {
        {"GetServPlano", {"0001", "0002", "3150", "01", Day()}},
        {"GetPlanoVoo", {"0001", "0002", "3150", "02", Day()}},
        {"GetVoo", {"0001", "0001", "5000", Day()}},
        {"GetDados", {"0001", "0002", "3150", "01", Day()}},
    };
    constexpr int callKinds = sizeof calls / sizeof calls[0];
    std::vector<Variant> expected;
    {
        TestClient client(Port());
        for (const Call& c : calls) {
            RpcAnswer a = client.Rpc(token_, c.method, c.params);
            ASSERT_TRUE(a.ok) << c.method << ": " << a.error;
            expected.push_back(a.result);
        }
    }
    // 16 connections opened at once, each its own call many times, all on two threads.
    constexpr int connections = 16;
    std::atomic<int> ready{0};
    std::vector<int> wrong(connections, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t) {
        threads.emplace_back([&, t] {
            TestClient client(Port());
            ++ready;
            while (ready < connections)
                std::this_thread::yield();
            const Call& c = calls[t % callKinds];
            for (int i = 0; i < 25; ++i) {
                RpcAnswer a = client.Rpc(token_, c.method, c.params);
                if (!a.ok || a.result != expected[t % callKinds])
                    ++wrong[t];
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(connections, 0));
}

TEST_P(ThreadsTest, StopEndsOpenConnectionsAndListensNoMore) {
    // Idle keep-alive connections on both threads, and one in the middle of a request.
    std::vector<std::unique_ptr<TestClient>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<TestClient>(Port()));
        ASSERT_TRUE(idle.back()->Rpc(token_, "GetParamComis", {"0001"}).ok);
    }
    namespace asio = boost::asio;
    asio::io_context ioc;
    asio::ip::tcp::socket partial(ioc);
    partial.connect({asio::ip::make_address("127.0.0.1"), Port()});
    asio::write(partial, asio::buffer(std::string("POST /session HTTP/1.1\r\nHost: x\r\n"
                                                  "Content-Length: 100\r\n\r\n{")));
    const unsigned short port = Port();

    server_->Stop();

    // Each open connection is closed: its next call finds no answer.
    for (auto& client : idle)
        EXPECT_ANY_THROW(client->Rpc(token_, "GetParamComis", {"0001"}));
    char byte;
    boost::system::error_code ec;
    partial.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
    // And nobody listens.
    asio::ip::tcp::socket late(ioc);
    late.connect({asio::ip::make_address("127.0.0.1"), port}, ec);
    EXPECT_EQ(ec, asio::error::connection_refused) << ec.message();
    server_->Stop(); // again: nothing happens
}

INSTANTIATE_TEST_SUITE_P(Backends, ThreadsTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
