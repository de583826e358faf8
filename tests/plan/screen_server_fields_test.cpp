// For every method of the contract: what the screen's data sets expect is what the server
// sends. Each method is called through the screen's own path on the fixture server, and each
// packet of its answer has the fields of the data set that receives it, in order, kinds and
// sizes, and loads into that set.
#include <map>

#include "contract/methods.h"
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

class ScreenServerFieldsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
    }
    // "NAME:kind[size],..." of a field list.
    static std::string Text(const std::vector<FieldDef>& fields) {
        std::string out;
        for (const FieldDef& f : fields) {
            out += (out.empty() ? "" : ",") + f.name + ":" + FieldKindName(f.kind);
            if (f.kind == FieldKind::Text)
                out += std::to_string(f.size);
        }
        return out;
    }
};

TEST_F(ScreenServerFieldsTest, EveryMethodAnswersTheFieldsOfTheSetsThatReceiveIt) {
    // The data sets each method's answer is loaded into, packet by packet.
    const std::map<std::string, std::vector<std::vector<TClientDataSet*>>> receivers = {
        {"GetParamComis", {{Frm().cdsParamComis, Frm().cdsParamComisAux}}},
        {"GetCompanhia", {{Frm().cdsCompanhia}}},
        {"GetVoo", {{Frm().cdsVoo}}},
        {"GetVooTrecho", {{Frm().cdsVooTrecho}}},
        {"GetDados", {{Frm().cdsPrevisaoPax}, {Frm().cdsPlanoVoo}}},
        {"GetPrevisaoPax", {{Frm().cdsPrevisaoPax}}},
        {"GetServPlano", {{Frm().cdsServPlano}}},
        {"GetPlanoVoo", {{Frm().cdsPlanoVoo}}},
    };
    // Arguments that find rows in the fixture: G3 1234, its first segment, the fixture's day.
    const std::map<std::string, Variant> samples = {
        {"CDFILIAL", "0001"}, {"SGCIA", "T"},
        {"CDCIA", "0003"},    {"NRVOO", "1234"},
        {"CDTRECHO", "01"},   {"DTHRPLAVOOPV", Variant::FromDateTime(FixtureDay())},
    };

    for (const contract::Method* m : contract::PlanReads) {
        SCOPED_TRACE(m->name);
        auto sets = receivers.find(m->name);
        ASSERT_NE(sets, receivers.end()) << "no data set of the screen receives " << m->name;
        std::vector<TCallArg> args;
        for (const contract::ArgSpec& a : m->args) {
            auto sample = samples.find(a.name);
            ASSERT_NE(sample, samples.end()) << "no sample value for " << a.name;
            args.emplace_back(sample->second);
        }
        Variant answer;
        ASSERT_TRUE(Application->RunUserAction([&] { answer = Frm().Chama(m->name, args); }))
            << Errors();
        std::vector<DataPacket> packets;
        if (answer.Type() == VarType::Array) {
            for (const Variant& v : answer.AsArray())
                packets.push_back(v.AsPacket());
        } else {
            ASSERT_EQ(answer.Type(), VarType::Packet);
            packets.push_back(answer.AsPacket());
        }
        ASSERT_EQ(packets.size(), sets->second.size());
        for (std::size_t i = 0; i < packets.size(); ++i) {
            EXPECT_FALSE(packets[i].rows.empty()) << "packet " << i;
            for (TClientDataSet* cds : sets->second[i]) {
                SCOPED_TRACE(cds->Name());
                EXPECT_EQ(Text(cds->FieldDefs()), Text(packets[i].fields));
                EXPECT_NO_THROW(cds->SetData(packets[i]));
                EXPECT_EQ(cds->RecordCount(), static_cast<int>(packets[i].rows.size()));
                cds->Close();
            }
        }
    }
}

} // namespace
