// Every method of the contract (contract/methods.h) as the server runs it on the fixture: it is
// registered with the contract's arguments and answers the contract's packets, field for field
// with kinds and sizes, rows whose values fit them.
#include <gtest/gtest.h>

#include <map>

#include "appserver/methods.h"
#include "contract/methods.h"
#include "http_client.h"
#include "platform/data/data_packet.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// "NAME:kind[size],..." of a packet's fields.
std::string FieldsText(const std::vector<FieldDef>& fields) {
    std::string out;
    for (const FieldDef& f : fields) {
        out += (out.empty() ? "" : ",") + f.name + ":" + FieldKindName(f.kind);
        if (f.kind == FieldKind::Text)
            out += std::to_string(f.size);
    }
    return out;
}

std::string ArgsText(const std::vector<appserver::ArgSpec>& args) {
    std::string out;
    for (const appserver::ArgSpec& a : args)
        out += (out.empty() ? "" : ",") + std::string(a.name) + ":" +
               appserver::ArgKindName(a.kind) + (a.operatorCode ? "(operator)" : "");
    return out;
}

// A value per argument name that finds rows in the fixture: branch 0001, airline 0002 (AVL),
// flight 3150, its first segment, the fixture's day.
Variant Sample(const std::string& arg) {
    static const std::map<std::string, Variant> samples = {
        {"CDFILIAL", "0001"}, {"SGCIA", "T"},     {"CDCIA", "0002"},
        {"NRVOO", "3150"},    {"CDTRECHO", "01"}, {"DTHRPLAVOOPV", Day()},
    };
    auto it = samples.find(arg);
    if (it == samples.end()) {
        ADD_FAILURE() << "no sample value for the argument " << arg;
        return {};
    }
    return it->second;
}

TEST(ContractMethodsTest, EachIsRegisteredWithTheContractsArguments) {
    const appserver::MethodRegistry registry = appserver::BuildRegistry();
    for (const contract::Method* m : contract::PlanReads) {
        SCOPED_TRACE(m->name);
        const appserver::MethodDef* def = registry.Find(m->name);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->name, m->name);
        EXPECT_EQ(ArgsText(def->args),
                  ArgsText(std::vector<appserver::ArgSpec>(m->args.begin(), m->args.end())));
        EXPECT_FALSE(def->writes);
    }
}

class ContractReadsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped())
            return;
        StartServer();
        client_ = std::make_unique<TestClient>(Port());
        token_ = client_->Login("ANA", FixturePassword(), "0001");
        ASSERT_FALSE(token_.empty()) << client_->last.body;
    }
    std::unique_ptr<TestClient> client_;
    std::string token_;
};

TEST_P(ContractReadsTest, EveryMethodAnswersItsContractsPackets) {
    for (const contract::Method* m : contract::PlanReads) {
        SCOPED_TRACE(m->name);
        std::vector<Variant> params;
        for (const contract::ArgSpec& a : m->args)
            params.push_back(Sample(a.name));
        RpcAnswer answer = client_->Rpc(token_, m->name, params);
        ASSERT_TRUE(answer.ok) << answer.status << " " << answer.error;

        std::vector<DataPacket> packets;
        if (m->array) {
            ASSERT_EQ(answer.result.Type(), VarType::Array);
            for (const Variant& v : answer.result.AsArray()) {
                ASSERT_EQ(v.Type(), VarType::Packet);
                packets.push_back(v.AsPacket());
            }
        } else {
            ASSERT_EQ(answer.result.Type(), VarType::Packet);
            packets.push_back(answer.result.AsPacket());
        }
        ASSERT_EQ(packets.size(), m->packets.size());
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const contract::Packet& expected = *m->packets[i];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(FieldsText(packets[i].fields), FieldsText(expected.Defs()));
            // Rows, so that every column's values were read and checked against its field.
            EXPECT_FALSE(packets[i].rows.empty());
            EXPECT_NO_THROW(packets[i].Validate());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ContractReadsTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
