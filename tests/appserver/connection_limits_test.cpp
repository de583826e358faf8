// What one client, or a machine out of descriptors, can take of the server: a header that
// never ends, an idle keep-alive connection, many connections from one address, a burst of
// logins beyond what the password threads take, and accept failing for lack of descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "appserver/server.h"
#include "http_client.h"
#include "raw_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

class ConnectionLimitsTest : public ServerTest {};

TEST_P(ConnectionLimitsTest, AHeaderThatNeverEndsIsDropped) {
    appserver::ServerOptions options;
    options.headerSeconds = 0.3;
    StartServer(options);
    RawConnection silent(Port()); // connects and sends nothing
    RawConnection slow(Port());
    ASSERT_TRUE(slow.Send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
    EXPECT_TRUE(silent.ClosedByServer());
    EXPECT_TRUE(slow.ClosedByServer());
}

TEST_P(ConnectionLimitsTest, AnIdleKeepAliveConnectionIsClosed) {
    appserver::ServerOptions options;
    options.idleSeconds = 0.3;
    StartServer(options);
    RawConnection connection(Port());
    ASSERT_TRUE(connection.Send(Http("GET", "/health", "")));
    EXPECT_EQ(connection.Answer().first, 200u);
    EXPECT_TRUE(connection.ClosedByServer());
}

TEST_P(ConnectionLimitsTest, OneAddressHoldsAtMostItsShare) {
    appserver::ServerOptions options;
    options.connectionsPerAddress = 3;
    StartServer(options);
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<RawConnection>(Port()));
        ASSERT_TRUE(open.back()->Send(Http("GET", "/health", "")));
        EXPECT_EQ(open.back()->Answer().first, 200u);
    }
    RawConnection fourth(Port());
    EXPECT_TRUE(fourth.ClosedByServer());
    open.pop_back(); // a slot comes free
    // The server may still be closing the popped connection: once it is, there is room.
    for (int i = 0; i < 50; ++i) {
        RawConnection attempt(Port());
        if (attempt.Send(Http("GET", "/health", "")) && attempt.Answer().first == 200u)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no connection was taken after one closed";
}

TEST_P(ConnectionLimitsTest, LoginsBeyondThePasswordQueueGet503) {
    // A real cost, so that the first check is still running when the others arrive.
    appserver::AddOperator(Db(), "LIA", "Lia Reis", "lia-password");
    appserver::ServerOptions options;
    options.passwordThreads = 1;
    options.passwordQueue = 1;
    StartServer(options);
    const std::string body = R"({"operator":"LIA","password":"lia-password","branch":"0001"})";
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<RawConnection>(Port()));
        ASSERT_TRUE(clients.back()->Send(Http("POST", "/session", body)));
    }
    int ok = 0, busy = 0;
    for (auto& c : clients) {
        unsigned status = c->Answer().first;
        ok += status == 200;
        busy += status == 503;
    }
    EXPECT_GE(ok, 1);
    EXPECT_GE(busy, 1);
    EXPECT_EQ(ok + busy, 6);
    // The pool is free again once the burst is answered.
    TestClient after(Port());
    EXPECT_FALSE(after.Login("LIA", "lia-password", "0001").empty());
}

TEST_P(ConnectionLimitsTest, OutOfDescriptorsTheServerBacksOffAndServesTheOpenConnections) {
    StartServer();
    TestClient open(Port());
    ASSERT_EQ(open.Send(http::verb::get, "/health", "").status, 200u);

    // Sockets made now, connected once no descriptor is left: they wait in the backlog, and
    // every accept of them fails.
    std::vector<int> waiting;
    for (int i = 0; i < 8; ++i)
        waiting.push_back(socket(AF_INET, SOCK_STREAM, 0));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    int highest = 0;
    for (int fd = 0; fd < 65536 && fd < static_cast<int>(before.rlim_cur); ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            highest = fd;
    }
    rlimit tight = before;
    tight.rlim_cur = highest + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers; // the free numbers below the limit
    for (int fd = dup(0); fd != -1; fd = dup(0))
        fillers.push_back(fd);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int fd : waiting)
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Reply health = open.Send(http::verb::get, "/health", "");
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
    for (int fd : waiting)
        close(fd);
    for (int fd : fillers)
        close(fd);
    EXPECT_EQ(health.status, 200u);
    // With descriptors again, the server accepts again.
    RawConnection later(Port());
    ASSERT_TRUE(later.Send(Http("GET", "/health", "")));
    EXPECT_EQ(later.Answer().first, 200u);

    server_->Stop();
    std::string log = log_.Text();
    std::size_t lines = 0;
    for (std::size_t at = log.find("accept failed"); at != std::string::npos;
         at = log.find("accept failed", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u) << log;
    EXPECT_LE(lines, 2u) << log;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ConnectionLimitsTest, ::testing::Values(std::string("sqlite")),
                         BackendName);

} // namespace
} // namespace testing_appserver
