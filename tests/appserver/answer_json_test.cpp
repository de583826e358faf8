// The plan reads answered straight into JSON (Connection::QueryJson, the methods' answer
// writers) write the very text the packet path writes, on each backend: every plan read of the
// fixture, every kind from every storage class (SQLite) or column type (PostgreSQL), the
// escapes and number forms, and the same refusals.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include "appserver/methods.h"
#include "appserver/methods_plan_reads.h"
#include "appserver/store.h"
#include "contract/packets.h"
#include "platform/data/json_codec.h"
#include "platform/data/json_writer.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// Checks that two ways of producing the same JSON agree: a read or method run into a packet and
// then written, against the same one written straight to a JsonWriter. SetUp loads the fixture
// into one database and opens two connections on it, one with the dialect's own reader and one
// with the SOCI reader, and each connection is compared only with itself. Json and PacketJson turn
// an exception into text, so refusals are compared like answers. The tests go from whole plan
// reads through single values to the services writes, which run in transactions rolled back to
// keep the fixture unchanged.
class AnswerJsonTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp at once, so none of the members below is made; the test
        // body is then not run and does not meet their null pointers.
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        LoadFixture(database_->Location());
        target_ = appserver::ParseDb(database_->Location());
        // Every parameter other than "sqlite" is taken as PostgreSQL, so a third backend needs its
        // own branch here.
        const appserver::Dialect& dialect =
            GetParam() == "sqlite" ? appserver::SqliteDialect() : appserver::PostgresDialect();
        // A copy is changed, not the dialect the call returned, so native_ keeps its own reader.
        // Apart from makeReader the two dialects are the same.
        sociDialect_ = dialect;
        sociDialect_.makeReader = &appserver::MakeSociReader;
        native_ = std::make_unique<appserver::Connection>(appserver::OpenSession(target_), dialect);
        soci_ =
            std::make_unique<appserver::Connection>(appserver::OpenSession(target_), sociDialect_);
    }

    // The text QueryJson writes, inside an array as the server writes it inside its answer;
    // or "raised: <message>".
    static std::string Json(appserver::Connection& db, const std::string& sql,
                            const std::vector<FieldDef>& fields) {
        JsonWriter w;
        // The array gives the text the same brackets PacketJson adds by hand; changing one side
        // alone would break the comparison of each successful read.
        w.BeginArray();
        try {
            db.QueryJson(sql, {}, fields, w);
        } catch (const std::exception& e) {
            // What the writer had taken before the failure is thrown away, so a read that fails on
            // its second row compares equal to a packet read that fails before writing anything,
            // provided the messages agree.
            return std::string("raised: ") + e.what();
        }
        w.EndArray();
        return w.Str();
    }
    // The packet path's text: the packet read, then written.
    static std::string PacketJson(appserver::Connection& db, const std::string& sql,
                                  const std::vector<FieldDef>& fields) {
        try {
            return "[" + WriteVariant(Variant(db.Query(sql, {}, fields))) + "]";
        } catch (const std::exception& e) {
            return std::string("raised: ") + e.what();
        }
    }

    // Declaration order matters: members are destroyed from the last to the first, so both
    // connections go before the dialect, the target and the database they were opened on.
    std::unique_ptr<TestDatabase> database_;
    appserver::DbTarget target_;
    appserver::Dialect sociDialect_;
    std::unique_ptr<appserver::Connection> native_, soci_;
};

TEST_P(AnswerJsonTest, EveryPlanReadWritesTheTextOfItsPacket) {
    const std::pair<const char*, std::vector<Variant>> cases[] = {
        {"GetParamComis", {"0001"}},
        {"GetCompanhia", {"T", "0001", Day()}},
        {"GetCompanhia", {"AVL", "0001", Day()}},
        {"GetVoo", {"0001", "0002", "todosvoos", Day()}},
        {"GetVoo", {"0001", "0002", "3150", Day()}},
        {"GetVooTrecho", {"0001", "0002", "3150", Day()}},
        {"GetServPlano", {"0001", "0002", "3150", "01", Day()}},
        {"GetPlanoVoo", {"0001", "0002", "3150", "02", Day()}},
        {"GetPrevisaoPax", {"0001", "0002", "3150", "01", Day()}},
        {"GetServPlano", {"0001", "0002", "3150", "02", Day()}},
    };
    const appserver::MethodRegistry registry = appserver::BuildRegistry();
    const std::string who = "ANA", branch = "0001";
    for (const auto& [name, args] : cases) {
        SCOPED_TRACE(name);
        const appserver::MethodDef* method = registry.Find(name);
        ASSERT_NE(method, nullptr);
        ASSERT_NE(method->answer, nullptr);
        for (appserver::Connection* db : {native_.get(), soci_.get()}) {
            // Each path gets its own copy, because a call may write back into its arguments; with
            // one shared vector the second run could start from the first one's results.
            std::vector<Variant> a1 = args, a2 = args;
            appserver::CallContext packetCall{*db, who, branch, FixtureDay(), a1};
            appserver::CallContext answerCall{*db, who, branch, FixtureDay(), a2};
            const Variant result = method->fn(packetCall);
            JsonWriter w;
            const std::size_t rows = method->answer(answerCall, w);
            EXPECT_EQ(w.Str(), WriteVariant(result));
            EXPECT_EQ(rows, appserver::ResultRows(result));
            EXPECT_EQ(a1, a2); // the same refs
        }
    }
}

TEST_P(AnswerJsonTest, EachValueIsWrittenAsThePacketWritesItOrRefusedAlike) {
    using K = FieldKind;
    struct Case {
        const char* expression;
        FieldKind kind;
        int size;
    };
    // Text sizes count characters: 'ação' is four characters in six bytes, and '€ 𝄞 ÿ' five in
    // eleven. The blob ending in C3 is eight ASCII letters followed by the first byte of a
    // two-byte sequence cut short. 40000 is past the 32767 a 16-bit integer can hold.
    const std::vector<Case> sqliteCases = {
        {"'Açaí'", K::Text, 4},
        {"'aspas \" barra \\ fim'", K::Text, 40},
        {"'linha' || char(10) || 'tab' || char(9) || 'x' || char(1) || char(31) || char(127)",
         K::Text, 40},
        {"'Descrição do serviço de bordo, classe executiva 0123456789'", K::Text, 67},
        {"'0123456789abcdef\"'", K::Text, 20},
        {"'€ 𝄞 ÿ'", K::Text, 5},
        {"CAST(x'C328' AS TEXT)", K::Text, 4}, // not UTF-8: both refuse
        {"CAST(x'6162636465666768C3' AS TEXT)", K::Text, 20},
        {"'longo demais'", K::Text, 5}, // over its size: both refuse
        {"'ação'", K::Text, 4},         // bytes over, characters within
        {"12", K::Text, 2},
        {"2.5", K::Text, 3},
        {"NULL", K::Text, 3},
        {"7", K::Number, 0},
        {"7.0", K::Number, 0},
        {"-0.0", K::Number, 0},
        {"0.1", K::Number, 0},
        {"99999.5", K::Number, 0},
        {"-99999", K::Number, 0},
        {"100000", K::Number, 0},
        {"123456789012", K::Number, 0},
        {"1e21", K::Number, 0},
        {"1e300 * 1e300", K::Number, 0}, // infinity: both refuse
        {"'3.25'", K::Number, 0},
        {"'doze'", K::Number, 0},
        {"1.6", K::Integer, 0},
        {"'7'", K::Integer, 0},
        {"-5", K::Integer, 0},
        {"3", K::SmallInt, 0},
        {"40000", K::SmallInt, 0}, // does not fit: both refuse
        {"'2026-12-18 10:11:12'", K::DateTime, 0},
        {"'2026-12-18'", K::DateTime, 0},
        {"'2026-12-18T10:11:12.120'", K::DateTime, 0},
        {"'2026-12-18 10:11:12.000'", K::DateTime, 0},
        {"'2026-12-18 23:59:59.999'", K::DateTime, 0},
        {"'2024-02-29 00:00:00'", K::DateTime, 0},
        {"'2026-12-18 10:11'", K::DateTime, 0},
        {"'2026-12-18 10:11:12.5'", K::DateTime, 0},
        {"'2026-12-18 10:11:12.1239'", K::DateTime, 0},
        {"'2026-02-30 00:00:00'", K::DateTime, 0}, // no such day: both refuse
        {"'2026-12-18 24:00:00'", K::DateTime, 0},
        {"'18/12/2026'", K::DateTime, 0},
        {"45000", K::DateTime, 0},
        {"'S'", K::Boolean, 0},
        {"'N'", K::Boolean, 0},
        {"0", K::Boolean, 0},
        {"2.5", K::Boolean, 0},
        {"'talvez'", K::Boolean, 0},
    };
    // PostgreSQL's types: their texts as libpq gives them (a UTF-8 database takes no text
    // that is not UTF-8).
    const std::vector<Case> postgresCases = {
        {"'Açaí'::text", K::Text, 4},
        {"E'aspas \" barra \\\\ fim'", K::Text, 40},
        {"E'linha\\ntab\\tx\\x01\\x1f\\x7f'", K::Text, 40},
        {"'Descrição do serviço de bordo, classe executiva 0123456789'::varchar", K::Text, 67},
        {"'€ 𝄞 ÿ'", K::Text, 5},
        {"'longo demais'", K::Text, 5}, // over its size: both refuse
        {"'ação'::char(4)", K::Text, 4},
        {"12", K::Text, 2},
        {"12::int8", K::Text, 1}, // over its size
        {"true", K::Text, 1},
        {"2.5::float8", K::Text, 3},
        {"2.50::numeric", K::Text, 4},
        {"'2026-12-18 10:11:12.5'::timestamp", K::Text, 19},
        {"'2026-12-18'::date", K::Text, 19},
        {"'1 day'::interval", K::Text, 10},
        {"NULL::text", K::Text, 3},
        {"7", K::Number, 0},
        {"7.0::float8", K::Number, 0},
        {"'-0.0'::float8", K::Number, 0},
        {"0.1", K::Number, 0},
        {"99999.5", K::Number, 0},
        {"-99999", K::Number, 0},
        {"100000::int8", K::Number, 0},
        {"123456789012", K::Number, 0},
        {"1e21::float8", K::Number, 0},
        {"1.5::float4", K::Number, 0},
        {"'Infinity'::float8", K::Number, 0}, // JSON cannot carry it: both refuse
        {"'NaN'::numeric", K::Number, 0},
        {"'3.25'::text", K::Number, 0},
        {"'doze'::text", K::Number, 0},
        {"true", K::Number, 0},
        {"1.6", K::Integer, 0},
        {"2.5::float8", K::Integer, 0},
        {"'7'::text", K::Integer, 0},
        {"-5::int2", K::Integer, 0},
        {"9223372036854775807::int8", K::Integer, 0},
        {"3", K::SmallInt, 0},
        {"40000", K::SmallInt, 0}, // does not fit: both refuse
        {"'2026-12-18 10:11:12'::timestamp", K::DateTime, 0},
        {"'2026-12-18 10:11:12.999'::timestamp", K::DateTime, 0},
        {"'2026-12-18'::date", K::DateTime, 0},
        {"'2026-12-18 10:11:12+03'::timestamptz", K::DateTime, 0},
        {"'2024-02-29 23:59:59'::timestamp", K::DateTime, 0},
        {"'infinity'::timestamp", K::DateTime, 0},
        {"'10000-01-01'::date", K::DateTime, 0},
        {"'0044-03-15 BC'::date", K::DateTime, 0},
        {"'2026-12-18T10:11:12.120'::text", K::DateTime, 0},
        {"'2026-02-30 00:00:00'::text", K::DateTime, 0}, // no such day: both refuse
        {"'18/12/2026'::text", K::DateTime, 0},
        {"45000", K::DateTime, 0},
        {"'S'::text", K::Boolean, 0},
        {"'N'::text", K::Boolean, 0},
        {"true", K::Boolean, 0},
        {"false", K::Boolean, 0},
        {"0", K::Boolean, 0},
        {"2.5::float8", K::Boolean, 0},
        {"'talvez'::text", K::Boolean, 0},
        {"'2026-12-18'::date", K::Boolean, 0},
    };
    // The lists differ because the backends do: SQLite types each value, so one column can bring
    // any storage class, while PostgreSQL types the column and needs casts such as ::float8 to
    // choose it.
    const std::vector<Case>& cases = GetParam() == "sqlite" ? sqliteCases : postgresCases;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // Three rows, so that the commas between rows show as well.
        const std::string sql = std::string("SELECT ") + c.expression + ", 1 UNION ALL SELECT " +
                                c.expression + ", 2 UNION ALL SELECT NULL, 3";
        // The second column's name holds a quote and a character outside ASCII, so field names go
        // through the escaping too. The third row's NULL checks the null form for each kind.
        const std::vector<FieldDef> fields = {{"VALUE", c.kind, c.size},
                                              {"N\"º", FieldKind::Integer, 0}};
        // Each read path against its own packet (SOCI reads a few storage classes otherwise).
        EXPECT_EQ(Json(*native_, sql, fields), PacketJson(*native_, sql, fields));
        EXPECT_EQ(Json(*soci_, sql, fields), PacketJson(*soci_, sql, fields));
    }
    // A failed read leaves the connection's statements usable.
    EXPECT_EQ(Json(*native_, "SELECT 'a'", {{"V", FieldKind::Text, 1}}),
              R"([{"$packet":{"fields":[{"name":"V","kind":"text","size":1}],"rows":[["a"]]}}])");
}

// The services writes answer the reloaded packets straight into JSON too: the same text as
// their packet path, after the same write (each run in a transaction rolled back after it).
TEST_P(AnswerJsonTest, TheServicesWritesAnswerTheTextOfTheirPackets) {
    // These five values are the parameters of ServPlanoSql and also open the argument list of both
    // writes.
    const std::vector<Variant> key = {"0001", "0002", "3150", "01", Day()};
    const appserver::MethodRegistry registry = appserver::BuildRegistry();
    const std::string who = "ANA", branch = "0001";
    for (appserver::Connection* db : {native_.get(), soci_.get()}) {
        const DataPacket services =
            db->Query(appserver::ServPlanoSql, key, contract::ServPlano.Defs());
        // The first row is changed and the last one deleted below; two rows at least make them
        // different rows. On an empty packet front() and back() would be undefined, so the check
        // is fatal.
        ASSERT_GE(services.rows.size(), 2u);
        const std::size_t requested = contract::ServPlano.At("QTSESOLICSP");
        const PacketRow& first = services.rows.front();
        DataPacket delta;
        delta.fields = services.fields;
        delta.isDelta = true;
        // Both copies start as the stored row; only values is altered afterwards, so the other
        // keeps the old content and the two differ in one column.
        PacketRow changed{RowStatus::Modified, first.values, first.values};
        // A NULL counts as 0 and gives 3; a stored 10 gives 13. Adding a constant makes the new
        // value differ from the stored one, NULL included.
        changed.values[requested] =
            (first.values[requested].IsNull() ? 0 : first.values[requested].AsDouble()) + 3;
        delta.rows.push_back(changed);
        // Builds the eleven arguments: the five of the key, five fixed ones and the delta. Passing
        // Variant() as the delta covers a post that carries no changes.
        auto post = [&](Variant d) {
            std::vector<Variant> a = key;
            for (Variant v : {Variant("1"), Variant(""), Variant(), Variant(""), Variant("")})
                a.push_back(v);
            a.push_back(std::move(d));
            return a;
        };
        const Variant& last = services.rows.back().values[contract::ServPlano.At("NRITEMPLANSP")];
        std::vector<Variant> deletion = key;
        deletion.push_back(services.rows.back().values[contract::ServPlano.At("CDSERVICO")]);
        deletion.push_back(last);
        deletion.push_back(who);
        const std::pair<const char*, std::vector<Variant>> cases[] = {
            {"SetServPlano", post(Variant())},
            {"SetServPlano", post(Variant(delta))},
            {"ExcluiServico", deletion},
        };
        for (const auto& [name, args] : cases) {
            SCOPED_TRACE(name);
            const appserver::MethodDef* method = registry.Find(name);
            ASSERT_NE(method, nullptr);
            ASSERT_NE(method->answer, nullptr);
            std::vector<Variant> a1 = args, a2 = args;
            std::string packetText, answerText;
            std::size_t rows = 0;
            {
                // Without the rollback the second path would start from rows the first had already
                // changed, and a deletion would look for a row that is gone.
                appserver::Transaction tx(*db, appserver::Transaction::Kind::Write);
                appserver::CallContext call{*db, who, branch, FixtureDay(), a1};
                packetText = WriteVariant(method->fn(call));
                tx.Rollback();
            }
            Variant written;
            {
                appserver::Transaction tx(*db, appserver::Transaction::Kind::Write);
                appserver::CallContext call{*db, who, branch, FixtureDay(), a2};
                JsonWriter w;
                rows = method->answer(call, w);
                answerText = w.Str();
                written = ReadVariant(answerText);
                tx.Rollback();
            }
            EXPECT_EQ(answerText, packetText);
            EXPECT_EQ(rows, appserver::ResultRows(written));
        }
        // The change was made before the answer was read: the answer shows it.
        std::vector<Variant> a = post(Variant(delta));
        appserver::Transaction tx(*db, appserver::Transaction::Kind::Write);
        appserver::CallContext call{*db, who, branch, FixtureDay(), a};
        JsonWriter w;
        registry.Find("SetServPlano")->answer(call, w);
        // The answer is an array whose first element is the services packet.
        const DataPacket reloaded = ReadVariant(w.Str())[0].AsPacket();
        // Undone before the next connection takes its turn: both work on one database, so a kept
        // change would alter the rows the second one reads.
        tx.Rollback();
        // Comparing the front row relies on the reload giving the rows in the same order as the
        // first read.
        EXPECT_EQ(reloaded.rows.front().values[requested], changed.values[requested]);
    }
}

// Runs each test above once per name in Backends(); the name reaches SetUp through GetParam().
INSTANTIATE_TEST_SUITE_P(Backends, AnswerJsonTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
