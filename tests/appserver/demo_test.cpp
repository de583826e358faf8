// The demo data: loads on every backend, and every plan of the week reads back as valid
// packets through the server with the demo operators' password.
#include <gtest/gtest.h>

#include <set>

#include "http_client.h"
#include "platform/data/clock.h"
#include "platform/data/data_packet.h"
#include "platform/data/exceptions.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

class DemoTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        appserver::CreateDatabase(database_->Location());
    }
    std::unique_ptr<TestDatabase> database_;
    CapturedLog log_;
};

std::string Text(const DataPacket& p, std::size_t row, const char* field) {
    return p.rows.at(row).values.at(p.FieldIndex(field)).AsString();
}

TEST_P(DemoTest, EveryPlanOfTheWeekReadsBackValid) {
    const std::string password = "demo-senha";
    appserver::ServerOptions options;
    options.db = database_->Location();
    options.demo = true;
    options.demoPassword = password;
    options.threads = 4;
    options.logger = log_.logger;
    appserver::AppServer server(options);
    server.Start(); // loads the demo data dated on today
    TestClient client(server.Port());
    for (const std::string& op : appserver::DemoOperators()) {
        EXPECT_FALSE(client.Login(op, password, "0001").empty()) << op << client.last.body;
    }
    EXPECT_TRUE(client.Login("SIST", password, "0001").empty());
    std::string token = client.Login("ANA", password, "0001");

    auto read = [&](const std::string& method, const std::vector<Variant>& params) {
        RpcAnswer a = client.Rpc(token, method, params);
        EXPECT_TRUE(a.ok) << method << " " << a.error;
        return a.result;
    };
    int segments = 0, services = 0, cancelledClasses = 0;
    std::set<std::string> situations;
    for (int day = -3; day <= 3; ++day) {
        Variant date = Variant::FromDateTime(Date() + day);
        for (const char* branch : {"0001", "0002"}) {
            DataPacket cias = read("GetCompanhia", {"T", branch, date}).AsPacket();
            EXPECT_FALSE(cias.rows.empty()) << branch << " day " << day;
            for (std::size_t c = 0; c < cias.rows.size(); ++c) {
                std::string cia = Text(cias, c, "CDCIA");
                DataPacket voos = read("GetVoo", {branch, cia, "todosvoos", date}).AsPacket();
                EXPECT_FALSE(voos.rows.empty());
                for (std::size_t v = 0; v < voos.rows.size(); ++v) {
                    std::string nr = Text(voos, v, "NRVOO");
                    DataPacket trechos = read("GetVooTrecho", {branch, cia, nr, date}).AsPacket();
                    trechos.Validate();
                    for (std::size_t t = 0; t < trechos.rows.size(); ++t) {
                        std::vector<Variant> key = {branch, cia, nr, Text(trechos, t, "CDTRECHO"),
                                                    date};
                        Variant dados = read("GetDados", key);
                        DataPacket forecast = dados[0].AsPacket();
                        DataPacket flight = dados[1].AsPacket();
                        forecast.Validate();
                        flight.Validate();
                        EXPECT_FALSE(forecast.rows.empty());
                        ASSERT_EQ(flight.rows.size(), 1u);
                        situations.insert(Text(flight, 0, "IDSITABASPV"));
                        for (std::size_t r = 0; r < forecast.rows.size(); ++r) {
                            cancelledClasses += Text(forecast, r, "STSERVICO") == "Ca";
                        }
                        DataPacket servs = read("GetServPlano", key).AsPacket();
                        servs.Validate();
                        services += static_cast<int>(servs.rows.size());
                        ++segments;
                    }
                }
            }
        }
    }
    EXPECT_EQ(segments, 15 * 7);
    EXPECT_GT(services, 1000);
    EXPECT_EQ(situations, (std::set<std::string>{"1", "2", "3", "4"}));
    EXPECT_GT(cancelledClasses, 0);

    DataPacket params = read("GetParamComis", {"0001"}).AsPacket();
    ASSERT_EQ(params.rows.size(), 1u);
    EXPECT_EQ(params.rows[0].values[params.FieldIndex("DTBLOQDEL")],
              Variant::FromDateTime(Date() - 2));
    server.Stop();

    // Demo data goes only into a database without branches.
    EXPECT_THROW(appserver::LoadDemoData(database_->Location(), password, Date()), Exception);
}

TEST_P(DemoTest, DemoWithoutAPasswordIsRefused) {
    appserver::ServerOptions options;
    options.db = database_->Location();
    options.demo = true;
    options.logger = log_.logger;
    appserver::AppServer server(options);
    try {
        server.Start();
        FAIL() << "started without a demo password";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("ATE_DEMO_PASSWORD"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DemoTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
