// The demo data: loads on every backend, and every plan of the week reads back as valid
// packets through the server with the demo operators' password.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include <soci/soci.h>

#include "appserver/store.h"
#include "http_client.h"
#include "platform/data/clock.h"
#include "platform/data/data_packet.h"
#include "platform/data/exceptions.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// Each test starts from a database with its tables but no demo data, and loads that data itself,
// through a server's start or by a direct call.
class DemoTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        // This must come before any load, as the demo data needs the tables and a database that
        // has no branches yet.
        appserver::CreateDatabase(database_->Location());
    }
    std::unique_ptr<TestDatabase> database_;
    CapturedLog log_;
};

// Reads a field by name as text; a row or value position out of range throws instead of reading
// past the end.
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
    // The port is asked for only after Start, when the server is listening.
    TestClient client(server.Port());
    // Expectations, not assertions, so that one operator who cannot log in does not hide the
    // others; the answer's body goes into the failure text.
    for (const std::string& op : appserver::DemoOperators()) {
        EXPECT_FALSE(client.Login(op, password, "0001").empty()) << op << client.last.body;
    }
    // SIST gets no token even with the password that the demo operators use.
    EXPECT_TRUE(client.Login("SIST", password, "0001").empty());
    std::string token = client.Login("ANA", password, "0001");

    // A failed call is recorded here with its method and error. It cannot be an ASSERT, which
    // returns without a value and so does not compile in a lambda that returns the result.
    auto read = [&](const std::string& method, const std::vector<Variant>& params) {
        RpcAnswer a = client.Rpc(token, method, params);
        EXPECT_TRUE(a.ok) << method << " " << a.error;
        return a.result;
    };
    int segments = 0, services = 0, cancelledClasses = 0;
    std::set<std::string> situations;
    // Seven days, from three before today to three after.
    for (int day = -3; day <= 3; ++day) {
        Variant date = Variant::FromDateTime(Date() + day);
        for (const char* branch : {"0001", "0002"}) {
            // The calls nest as the screen narrows its choice: airlines of a branch, flights of an
            // airline, segments of a flight, and then the data of one segment. Each level takes
            // its codes from the answer of the one above.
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
                        // The order branch, airline, flight, segment, date is that of the
                        // parameters of both GetDados and GetServPlano.
                        std::vector<Variant> key = {branch, cia, nr, Text(trechos, t, "CDTRECHO"),
                                                    date};
                        Variant dados = read("GetDados", key);
                        // GetDados answers an array of two packets: the forecast, with one or more
                        // rows, and the flight, with exactly one.
                        DataPacket forecast = dados[0].AsPacket();
                        DataPacket flight = dados[1].AsPacket();
                        forecast.Validate();
                        flight.Validate();
                        EXPECT_FALSE(forecast.rows.empty());
                        // This one is an assertion because the next line reads row 0.
                        ASSERT_EQ(flight.rows.size(), 1u);
                        situations.insert(Text(flight, 0, "IDSITABASPV"));
                        for (std::size_t r = 0; r < forecast.rows.size(); ++r) {
                            // The comparison adds 1 for a row whose status is "Ca" and 0 for the
                            // others.
                            cancelledClasses += Text(forecast, r, "STSERVICO") == "Ca";
                        }
                        DataPacket servs = read("GetServPlano", key).AsPacket();
                        servs.Validate();
                        // A segment without services is accepted here; only the total over the
                        // week is checked.
                        services += static_cast<int>(servs.rows.size());
                        ++segments;
                    }
                }
            }
        }
    }
    // The 28 segments of a day over seven days make 196, so a day, branch or flight missing from
    // the answers changes the count.
    EXPECT_EQ(segments, (15 + 13) * 7); // and the 13 flights of the plan-wide refusals
    EXPECT_GT(services, 1000);
    // A set, so it does not matter on which day or flight each situation appears, but all four
    // must appear and no other.
    EXPECT_EQ(situations, (std::set<std::string>{"1", "2", "3", "4"}));
    EXPECT_GT(cancelledClasses, 0);

    DataPacket params = read("GetParamComis", {"0001"}).AsPacket();
    ASSERT_EQ(params.rows.size(), 1u);
    // DTBLOQDEL is relative to the day of loading: two days before today.
    EXPECT_EQ(params.rows[0].values[params.FieldIndex("DTBLOQDEL")],
              Variant::FromDateTime(Date() - 2));
    // The server is stopped before the load below opens the same database directly. That load must
    // throw because the server's start already filled in the branches.
    server.Stop();

    // Demo data goes only into a database without branches.
    EXPECT_THROW(appserver::LoadDemoData(database_->Location(), password, Date()), Exception);
}

TEST_P(DemoTest, DemoWithoutAPasswordIsRefused) {
    appserver::ServerOptions options;
    options.db = database_->Location();
    // The demo data is asked for with no password set, so Start must throw, and its message must
    // name the variable that supplies one.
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

namespace testing_appserver {
namespace {

// Each ":NAME" placeholder as ":p1", ":p2"... in order of appearance, so that each occurrence
// takes its own value on either backend (SQLite would take a repeated name as one parameter).
std::string Numbered(const std::string& sql) {
    // With this, ":P_X = A OR :P_X = B" becomes ":p1 = A OR :p2 = B", and the caller gives one
    // value per occurrence, in order, even when both are the same.
    std::string out;
    int n = 0;
    for (std::size_t i = 0; i < sql.size();) {
        // A colon starts a placeholder only before a letter or underscore, so one before a digit,
        // as in "12:30", is copied as it is.
        if (sql[i] == ':' && i + 1 < sql.size() &&
            (std::isalpha(sql[i + 1]) || sql[i + 1] == '_')) {
            std::size_t j = i + 1;
            while (j < sql.size() && (std::isalnum(sql[j]) || sql[j] == '_'))
                ++j;
            // The number is raised before use, so the first name becomes ":p1"; the scan then goes
            // on from the character after the old name.
            out += ":p" + std::to_string(++n);
            i = j;
        } else {
            out += sql[i++];
        }
    }
    return out;
}

// The screen's own queries (their Oracle texts), run on the demo data: every table and column
// they name exists on both backends and answers what the data holds.
TEST_P(DemoTest, TheScreensQueriesRunOnTheSchema) {
    // Loaded by a direct call, without a server, and dated on a fixed day, so the data does not
    // depend on when the test runs.
    appserver::LoadDemoData(database_->Location(), "demo-senha", EncodeDate(2026, 12, 18));
    auto target = appserver::ParseDb(database_->Location());
    auto session = appserver::OpenSession(target);
    struct Case {
        const char* what;
        const char* sql;
        std::vector<Variant> params;
        const char* rows; // first column of each row, joined by " "
        // SQLite resolves an ORDER BY name against the tables, not the selected columns, so
        // "ORDER BY CDOPERADOR" over O and OG is ambiguous there; PostgreSQL takes the column.
        const char* sqliteRefuses = nullptr;
    };
    // The parameters follow the order of the placeholders, with repeated names given twice. In the
    // variable proportion, 120 passengers fall in a range that answers 10, while 150.5 falls in
    // none, so no row comes back. The airlines come as 0001 0003 0002 because they are sorted by
    // SGCIA, not by the code shown.
    const Case cases[] = {
        {"branches, empty parameter",
         "SELECT CDFILIAL,NMFILIAL FROM FILIAL WHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL) "
         "ORDER BY CDFILIAL ",
         {""},
         "0001 0002"},
        {"capacity by flight",
         "SELECT CAST((QTPAXVOO + QTPAXSBYVOO) AS FLOAT) AS VRQTTOTAL FROM CONFIGVOO WHERE "
         "(CDFILIAL = :P_CDFILIAL) AND (CDCIA = :P_CDCIA ) AND (NRVOO = :P_NRVOO ) AND "
         "(CDTRECHO = :P_CDTRECHO) AND (CDCLASSE = :P_CDCLASSE)",
         {"0001", "0001", "3150", "02", "0004"},
         "144"},
        {"capacity by prefix",
         "SELECT CAST((QTPAXPREFIXO + QTPAXSBYPREF) AS FLOAT) AS VRQTTOTAL FROM CONFIGPREF "
         "WHERE (CDFILIAL = :P_CDFILIAL ) AND (CDCIA = :P_CDCIA ) AND (CDCLASSE = :P_CDCLASSE ) "
         "AND (SGPREFIXO = :P_SGPREFIXO)",
         {"0001", "0001", "0004", "PR-AVB"},
         "168"},
        {"capacity by equipment",
         "SELECT CAST((QTPAXEQUI + QTPAXSBYEQUI) AS FLOAT) AS VRQTTOTAL FROM CONFIGEQUI WHERE "
         "(CDFILIAL = :P_CDFILIAL) AND (CDCIA = :P_CDCIA ) AND (CDCLASSE = :P_CDCLASSE) AND "
         "(CDEQUIP = :P_CDEQUIP )",
         {"0001", "0001", "0004", "0001"},
         "156"},
        {"aircraft of a flight",
         "SELECT CDEQUIP, SGPREFIXO FROM VOO WHERE (CDFILIAL = :P_CDFILIAL) AND (CDCIA = "
         ":P_CDCIA) AND (NRVOO = :P_NRVOO)",
         {"0001", "0001", "3150"},
         "0001"},
        {"price tables",
         "SELECT CDCIA, NRTABPRECO, NMTABPRECO, DTINIVIGTAB, DTFIMVIGTAB, DTINCTAB FROM "
         "TABPRECOSE WHERE CDFILIAL = :CDFILIAL AND CDCIA = :CDCIA ORDER BY NRTABPRECO",
         {"0001", "0002"},
         "0002 0002"},
        {"variable proportion, a number parameter used twice",
         "SELECT CAST(QTSERVICO AS FLOAT) QTSERVICO FROM PROPSERVICO WHERE (CDFILIAL = "
         ":P_CDFILIAL ) AND (CDCIA = :P_CDCIA ) AND (CDSERVICO = :P_CDSERVICO) AND (:P_QTTOTPAX "
         ">= QTPAXDE) AND (:P_QTTOTPAX <= QTPAXATE)",
         {"0001", "0001", "20020", 150.5, 150.5},
         ""},
        {"variable proportion, whole passengers",
         "SELECT CAST(QTSERVICO AS FLOAT) QTSERVICO FROM PROPSERVICO WHERE (CDFILIAL = "
         ":P_CDFILIAL ) AND (CDCIA = :P_CDCIA ) AND (CDSERVICO = :P_CDSERVICO) AND (:P_QTTOTPAX "
         ">= QTPAXDE) AND (:P_QTTOTPAX <= QTPAXATE)",
         {"0001", "0001", "20020", 120.0, 120.0},
         "10"},
        {"equipment of the airline",
         "SELECT EQUIPAMENTO.CDEQUIP, EQUIPAMENTO.SGEQUIP, EQUIPAMENTO.DSEQUIP FROM "
         "EQUIPAMENTO, EQUIPCIA WHERE EQUIPCIA.CDFILIAL = :P_CDFILIAL AND EQUIPCIA.CDCIA = "
         ":P_CDCIA AND ((SGEQUIP = :P_SGEQUIP) OR (:P_SGEQUIP = 'TODOSEQUIP')) AND "
         "EQUIPAMENTO.CDEQUIP = EQUIPCIA.CDEQUIP ORDER BY SGEQUIP",
         {"0001", "0001", "TODOSEQUIP", "TODOSEQUIP"},
         "0001 0003"},
        {"prefixes of the airline",
         "SELECT SGPREFIXO, EQUIPAMENTO.CDEQUIP, SGEQUIP, DSEQUIP FROM PREFIXOCIA, EQUIPAMENTO "
         "WHERE PREFIXOCIA.CDFILIAL = :P_CDFILIAL AND PREFIXOCIA.CDCIA = :P_CDCIA AND "
         "((SGPREFIXO = :P_SGPREFIXO) OR (:P_TODOS = 'TODOS')) AND EQUIPAMENTO.CDEQUIP = "
         "PREFIXOCIA.CDEQUIP ORDER BY SGPREFIXO",
         {"0001", "0001", "", "TODOS"},
         "PR-AVA PR-AVB PR-AVE"},
        {"segment registration",
         "SELECT IDTIPAJUSFAT, HRDECOLVOO, HRPOUSOVOO FROM VOOTRECHO WHERE (CDFILIAL = "
         ":P_CDFILIAL) AND (CDCIA = :P_CDCIA) AND (NRVOO = :P_NRVOO) AND (CDTRECHO = "
         ":P_CDTRECHO)",
         {"0001", "0001", "3477", "01"},
         "2"},
        {"operators of a group",
         "SELECT O.CDOPERADOR, O.NMOPERADOR,O.CDSENHOPER FROM OPERADOR O, GRUPOPER G, "
         "OPERGRUPOP OG WHERE (O.CDOPERADOR = OG.CDOPERADOR) AND (OG.CDGRUPOPER = "
         "G.CDGRUPOPER) AND (G.CDGRUPOPER = :P_CDGRUPOPER) AND ((:P_TCDOPERADOR = "
         "'T')OR(:P_CDOPERADOR = O.CDOPERADOR)) ORDER BY CDOPERADOR",
         {"01", "T", ""},
         "CARL RAFA",
         "ambiguous column name: CDOPERADOR"},
        {"one operator, not of the group",
         "SELECT O.CDOPERADOR, O.NMOPERADOR,O.CDSENHOPER FROM OPERADOR O, GRUPOPER G, "
         "OPERGRUPOP OG WHERE (O.CDOPERADOR = OG.CDOPERADOR) AND (OG.CDGRUPOPER = "
         "G.CDGRUPOPER) AND (G.CDGRUPOPER = :P_CDGRUPOPER) AND ((:P_TCDOPERADOR = "
         "'T')OR(:P_CDOPERADOR = O.CDOPERADOR)) ORDER BY CDOPERADOR",
         {"01", "", "ANA"},
         "",
         "ambiguous column name: CDOPERADOR"},
        {"report branches",
         "SELECT CDFILIAL, NMFILIAL FROM FILIAL WHERE ((CDFILIAL = :P_CDFILIAL) OR "
         "(:P_TCDFILIAL = 'T')) ORDER BY CDFILIAL",
         {"", "T"},
         "0001 0002"},
        {"report airlines",
         "SELECT CO.CDCIA, CO.SGCIA, CO.NMCIA FROM COMPANHIA CO, CIAFILI CF WHERE (CO.CDCIA = "
         "CF.CDCIA ) AND (CF.CDFILIAL = :P_CDFILIAL) ORDER BY SGCIA",
         {"0001"},
         "0001 0003 0002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every column read as text; the count of columns is the count of top-level commas
        // before FROM, plus one.
        std::string sql = c.sql;
        // The selected columns end at the first " FROM ", so each query text needs a blank on both
        // sides of that word.
        std::string select = sql.substr(0, sql.find(" FROM "));
        int depth = 0, columns = 1;
        for (char ch : select) {
            // The depth keeps commas inside parentheses out of the count. "SELECT
            // CDFILIAL,NMFILIAL" has one comma at depth 0 and gives two columns; a single
            // CAST(...) has none and gives one.
            depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
            columns += ch == ',' && depth == 0;
        }
        std::vector<FieldDef> fields;
        for (int i = 0; i < columns; ++i) {
            // The names C1, C2 and so on are only labels, as columns are matched to fields by
            // position; their number must therefore agree with the query's.
            fields.push_back({"C" + std::to_string(i + 1), FieldKind::Text, 255});
        }
        DataPacket p;
        try {
            p = appserver::QueryPacket(*session, Numbered(c.sql), c.params, fields);
        } catch (const appserver::EStoreError& e) {
            // The refusal is expected on SQLite alone; on another backend, or in a case that names
            // none, a store error fails the test.
            if (c.sqliteRefuses && GetParam() == "sqlite") {
                EXPECT_NE(std::string(e.what()).find(c.sqliteRefuses), std::string::npos)
                    << e.what();
            } else {
                ADD_FAILURE() << e.what();
            }
            // There is no packet to compare after an error, expected or not, so the loop goes on
            // to the next query.
            continue;
        }
        // An expected refusal that does not happen fails too, so the cases stay true to what
        // SQLite really does.
        if (c.sqliteRefuses && GetParam() == "sqlite")
            ADD_FAILURE() << "SQLite ran it";
        std::string rows;
        for (const auto& row : p.rows) {
            // SQLite gives a computed number as its text ("144.0").
            std::string cell = row.values[0].AsString();
            char* end = nullptr;
            double number = std::strtod(cell.c_str(), &end);
            // Only a cell with a point that is a number to its last character is rewritten:
            // "144.0" becomes "144". A code such as "0001" has no point and keeps its zeros.
            if (cell.find('.') != std::string::npos && *end == '\0')
                cell = FloatToStr(number);
            rows += (rows.empty() ? "" : " ") + cell;
        }
        // An expected empty text stands for a query that returns no rows.
        EXPECT_EQ(rows, c.rows);
    }
}

} // namespace
} // namespace testing_appserver
