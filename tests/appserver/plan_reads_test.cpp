// The plan reads over HTTP on the small fixture: rows in order, derived values, empty results
// that still carry their contract's fields, and arguments coming back by reference.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include "appserver/store.h"
#include "contract/packets.h"
#include "http_client.h"
#include "platform/data/data_packet.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// "NAME:kind[size],..." of a packet's fields.
std::string FieldsText(const DataPacket& packet) {
    // Comparing two of these texts checks names, kinds, order and text sizes at once, and a
    // mismatch prints readably. The size is written for Text fields alone.
    std::string out;
    for (const FieldDef& f : packet.fields) {
        if (!out.empty())
            out += ",";
        out += f.name + ":" + FieldKindName(f.kind);
        if (f.kind == FieldKind::Text)
            out += std::to_string(f.size);
    }
    return out;
}

// Null becomes "-", so it can be told from an empty text and the columns stay countable. A date at
// midnight shows without a time, as in "16/12/2026" beside "17/12/2026 22:00:00".
std::string Cell(const Variant& v) {
    switch (v.Type()) {
    case VarType::Null:
        return "-";
    case VarType::DateTime:
        return DateTimeToStr(v.AsDateTime());
    default:
        return v.AsString();
    }
}

// The named columns of every row, "a b c" per row, rows joined by "; ".
std::string RowsText(const DataPacket& packet, const std::vector<std::string>& columns) {
    std::string out;
    for (const PacketRow& row : packet.rows) {
        if (!out.empty())
            out += "; ";
        std::string line;
        for (const std::string& c : columns) {
            int i = packet.FieldIndex(c);
            // An unknown column replaces the whole text, so the comparison fails with its name
            // instead of indexing with -1. A packet without rows never gets here, which is why the
            // tests compare FieldsText as well.
            if (i < 0)
                return "no field " + c;
            line += (line.empty() ? "" : " ") + Cell(row.values[i]);
        }
        out += line;
    }
    return out;
}

// The fields of the contract's packet, as FieldsText writes them.
std::string FieldsText(const contract::Packet& packet) {
    // The contract's definitions go into a packet without rows, so the other overload writes both
    // sides of a comparison in the same form.
    DataPacket p;
    p.fields = packet.Defs();
    return FieldsText(p);
}

// Starts a server for each test, logs ANA in and keeps her token. Read and ReadArray send a call
// with that token and unwrap the answer, and the tests compare its fields and rows as text.
class PlanReadsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Without this, a skipped backend would still get a server and a login.
        if (IsSkipped())
            return;
        StartServer();
        client_ = std::make_unique<TestClient>(Port());
        token_ = client_->Login("ANA", FixturePassword(), "0001");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // token.
        ASSERT_FALSE(token_.empty()) << client_->last.body;
    }

    // The packet a read answers; every packet must also pass the platform's own check.
    DataPacket Read(const std::string& method, const std::vector<Variant>& params) {
        RpcAnswer answer = client_->Rpc(token_, method, params);
        EXPECT_TRUE(answer.ok) << method << ": " << answer.status << " " << answer.error;
        // Records a failure and hands back an empty packet, because a function that returns a
        // value can't use ASSERT. The caller goes on, so one wrong answer may show up as several
        // failures.
        if (!answer.ok || answer.result.Type() != VarType::Packet) {
            ADD_FAILURE() << method << " did not answer a packet";
            return {};
        }
        answer.result.AsPacket().Validate();
        return answer.result.AsPacket();
    }

    // For the reads that answer several packets in one array. On a wrong type it returns none, so
    // callers assert the size before they index.
    std::vector<DataPacket> ReadArray(const std::string& method,
                                      const std::vector<Variant>& params) {
        RpcAnswer answer = client_->Rpc(token_, method, params);
        EXPECT_TRUE(answer.ok) << method << ": " << answer.error;
        std::vector<DataPacket> out;
        if (answer.result.Type() != VarType::Array) {
            ADD_FAILURE() << method << " did not answer an array";
            return out;
        }
        for (const Variant& v : answer.result.AsArray())
            out.push_back(v.AsPacket());
        return out;
    }

    std::unique_ptr<TestClient> client_;
    std::string token_;
};

// The arguments shared by the segment reads, in the order CDFILIAL, CDCIA, NRVOO, CDTRECHO and
// day; the first two are fixed at 0001 and 0002.
std::vector<Variant> Segment(const char* nrvoo, const char* trecho, Variant day = Day()) {
    return {"0001", "0002", nrvoo, trecho, day};
}

TEST_P(PlanReadsTest, ParamComisOfABranchAndOfOneWithout) {
    DataPacket p = Read("GetParamComis", {"0001"});
    EXPECT_EQ(FieldsText(p), FieldsText(contract::ParamComis));
    EXPECT_EQ(RowsText(p, {"DTHRULTGERA", "QTHRDIFGMT", "IDINTATEPCP", "IDBLOQDELCOMPFA",
                           "DTBLOQDEL", "CDGRUPOPALTDEL"}),
              "17/12/2026 22:00:00 -3 N S 16/12/2026 01");
    ASSERT_EQ(p.rows.size(), 1u);
    // The text form hides the type, since an integer would print the same, so the kind of the
    // value is checked on its own.
    EXPECT_EQ(p.rows[0].values[1].Type(), VarType::Double);

    DataPacket none = Read("GetParamComis", {"0002"});
    EXPECT_EQ(FieldsText(none), FieldsText(contract::ParamComis));
    EXPECT_TRUE(none.rows.empty());
}

TEST_P(PlanReadsTest, CompanhiaByAbbreviationBranchAndDay) {
    struct Case {
        const char* what;
        std::vector<Variant> params;
        const char* rows;
    };
    // "T" asks for every airline. AVL comes before TSA although its code 0002 is the higher, which
    // shows that the abbreviation sets the order. Adding 0.45 of a day makes it 10:48, and the
    // answer stays that of the whole day. A null date gives no rows and is not an error.
    const Case cases[] = {
        {"all, by abbreviation",
         {"T", "0001", Day()},
         "0002 AVL AeroVale - 0001; 0001 TSA Transportes Serra Azul 0130 0001"},
        {"one", {"TSA", "0001", Day()}, "0001 TSA Transportes Serra Azul 0130 0001"},
        {"time of day ignored",
         {"T", "0001", Variant::FromDateTime(FixtureDay() + 0.45)},
         "0002 AVL AeroVale - 0001; 0001 TSA Transportes Serra Azul 0130 0001"},
        {"other day", {"T", "0001", Day(-1)}, "0002 AVL AeroVale - 0001"},
        {"served by the branch but no plan there", {"AVL", "0002", Day()}, ""},
        {"unknown abbreviation", {"XYZ", "0001", Day()}, ""},
        {"no plan that day", {"T", "0001", Day(5)}, ""},
        {"no date", {"T", "0001", Variant()}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataPacket p = Read("GetCompanhia", c.params);
        EXPECT_EQ(FieldsText(p), FieldsText(contract::Companhia));
        EXPECT_EQ(RowsText(p, {"CDCIA", "SGCIA", "NMCIA", "NRHRLIMPREV", "CDFILIAL"}), c.rows);
    }
}

TEST_P(PlanReadsTest, VooOfAnAirlineWithAPlanThatDay) {
    struct Case {
        const char* what;
        std::vector<Variant> params;
        const char* rows;
    };
    // The word for all flights works in either case. Flight 3150 shows GRU to MAO, the start of
    // its first segment and the end of its last, though it stops in BSB. Flight 0999 has a plan on
    // the day before, so it turns up for Day(-1) and is empty for Day().
    const Case cases[] = {
        {"all flights", {"0001", "0002", "todosvoos", Day()}, "0002 3150 GRU MAO 0001"},
        {"all, other day", {"0001", "0002", "TODOSVOOS", Day(-1)}, "0002 0999 GRU BSB 0001"},
        {"one flight", {"0001", "0002", "3150", Day()}, "0002 3150 GRU MAO 0001"},
        {"flight without plan that day", {"0001", "0002", "0999", Day()}, ""},
        {"other airline", {"0001", "0001", "todosvoos", Day()}, "0001 5000 GRU BSB 0001"},
        {"empty flight number", {"0001", "0002", Variant(), Day()}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataPacket p = Read("GetVoo", c.params);
        EXPECT_EQ(FieldsText(p), FieldsText(contract::Voo));
        EXPECT_EQ(RowsText(p, {"CDCIA", "NRVOO", "SGBASEORI", "SGBASEDES", "CDFILIAL"}), c.rows);
    }
}

TEST_P(PlanReadsTest, VooTrechoInSegmentOrderWithThePlansState) {
    DataPacket p = Read("GetVooTrecho", {"0001", "0002", "3150", Day()});
    EXPECT_EQ(FieldsText(p), FieldsText(contract::VooTrecho));
    // Segment 02 is listed although its plan is cancelled: it has state 3 in IDSITABASPV, and
    // GetDados gives its cancellation time.
    EXPECT_EQ(RowsText(p, {"CDCIA", "NRVOO", "CDTRECHO", "SGBASEORI", "SGBASEDES", "CDBASEORI",
                           "CDBASEDES", "IDBREAKGERA", "IDSITABASPV", "HRPREVDECPV", "IDABASATEN",
                           "CDFILIAL"}),
              "0002 3150 01 GRU BSB SBGR SBBR 1 1 0710 3 0001; "
              "0002 3150 02 BSB MAO SBBR SBEG 2 3 0940 2 0001");
    EXPECT_TRUE(Read("GetVooTrecho", {"0001", "0002", "0999", Day()}).rows.empty());
}

TEST_P(PlanReadsTest, DadosIsTheForecastAndTheFlightData) {
    // The first packet is the forecast, one row per class; the second is the flight's data in one
    // row. The assertion on the size comes before any indexing.
    auto sets = ReadArray("GetDados", Segment("3150", "01"));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(FieldsText(sets[0]), FieldsText(contract::PrevisaoPax));
    // By class code; C has only cancelled services, TEC none.
    EXPECT_EQ(RowsText(sets[0], {"SGCLASSE", "CDCLASSE", "QTTOTPAXAT", "QTPAXSBY", "QTTOTPAXAN",
                                 "CDUSRRESPPP", "IDBREAKGERA", "HRPREVDECPV", "IDCLASSE", "CDCICLO",
                                 "IDCICLO", "NRCORCICLO", "STSERVICO"}),
              "C 0001 10 0 - JOAO 1 0710 1 0001 VERÃO A 8454143 Ca; "
              "Y 0002 120 3 110 ANA 1 0710 1 0001 VERÃO A 8454143 Pe; "
              "TEC 0003 2 - - JOAO 1 0710 2 - - - Pe");
    // The plan's key is repeated on each class row.
    EXPECT_EQ(RowsText(sets[0], {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV"}),
              "0001 0002 3150 01 18/12/2026; 0001 0002 3150 01 18/12/2026; "
              "0001 0002 3150 01 18/12/2026");
    EXPECT_EQ(sets[0].rows[0].values[2].Type(), VarType::Double);

    EXPECT_EQ(FieldsText(sets[1]), FieldsText(contract::PlanoVoo));
    EXPECT_EQ(
        RowsText(sets[1], {"CDCIA", "NRVOO", "CDTRECHO", "CDEQUIP", "SGEQUIP", "DSEQUIP",
                           "SGPREFIXO", "CDPOSPISTAPV", "HRPREVDECPV", "HRPREVPOUPV",
                           "QTHRKDTCARPV", "QTHRKDTDESPV", "IDSITABASPV", "DTHRABASTPV",
                           "DTHRPLAVOOPV", "IDBREAKGERA", "DTHRCANCPV", "TXOBSUSRPV", "CDFILIAL"}),
        "0002 3150 01 0001 A320 Airbus A320-200 PR-AVA Ponte 5 0710 0850 0440 0610 1 "
        "18/12/2026 18/12/2026 1 - Reforço de gelo. 0001");

    // A cancelled segment still answers both packets: no forecast rows, but a flight row that
    // carries the time of the cancellation.
    auto cancelled = ReadArray("GetDados", Segment("3150", "02"));
    ASSERT_EQ(cancelled.size(), 2u);
    EXPECT_TRUE(cancelled[0].rows.empty());
    EXPECT_EQ(RowsText(cancelled[1], {"IDSITABASPV", "DTHRCANCPV", "CDPOSPISTAPV"}),
              "3 17/12/2026 09:30:00 -");

    // Flight 0999 has no plan on this day. Both packets still come, empty and with their fields,
    // so a caller can index them without checking first.
    auto none = ReadArray("GetDados", Segment("0999", "01"));
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(FieldsText(none[0]), FieldsText(contract::PrevisaoPax));
    EXPECT_EQ(FieldsText(none[1]), FieldsText(contract::PlanoVoo));
    EXPECT_TRUE(none[0].rows.empty());
    EXPECT_TRUE(none[1].rows.empty());
}

TEST_P(PlanReadsTest, PrevisaoPaxAndPlanoVooAnswerWhatDadosDoes) {
    auto sets = ReadArray("GetDados", Segment("3150", "01"));
    ASSERT_EQ(sets.size(), 2u);
    // Compares whole packets, so the single reads can't drift from what GetDados answers for the
    // same segment.
    EXPECT_EQ(Read("GetPrevisaoPax", Segment("3150", "01")), sets[0]);
    EXPECT_EQ(Read("GetPlanoVoo", Segment("3150", "01")), sets[1]);
    EXPECT_EQ(FieldsText(Read("GetPlanoVoo", Segment("0999", "01"))),
              FieldsText(contract::PlanoVoo));
}

TEST_P(PlanReadsTest, ServPlanoByItemWithServiceAndForecastValues) {
    DataPacket p = Read("GetServPlano", Segment("3150", "01"));
    EXPECT_EQ(FieldsText(p), FieldsText(contract::ServPlano));
    // Rows follow the item number, and service 10010 appears as items 1 and 3 without being
    // merged. QTTOTPAX_STBY is the sum of the two columns before it: 10 + 0 = 10 for C and 120 + 3
    // = 123 for Y.
    EXPECT_EQ(RowsText(p, {"NRITEMPLANSP", "CDSERVICO", "CDARVSERV", "SGCLASSE", "IDCICLO",
                           "IDSITSERSP", "QTSESOLICSP", "QTATUAPRODSP", "QTTOTPAXAT", "QTPAXSBY",
                           "QTTOTPAX_STBY", "IDSERVESP", "SGUNIDADE", "VRPRURESESP"}),
              "1 10010 01010001 C VERÃO A 3 10 10 10 0 10 1 UN 38.5; "
              "2 10030 01020001 Y VERÃO A 1 120 122 120 3 123 1 UN 14.2; "
              "3 10010 01010001 C VERÃO A 3 10 10 10 0 10 1 UN 38.5");
    // SERVICO is put together from CDARVSERV, " - " and the service's name.
    EXPECT_EQ(RowsText(p, {"SERVICO"}),
              "01010001 - Café da manhã executivo; 01020001 - Lanche frio econômico; "
              "01010001 - Café da manhã executivo");
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].values[p.FieldIndex("NRITEMPLANSP")].Type(), VarType::Double);
    EXPECT_EQ(p.rows[1].values[p.FieldIndex("DTHRINCSESP")].Type(), VarType::DateTime);
    EXPECT_TRUE(Read("GetServPlano", Segment("3150", "02")).rows.empty());
}

TEST_P(PlanReadsTest, ArgumentsComeBackByReferenceAndNamesIgnoreCase) {
    // The plan is found by its day, so 10:30 in the argument must neither hide it nor be lost on
    // the way back. If the server cut the time off in the argument itself, the comparison of refs
    // would fail.
    Variant morning = Variant::FromDateTime(FixtureDay() + EncodeTime(10, 30));
    std::vector<Variant> params = {"0001", "0002", "3150", "01", morning};
    RpcAnswer answer = client_->Rpc(token_, "gEtDaDoS", params);
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.refs, params); // as sent, the time of day included
    EXPECT_EQ(answer.result.AsArray()[0].AsPacket().rows.size(), 3u); // the day's plan

    RpcAnswer trecho =
        client_->Rpc(token_, "GETPREVISAOPAX", {"0001", "0002", "3150", "01", Day()});
    ASSERT_TRUE(trecho.ok);
    ASSERT_EQ(trecho.refs.size(), 5u);
    // The segment has to come back as the text "01", with its leading zero.
    EXPECT_EQ(trecho.refs[3], Variant("01"));
}

// PostgreSQL drops the server's connections (a restart, an administrator ending them): the
// call that meets its lost connection is refused with the database's word, the connection is
// replaced, and the next call on it is answered.
TEST_P(PlanReadsTest, ReadsWorkAgainAfterTheDatabaseDroppedTheConnections) {
    if (GetParam() != "postgresql")
        GTEST_SKIP() << "a file database has no connection to drop";
    const std::vector<Variant> key = {"0001", "0002", "3150", "01", Day()};
    // This first call makes sure the server has a working connection before the connections are
    // ended.
    ASSERT_TRUE(client_->Rpc(token_, "GetServPlano", key).ok);
    {
        // The block closes the admin session before the server is called again.
        auto admin = appserver::OpenSession(appserver::ParseDb(Db()));
        // Ends the other sessions on this database, whoever holds them, and spares its own through
        // pg_backend_pid(). COUNT turns the result into the single value that QueryValue reads.
        appserver::QueryValue(*admin,
                              "SELECT COUNT(*) FROM (SELECT pg_terminate_backend(pid) FROM "
                              "pg_stat_activity WHERE datname = current_database() AND pid <> "
                              "pg_backend_pid()) AS t",
                              {}, FieldKind::Integer);
    }
    // The server does not repeat the call by itself, so the caller sees one refusal, and the same
    // token is good for the call after it.
    const RpcAnswer refused = client_->Rpc(token_, "GetServPlano", key);
    EXPECT_FALSE(refused.ok);
    const RpcAnswer again = client_->Rpc(token_, "GetServPlano", key);
    ASSERT_TRUE(again.ok) << again.status << " " << again.error;
    EXPECT_EQ(again.result.AsPacket().rows.size(), 3u);
}

// Runs each test once for every backend that Backends() returns and names it after the backend.
INSTANTIATE_TEST_SUITE_P(Backends, PlanReadsTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
