// A list of servers over one database: the connection goes on with the next server when the
// one in use does not answer, with the same session and the same request, so that no call is
// lost and no write applied twice.
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>

#include "appserver/server.h"
#include "module/server/net_connection.h"
#include "module/server/server_list.h"
#include "platform/data/data_packet.h"
#include "server_client/raw_server.h"

namespace {

// Port 0 lets the system choose a free port. Nobody listens there after the return, so a
// connection to it is refused as long as no other process takes the port.
unsigned short FreePort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor a(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port(); // closed again when `a` goes
}

std::string At(unsigned short port) {
    return "127.0.0.1:" + std::to_string(port);
}

TEST(ServerList, EntriesAndTheirPorts) {
    struct Case {
        const char* text;
        const char* servers; // each server's Text(), joined by " ", or the error's start
    } cases[] = {
        {"10.0.0.5", "10.0.0.5:8093"},
        {"10.0.0.5:9100", "10.0.0.5:9100"},
        {" a:1 , b ,c:3,", "a:1 b:8093 c:3"},
        {"http://app1.hub:8093/,HTTP://app2.hub", "app1.hub:8093 app2.hub:8093"},
        {"[::1]:9000,[fe80::2]", "[::1]:9000 [fe80::2]:8093"},
        {"::1", "[::1]:8093"},
        {"", "O endereço do servidor de aplicação não foi informado."},
        {" , ", "O endereço do servidor de aplicação não foi informado."},
        {":8093", "O endereço do servidor de aplicação não foi informado."},
        {"a:0", "A porta 0 do servidor de aplicação a não é uma porta válida."},
        {"a:1,b:porta", "A porta porta do servidor de aplicação b não é uma porta válida."},
        {"a:70000", "A porta 70000 do servidor de aplicação a não é uma porta válida."},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            for (const TServerAddress& s : ParseServerList(c.text, 8093))
                got += (got.empty() ? "" : " ") + s.Text();
        } catch (const ENetError& e) {
            // The error replaces what was gathered, so "a:1,b:porta" is expected to give the
            // message alone: one bad entry refuses the whole list.
            got = e.what();
        }
        EXPECT_EQ(got, c.servers) << c.text;
    }
}

TEST(Failover, ConnectGoesOnToTheFirstServerThatAnswers) {
    const unsigned short down = FreePort();
    // Answers 503 to every request, the health check included: a server that can be reached but
    // cannot serve.
    RawServer busy([](int, int, const std::string&) {
        return RawServer::Reply{
            RawServer::Http(503, R"({"status":"unavailable","error":{"message":"sem banco"}})")};
    });
    // Connect asks for /health before it settles on a server; any other target is taken as a call
    // and gets the result "ok".
    RawServer up([](int, int, const std::string& target) {
        return target == "/health"
                   ? RawServer::Healthy()
                   : RawServer::Reply{RawServer::Http(200, R"({"result":"ok","refs":[]})")};
    });
    TNetConnection net;
    // The order is that of the attempts: a refused connection first, then a 503, and only the
    // third entry can be used.
    net.SetHost(At(down) + "," + At(busy.Port()) + "," + At(up.Port()));
    net.Connect();
    EXPECT_EQ(net.Where(), At(up.Port()));
    EXPECT_EQ(net.Call("GetVoo"), Variant("ok"));

    // None answering: every one is named, with its reason.
    TNetConnection none;
    none.SetHost(At(down) + "," + At(busy.Port()));
    try {
        none.Connect();
        FAIL() << "connected to nobody";
    } catch (const ENetError& e) {
        const std::string text = e.what();
        // The two reasons differ in kind: the first comes from the socket, the second from the
        // status and the message in the body of the answer.
        EXPECT_NE(text.find("Não foi possível conectar ao servidor de aplicação em " + At(down) +
                            ": conexão recusada"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("O servidor de aplicação em " + At(busy.Port()) +
                            " não pode atender agora (HTTP 503): sem banco"),
                  std::string::npos)
            << text;
    }
    EXPECT_FALSE(none.Connected());
}

// A server's log that stops its threads at the first line holding `line`, until released: a
// server that committed a write and then fell silent before answering it.
class FreezingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit FreezingSink(std::string line) : line_(std::move(line)) {}
    // The flag stays set, so later lines with the same text pass without stopping.
    void Release() {
        std::lock_guard lock(state_);
        released_ = true;
        changed_.notify_all();
    }

protected:
    // base_sink calls this with its own mutex held, so while one thread waits here any other
    // thread that logs to this sink waits too, and the server as a whole falls silent.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (std::string_view(msg.payload.data(), msg.payload.size()).find(line_) ==
            std::string_view::npos)
            return;
        std::unique_lock lock(state_);
        // The condition is checked before waiting and after each wake-up, so a release that came
        // earlier is not missed.
        changed_.wait(lock, [&] { return released_; });
    }
    void flush_() override {}

private:
    std::string line_;
    // Separate from the mutex of base_sink, which the waiting thread keeps: Release could never
    // get hold of that one.
    std::mutex state_;
    std::condition_variable changed_;
    bool released_ = false;
};

// Two servers on one SQLite file with a plan: branch 0001, airline 0003, flight 1234, segment 01.
class TwoServers : public ::testing::Test {
protected:
    void SetUp() override {
        // A plain int is enough, as the tests of one process run one after another; the process id
        // keeps parallel processes apart.
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("ate_failover_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        db_ = "sqlite:" + (dir_ / "ate.db").string();
        // The password is made anew for each test, 16 hexadecimal digits, and kept for the logins
        // in the test bodies.
        std::random_device random;
        for (int i = 0; i < 16; ++i)
            password_ += "0123456789abcdef"[random() % 16];
        appserver::CreateDatabase(db_);
        appserver::AddOperator(db_, "ANA", "Ana Lima", password_, appserver::PasswordCost::Minimal);
        // Rows that others refer to come first: the branch, bases and airline, then the flight,
        // then its segment.
        for (const char* sql : {
                 "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')",
                 "INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES ('ANA', '0001')",
                 "INSERT INTO BASE (CDBASE, SGBASE, NMBASE) VALUES ('SBRF', 'REC', 'Recife')",
                 "INSERT INTO BASE (CDBASE, SGBASE, NMBASE) VALUES ('SBSV', 'SSA', 'Salvador')",
                 "INSERT INTO COMPANHIA (CDCIA, SGCIA, NMCIA, NRHRLIMPREV) VALUES ('0003', "
                 "'G3', 'Gol Linhas Aéreas', '0200')",
                 "INSERT INTO CIAFILI (CDFILIAL, CDCIA) VALUES ('0001', '0003')",
                 "INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDBASEORI, CDBASEDES) VALUES "
                 "('0001', '0003', '1234', 'SBRF', 'SBSV')",
                 "INSERT INTO VOOTRECHO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDBASEORI, "
                 "CDBASEDES) VALUES ('0001', '0003', '1234', '01', 'SBRF', 'SBSV')",
             })
            appserver::ExecSql(db_, sql);
        // Apart from the list above because it binds a value. The date comes from Day(), the same
        // that Plan() sends, so the calls find this row.
        appserver::ExecSql(db_,
                           "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                           "DTHRPLAVOOPV, HRPREVDECPV, IDSITABASPV) VALUES ('0001', '0003', "
                           "'1234', '01', :d, '0930', '1')",
                           {Day()});
    }
    void TearDown() override {
        // Every server is stopped before the folder with their common database is removed. A test
        // may have stopped one already, so Stop is called a second time on it.
        for (auto& server : servers_)
            server->Stop();
        servers_.clear();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Each call adds a server on the same database. The vector holds pointers, so the reference
    // returned stays valid when more servers are started.
    appserver::AppServer& Start(std::shared_ptr<spdlog::logger> log = nullptr) {
        appserver::ServerOptions options;
        options.db = db_;
        options.threads = 2;
        options.logger = std::move(log);
        servers_.push_back(std::make_unique<appserver::AppServer>(options));
        servers_.back()->Start();
        return *servers_.back();
    }
    static Variant Day() { return Variant::FromDateTime(EncodeDate(2026, 12, 18)); }
    // The key of the plan in the order the calls take it: branch, airline, flight, segment, date.
    static std::vector<TCallArg> Plan() { return {"0001", "0003", "1234", "01", Day()}; }
    // Counts the history rows of the plan, by which the tests tell how often a write was applied.
    std::size_t HistoryEntries(TNetConnection& net) {
        return net.Call("GetHistPlano", Plan()).AsPacket().rows.size();
    }

    std::filesystem::path dir_;
    std::string db_, password_;
    std::vector<std::unique_ptr<appserver::AppServer>> servers_;
};

TEST_F(TwoServers, CallsGoOnThroughTheOtherServerInTheSameSession) {
    appserver::AppServer& a = Start();
    appserver::AppServer& b = Start();
    TNetConnection net;
    net.SetHost(At(a.Port()) + "," + At(b.Port()));
    net.Connect();
    net.OpenSession("ANA", password_, "0001");
    // Both servers are up, so the first of the list is in use; only then does stopping A force a
    // change.
    EXPECT_EQ(net.Where(), At(a.Port()));
    ASSERT_EQ(net.Call("GetParamComis", {"0001"}).AsPacket().rows.size(), 0u);
    const std::string token = net.Token();

    a.Stop(); // the kept connection is closed, and nobody listens on A's port any more
    EXPECT_NO_THROW(net.Call("GetParamComis", {"0001"}));
    EXPECT_EQ(net.Where(), At(b.Port()));
    // B accepts the token that A issued, so going on needs neither the password nor another
    // OpenSession.
    EXPECT_EQ(net.Token(), token) << "no new login";

    // A new connection whose first server is down starts on the next.
    TNetConnection later;
    // A still heads the list, so Connect has to get past it. The token is set by hand and no
    // session is opened here.
    later.SetHost(At(a.Port()) + "," + At(b.Port()));
    later.SetToken(token);
    later.Connect();
    EXPECT_EQ(later.Where(), At(b.Port()));
    EXPECT_NO_THROW(later.Call("GetParamComis", {"0001"}));

    // The logout ends the session on the server left, for every connection.
    later.CloseSession();
    EXPECT_TRUE(later.Token().empty());
    try {
        // `net` still holds the old token. A 401 is an answer and not a silence, so it reaches the
        // caller as EServerError instead of sending the call on to another server.
        net.Call("GetParamComis", {"0001"});
        FAIL() << "the session outlived its logout";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Status(), 401);
        EXPECT_EQ(std::string(e.what()),
                  "Sessão inexistente ou expirada: entre novamente no sistema.");
    }
}

TEST_F(TwoServers, AWriteTheSilentServerCommittedIsAppliedOnce) {
    // The text must match the start of the line that the server logs for this call and operator.
    // If it did not, A would answer normally and Where() below would still name A.
    auto freezing = std::make_shared<FreezingSink>("rpc CancelaPlanoVoo op=ANA");
    appserver::AppServer& a = Start(std::make_shared<spdlog::logger>("frozen", freezing));
    appserver::AppServer& b = Start();
    TNetConnection net;
    net.SetHost(At(a.Port()) + "," + At(b.Port()));
    // How long the client waits for A before it turns to B; kept short because the test has to sit
    // it out.
    net.SetTimeout(std::chrono::milliseconds(500));
    net.Connect();
    net.OpenSession("ANA", password_, "0001");
    ASSERT_EQ(HistoryEntries(net), 0u);

    // A commits the cancellation and falls silent; the call goes on to B with its request id.
    std::vector<TCallArg> args = Plan();
    // CancelaPlanoVoo takes one more argument after the key of the plan.
    args.emplace_back("1");
    const Variant result = net.Call("CancelaPlanoVoo", args);
    EXPECT_EQ(net.Where(), At(b.Port()));
    // B has to give a full result for a request that A had already committed, not an error that
    // the plan is cancelled.
    EXPECT_EQ(result.AsArray().size(), 2u) << result.DebugString();
    // The count was 0 before the call. A second application by B would make it 2, and a write lost
    // with A would leave it at 0.
    EXPECT_EQ(HistoryEntries(net), 1u) << "applied once";
    // A thread of A is still held in the sink. It has to be let go before TearDown stops A, which
    // cannot wind up its threads while one of them waits there.
    freezing->Release();
}

} // namespace
