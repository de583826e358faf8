// Write calls end to end, through a write method of the tests' own (there is no write method in
// the server yet): the operator argument, the request id and its stored answer, and writes
// that wait for the database's write lock without holding up the reads of their thread.
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <future>
#include <thread>

#include "appserver/delta_applier.h"
#include "appserver/methods.h"
#include "appserver/store.h"
#include "http_client.h"
#include "platform/data/clock.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// GravaServicosTeste(CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDOPERADOR, delta): applies
// the services delta to the plan; answers the number of the plan's services after it.
Variant GravaServicosTeste(appserver::CallContext& call) {
    static const appserver::DeltaTable servPlano{
        "SERVPLANO",
        {{"NRITEMPLANSP", "NRITEMPLANSP", FieldKind::Integer, 0, true},
         {"CDCLASSE", "CDCLASSE", FieldKind::Text, 4},
         {"CDSERVICO", "CDSERVICO", FieldKind::Text, 10},
         {"IDSITSERSP", "IDSITSERSP", FieldKind::Text, 1},
         {"QTSESOLICSP", "QTSESOLICSP", FieldKind::Number}}};
    std::vector<Variant> key = {call.Text(0), call.Text(1), call.Text(2), call.Text(3),
                                call.Day(4)};
    appserver::DeltaOptions options;
    options.scope = {{"CDFILIAL", key[0]},
                     {"CDCIA", key[1]},
                     {"NRVOO", key[2]},
                     {"CDTRECHO", key[3]},
                     {"DTHRPLAVOOPV", key[4]}};
    options.stamp = {{"CDUSRRESPSP", call.operatorCode},
                     {"DTHRALTSP", Variant::FromDateTime(call.now)}};
    appserver::ApplyDelta(call.db, call.args.at(6).AsPacket(), servPlano, options);
    return call.db.Value("SELECT COUNT(*) FROM SERVPLANO WHERE CDFILIAL = :f AND CDCIA = :c AND "
                         "NRVOO = :v AND CDTRECHO = :t AND DTHRPLAVOOPV = :d",
                         key, FieldKind::Integer);
}

std::shared_ptr<const appserver::MethodRegistry> RegistryWithTestWrite() {
    auto registry = std::make_shared<appserver::MethodRegistry>(appserver::BuildRegistry());
    using appserver::ArgKind;
    registry->Add({"GravaServicosTeste",
                   {{"CDFILIAL", ArgKind::Text},
                    {"CDCIA", ArgKind::Text},
                    {"NRVOO", ArgKind::Text},
                    {"CDTRECHO", ArgKind::Text},
                    {"DTHRPLAVOOPV", ArgKind::DateTime},
                    {"CDOPERADOR", ArgKind::Text, true},
                    {"DELTA", ArgKind::Packet}},
                   true,
                   &GravaServicosTeste});
    return registry;
}

const std::vector<FieldDef> serviceFields = {{"NRITEMPLANSP", FieldKind::Integer, 0},
                                             {"CDCLASSE", FieldKind::Text, 4},
                                             {"CDSERVICO", FieldKind::Text, 10},
                                             {"IDSITSERSP", FieldKind::Text, 1},
                                             {"QTSESOLICSP", FieldKind::Number, 0}};

DataPacket Delta(std::vector<PacketRow> rows) {
    DataPacket delta;
    delta.fields = serviceFields;
    delta.isDelta = true;
    delta.rows = std::move(rows);
    return delta;
}
// A new service 4 of class Y.
DataPacket InsertItem4() {
    return Delta({{RowStatus::Inserted, {4, "0002", "10030", "1", 30.0}, {}}});
}
// Item 2 (Y, 120 requested) to `quantity`.
DataPacket SetItem2(double quantity) {
    return Delta({{RowStatus::Modified,
                   {2, "0002", "10030", "1", quantity},
                   {2, "0002", "10030", "1", 120.0}}});
}

// Item 2 to 121, as read before someone else changed it from 119.
DataPacket StaleItem2() {
    DataPacket delta = SetItem2(121.0);
    delta.rows[0].original[4] = 119.0;
    return delta;
}

std::string Body(const std::string& id, const std::string& op, const DataPacket& delta) {
    std::string envelope = TestClient::Envelope(
        "GravaServicosTeste", {"0001", "0002", "3150", "01", Day(), op, Variant(delta)});
    if (id.empty())
        return envelope;
    envelope.pop_back(); // the closing brace
    return envelope + ",\"id\":" + WriteVariant(Variant(id)) + "}";
}

const std::string rpcPath = "/rpc/Ate01500.rdmAlteraPlanoVoo";

// The server's log lines, read by the test while the server writes them.
class LockedSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    bool Contains(const std::string& text) {
        std::lock_guard lock(mutex_);
        return lines_.find(text) != std::string::npos;
    }
    std::string Text() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines_.append(msg.payload.data(), msg.payload.size()).push_back('\n');
    }
    void flush_() override {}

private:
    std::string lines_;
};

class WriteCallsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped())
            return;
        sink_ = std::make_shared<LockedSink>();
        logger_ = std::make_shared<spdlog::logger>("writes", sink_);
        logger_->set_level(spdlog::level::debug);
        Start(1);
    }
    void Start(int threads) {
        appserver::ServerOptions options;
        options.threads = threads;
        options.registry = RegistryWithTestWrite();
        options.logger = logger_;
        StartServer(options);
        LogIn();
    }
    void LogIn() {
        TestClient login(Port());
        ana_ = login.Login("ANA", FixturePassword(), "0001");
        ASSERT_FALSE(ana_.empty()) << login.last.body;
    }
    RpcAnswer Write(const std::string& token, const std::string& body) {
        TestClient client(Port());
        return TestClient::ParseRpc(client.Post(rpcPath, body, token));
    }
    long long Count(const std::string& where) {
        return appserver::QueryValue(*appserver::OpenSession(appserver::ParseDb(Db())),
                                     "SELECT COUNT(*) FROM SERVPLANO WHERE " + where, {},
                                     FieldKind::Integer)
            .AsInteger();
    }
    long long Services() { return Count("NRVOO = '3150' AND CDTRECHO = '01'"); }
    // Waits (bounded) until the log holds the text; whether it came.
    bool Logged(const std::string& text) {
        for (int i = 0; i < 1000; ++i) {
            if (sink_->Contains(text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::shared_ptr<LockedSink> sink_;
    std::shared_ptr<spdlog::logger> logger_;
    std::string ana_;
};

TEST_P(WriteCallsTest, RefusedBeforeRunningOrByTheDeltaWithNothingWritten) {
    struct Case {
        const char* name;
        std::string body;
        unsigned status;
        const char* message;
    } cases[] = {
        {"no request id", Body("", "ANA", InsertItem4()), 400, "precisa de um \"id\""},
        {"a request id with other characters", Body("a b", "ANA", InsertItem4()), 400,
         "letters, digits"},
        {"another operator than the session's", Body("r1", "JOAO", InsertItem4()), 400,
         "o operador informado (CDOPERADOR = \"JOAO\") não é o operador da sessão (ANA)"},
        {"a stale row", Body("r2", "ANA", StaleItem2()), 200,
         "SERVPLANO (NRITEMPLANSP = 2) foi alterado ou excluído por outro usuário"},
    };
    for (const Case& c : cases) {
        RpcAnswer a = Write(ana_, c.body);
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_NE(a.error.find(c.message), std::string::npos) << c.name << ": " << a.error;
        EXPECT_EQ(Services(), 3) << c.name;
        EXPECT_EQ(Count("NRITEMPLANSP = 2 AND QTSESOLICSP = 120"), 1) << c.name;
    }
    // A refused write stored no answer: the same id runs when sent again.
    RpcAnswer again = Write(ana_, Body("r2", "ANA", SetItem2(121.0)));
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(Count("NRITEMPLANSP = 2 AND QTSESOLICSP = 121 AND CDUSRRESPSP = 'ANA'"), 1);
}

TEST_P(WriteCallsTest, AWriteWhoseAnswerWasLostIsAnsweredAgainWithoutRunningTwice) {
    const std::string body = Body("perdida-1", "ANA", InsertItem4());
    { // The call goes out and the client is gone before the answer.
        asio::io_context ioc;
        asio::ip::tcp::socket socket(ioc);
        socket.connect({asio::ip::make_address("127.0.0.1"), Port()});
        const std::string request =
            "POST " + rpcPath + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + ana_ +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        asio::write(socket, asio::buffer(request));
        socket.close();
    }
    ASSERT_TRUE(Logged("ms rows=")) << sink_->Text();
    ASSERT_EQ(Services(), 4);

    // Sent again with its id: the first run's answer, and the service inserted once.
    RpcAnswer resent = Write(ana_, body);
    ASSERT_TRUE(resent.ok) << resent.error;
    EXPECT_EQ(resent.result, Variant(4));
    EXPECT_EQ(resent.refs.size(), 7u);
    EXPECT_TRUE(sink_->Contains("answered again (request id perdida-1)")) << sink_->Text();
    EXPECT_EQ(Services(), 4);
    // Run again, the same insert is refused: the answer above did not come from a second run.
    RpcAnswer rerun = Write(ana_, Body("perdida-2", "ANA", InsertItem4()));
    EXPECT_NE(rerun.error.find("SERVPLANO (NRITEMPLANSP = 4)"), std::string::npos) << rerun.error;

    // The answer is in the database: a restarted server (a new session) knows it too.
    server_->Stop();
    server_.reset();
    Start(2);
    RpcAnswer afterRestart = Write(ana_, body);
    ASSERT_TRUE(afterRestart.ok) << afterRestart.error;
    EXPECT_EQ(afterRestart.result, Variant(4));
    EXPECT_EQ(Services(), 4);

    // Ids are the operator's own: another operator's call with the same id runs.
    TestClient login(Port());
    const std::string joao = login.Login("JOAO", FixturePassword(), "0001");
    RpcAnswer other = Write(joao, Body("perdida-1", "JOAO", SetItem2(90.0)));
    ASSERT_TRUE(other.ok) << other.error;
    EXPECT_EQ(Count("NRITEMPLANSP = 2 AND QTSESOLICSP = 90 AND CDUSRRESPSP = 'JOAO'"), 1);
}

TEST_P(WriteCallsTest, AStoredAnswerIsKeptForAWhileThenTheIdRunsAgain) {
    PlatformClock::Set(FixtureDay() + 0.5);
    const std::string body = Body("guardada", "ANA", SetItem2(130.0));
    ASSERT_TRUE(Write(ana_, body).ok);
    // Someone else changes the row back.
    appserver::ExecSql(Db(), "UPDATE SERVPLANO SET QTSESOLICSP = 120 WHERE NRITEMPLANSP = 2");
    PlatformClock::Set(FixtureDay() + 0.5 + 23.0 / 24); // within the 24 hours kept
    LogIn();                                            // the session expired meanwhile
    RpcAnswer kept = Write(ana_, body);
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_EQ(Count("NRITEMPLANSP = 2 AND QTSESOLICSP = 120"), 1);
    PlatformClock::Set(FixtureDay() + 0.5 + 25.0 / 24); // pruned: the call runs
    LogIn();
    RpcAnswer expired = Write(ana_, body);
    ASSERT_TRUE(expired.ok) << expired.error;
    EXPECT_EQ(Count("NRITEMPLANSP = 2 AND QTSESOLICSP = 130"), 1);
}

TEST_P(WriteCallsTest, AReadIsAnsweredWhileAWriteOfItsThreadWaitsForTheLock) {
    // One worker thread: the read and the write connections are both on it.
    auto target = appserver::ParseDb(Db());
    auto blocker = appserver::OpenSession(target);
    auto tx = std::make_unique<appserver::Transaction>(*blocker, *target.dialect,
                                                       appserver::Transaction::Kind::Write);
    // Another writer holds the row (PostgreSQL) and the database's write lock (SQLite).
    appserver::Exec(*blocker, "UPDATE SERVPLANO SET TXOBSUSRSP = 'x' WHERE NRITEMPLANSP = 2", {});

    auto write = std::async(std::launch::async,
                            [&] { return Write(ana_, Body("espera", "ANA", SetItem2(140.0))); });
    ASSERT_TRUE(Logged("rpc GravaServicosTeste op=ANA handed to the write threads"));

    TestClient reader(Port());
    RpcAnswer read = reader.Rpc(ana_, "GetServPlano", {"0001", "0002", "3150", "01", Day()});
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.result.AsPacket().rows.size(), 3u);
    EXPECT_NE(write.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the write ended while the lock was held";

    tx->Commit();
    RpcAnswer written = write.get();
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_EQ(Count("NRITEMPLANSP = 2 AND QTSESOLICSP = 140 AND TXOBSUSRSP = 'x'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, WriteCallsTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
