// The services methods on the store, on every backend, over the fixture and the catalog, prices,
// configured services and proportion bands added below: the quantities of each proportion type,
// the searches, the posting of the services page's changes (prices from the table in force,
// refusals in the forms the screen decodes, stale rows) and the deletion of a service.
#include <gtest/gtest.h>

#include <soci/soci.h>

#include <functional>
#include <map>

#include "appserver/change_history.h"
#include "appserver/error_forms.h"
#include "appserver/methods.h"
#include "appserver/plan_lock.h"
#include "appserver/store.h"
#include "contract/services.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::ExecSql;

// Catalog, prices and configuration of the tests, on top of the fixture (services 10010 and
// 10030 get a sector and a recipe):
//   10050 special meal, price type "2"; 10090 plannable without a price;
//   10060 without a sector, 10070 whose recipe ended yesterday, 10080 with an item without one;
//   table 001 of AVL at 0001 in force D-30 .. D+30;
//   3150/01 configures 10030 at 1:10 with stand-by 4 (class Y); prefix PR-AVA configures 10050
//   for Y; equipment 0001 configures 10010 as 6 fixed for Y;
//   10010's bands: 0..50 -> 2, 51..150 -> 5.
void LoadServices(const std::string& db) {
    // The dates hang on the fixture's day, so what is in force on that day does not depend on when
    // the tests run.
    const Variant from = Day(-30), to = Day(30), ended = Day(-1);
    // The order matters: the UPDATE has no WHERE and gives a sector to the services that exist so
    // far. Run after the inserts, it would also give one to 10060, which has to stay without.
    for (const char* sql : {
             "INSERT INTO SETOR VALUES ('S1', 'Cozinha quente')",
             "UPDATE SERVICO SET CDSETOR = 'S1'",
             "INSERT INTO SERVICO VALUES ('10050', '01030001', 'Refeição especial', 'UN', '2', "
             "'2', 'S', 0.5, 'S1')",
             "INSERT INTO SERVICO VALUES ('10060', '01040001', 'Kit sem setor', 'UN', '1', '1', "
             "'S', 0.1, NULL)",
             "INSERT INTO SERVICO VALUES ('10070', '01050001', 'Kit sem receita', 'UN', '1', '1', "
             "'S', 0.1, 'S1')",
             "INSERT INTO SERVICO VALUES ('10080', '01060001', 'Kit de item sem setor', 'UN', '1', "
             "'1', 'S', 0.1, 'S1')",
             "INSERT INTO SERVICO VALUES ('10090', '01070001', 'Kit sem preço', 'UN', '1', '1', "
             "'S', 0.1, 'S1')",
         }) {
        ExecSql(db, sql, {});
    }
    // A null sector pointer is stored as NULL. A null end date leaves the recipe open, and so in
    // force on the fixture's day.
    auto recipe = [&](const char* service, int seq, const char* sector, Variant end) {
        ExecSql(db,
                "INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, CDSETOR, "
                "DTINIVIGCOMP, DTFIMVIGCOMP) VALUES (:s, :n, 'item', 1, :c, :a, :b)",
                {service, seq, sector ? Variant(sector) : Variant(), from, end});
    };
    // 10060 gets a complete recipe so that the missing sector is its one defect; likewise 10090
    // lacks nothing but a price.
    for (const char* s : {"10010", "10030", "10050", "10060", "10090"})
        recipe(s, 1, "S1", Variant());
    recipe("10070", 1, "S1", ended);
    recipe("10080", 1, "S1", Variant());
    recipe("10080", 2, nullptr, Variant());
    // The start date is passed twice because the third date of the table takes the same value
    // under a placeholder of its own.
    ExecSql(db, "INSERT INTO TABPRECOSE VALUES ('0001', '0002', '001', 'Tabela 2026', :a, :b, :a2)",
            {from, to, from});
    auto price = [&](const char* seq, const char* service, double local, Variant dollar,
                     const char* type) {
        // The stand-by price is 2.5 in every row inserted here, which is the value the insertion
        // test expects back for both services.
        ExecSql(db,
                "INSERT INTO ITTABPRECOSE VALUES ('0001', '0002', '001', :q, :s, :r, :d, 2.5, :t)",
                {seq, service, local, dollar, type});
    };
    // 10060, 10070 and 10080 have prices so that their refusals can only come from the sector or
    // the recipe. 10090 is left out on purpose.
    price("1", "10010", 38.5, 7.0, "1");
    price("2", "10030", 14.2, 2.6, "1");
    price("3", "10050", 90.0, Variant(), "2");
    price("4", "10060", 1.0, 1.0, "1");
    price("5", "10070", 1.0, 1.0, "1");
    price("6", "10080", 1.0, 1.0, "1");
    // The level says which part of the key identifies the row: "1" flight and segment, "2" prefix,
    // "3" equipment. The parts that do not apply are passed empty.
    auto config = [&](const char* level, const char* flight, const char* segment,
                      const char* prefix, const char* equip, const char* service, const char* type,
                      Variant n, Variant l, Variant q, Variant sby) {
        ExecSql(db,
                "INSERT INTO CONFIGSERV VALUES ('0001', '0002', :l, :n, :t, :p, :e, '0002', "
                "'0001', :s, :y, :np, :vl, :qs, :sb)",
                {level, flight, segment, prefix, equip, service, type, n, l, q, sby});
    };
    // One service per level and a different one at each, so that a search result shows which level
    // it came from. Quantities that a configuration does not set are null, not 0.
    config("1", "3150", "01", "", "", "10030", "2", 10.0, Variant(), Variant(), 4.0);
    config("2", "", "", "PR-AVA", "", "10050", "1", Variant(), Variant(), Variant(), Variant());
    config("3", "", "", "", "0001", "10010", "5", Variant(), Variant(), 6.0, Variant());
    ExecSql(db, "INSERT INTO PROPSERVICO VALUES ('0001', '0002', '10010', 0, 50, 2)", {});
    ExecSql(db, "INSERT INTO PROPSERVICO VALUES ('0001', '0002', '10010', 51, 150, 5)", {});
    // Forecasts for the plans searched by prefix (3150/02) and by equipment (0999/01 of D-1).
    const char* forecast =
        "INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
        "QTTOTPAXAT, QTPAXSBY, CDCICLO) VALUES ('0001', '0002', :n, :t, :d, '0002', :p, 0, "
        "'0001')";
    // The totals 80 and 50 differ from the fixture's 120, so a search that picked the forecast of
    // another segment or day would be noticed.
    ExecSql(db, forecast, {"3150", "02", Day(), 80.0});
    ExecSql(db, forecast, {"0999", "01", Day(-1), 50.0});
}

// Each test gets a database of its own with the fixture and the services loaded. Call then takes a
// method through the steps it needs: argument check, transaction, method, commit. Refusal and
// Services are built on Call, while Count reads the tables directly to see what was really stored.
class ServicesTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        LoadFixture(Db());
        LoadServices(Db());
        auto target = appserver::ParseDb(Db());
        db_ = std::make_unique<appserver::Connection>(appserver::OpenSession(target),
                                                      *target.dialect);
        registry_ = appserver::BuildRegistry();
        // A fixed clock, eight in the morning of the fixture's day, is handed to the methods
        // instead of the real time.
        now_ = FixtureDay() + EncodeTime(8, 0);
    }
    const std::string& Db() const { return database_->Location(); }

    Variant Call(const std::string& method, std::vector<Variant> args,
                 const std::string& who = "ANA") {
        // The name must be registered: the definition is used right after this check, which does
        // not stop the test.
        const appserver::MethodDef* def = registry_.Find(method);
        EXPECT_NE(def, nullptr) << method;
        EXPECT_EQ(appserver::CheckArgs(*def, args, who), "");
        // The method's own writes flag picks the kind of transaction, so a method registered with
        // the wrong flag would not get the transaction it needs.
        appserver::Transaction tx(*db_, def->writes ? appserver::Transaction::Kind::Write
                                                    : appserver::Transaction::Kind::Read);
        appserver::CallContext call{*db_, who, branch_, now_, args, "s1"};
        Variant result = def->fn(call);
        // Reached only when the method returns. A refusal leaves by exception before the commit,
        // which is why a refused call is expected to leave nothing in the tables.
        tx.Commit();
        return result;
    }
    // The refusal's text, or "" when the call succeeded.
    std::string Refusal(const std::string& method, std::vector<Variant> args) {
        // Only a MethodError counts as a refusal; another exception, such as a failed statement,
        // goes through and fails the test.
        try {
            Call(method, std::move(args));
        } catch (const appserver::MethodError& e) {
            return e.what();
        }
        return "";
    }
    DataPacket Services(const std::string& segment = "01", int day = 0) {
        return Call("GetServPlano", {"0001", "0002", "3150", segment, Day(day)}).AsPacket();
    }
    int Count(const std::string& sql) {
        return static_cast<int>(db_->Value(sql, {}, FieldKind::Integer).AsInteger());
    }

    // db_ is declared after database_ and so is destroyed first: the connection closes before its
    // database is removed.
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::Connection> db_;
    appserver::MethodRegistry registry_;
    std::string branch_ = "0001";
    TDateTime now_ = 0;
};

// A value of a services row by field name.
Variant& At(std::vector<Variant>& values, const char* field) {
    // The position comes from the contract's field list, so the tests keep working when columns
    // move. at() throws on a row that is too short.
    return values.at(contract::ServPlano.At(field));
}
const Variant& Of(const DataPacket& p, std::size_t row, const char* field) {
    return p.rows.at(row).values.at(contract::ServPlano.At(field));
}
int RowOfItem(const DataPacket& p, double item) {
    // Items are found by number because the position of a row in the packet is not part of what is
    // tested. -1 means that the item is not in the plan, and some tests expect exactly that.
    for (std::size_t r = 0; r < p.rows.size(); ++r)
        if (Of(p, r, "NRITEMPLANSP").AsDouble() == item)
            return static_cast<int>(r);
    return -1;
}

// A new service as the screen's set sends it: defaults of a new row and the catalog's values.
std::vector<Variant> NewService(double item, const char* service, double requested, double fixed) {
    // Fields that are not set below stay null, among them the stand-by price and the price type,
    // which the server has to fill in from the price table.
    std::vector<Variant> v(contract::ServPlano.fields.size());
    At(v, "CDFILIAL") = "0001";
    At(v, "CDCIA") = "0002";
    At(v, "NRVOO") = "3150";
    At(v, "CDTRECHO") = "01";
    At(v, "DTHRPLAVOOPV") = Day();
    At(v, "NRITEMPLANSP") = item;
    At(v, "CDSERVICO") = service;
    At(v, "CDCLASSE") = "0002";
    At(v, "CDCICLO") = "0001";
    At(v, "IDSITSERSP") = "1";
    At(v, "IDTIPSCBOSP") = "5";
    At(v, "QTSESOLICSP") = requested;
    At(v, "QTSERVFIXSP") = fixed;
    At(v, "QTSESBYPRSP") = 2.0;
    At(v, "QTCORTSERVSP") = 1.0;
    At(v, "QTSERFATSP") = requested + fixed; // the screen's own rule, re-derived by the server
    // The 3 is the stand-by of 2 plus the 1 in QTCORTSERVSP. With 12 requested and 3 fixed that
    // makes 18.
    At(v, "QTATUAPRODSP") = requested + fixed + 3;
    // Sent as 0, so a price found in the answer must have been put there by the server.
    At(v, "VRPRURESESP") = 0.0;
    At(v, "VRPRUDOLSESP") = 0.0;
    At(v, "CDUSRRESPSP") = "JOAO"; // the server stamps the session's operator
    At(v, "DTHRINCSESP") = Variant::FromDateTime(FixtureDay() + EncodeTime(7, 0));
    return v;
}

DataPacket Delta(std::vector<PacketRow> rows) {
    // A delta carries changes, not a full set. Each row has a status, the new values and the old
    // ones: an inserted row has no old values and a deleted one no new values.
    DataPacket delta;
    delta.fields = contract::ServPlano.Defs();
    delta.isDelta = true;
    delta.rows = std::move(rows);
    return delta;
}

std::vector<Variant> PostArgs(DataPacket delta, const char* segment = "01", int day = 0,
                              const char* flight = "3150") {
    // The delta comes last. The defaults give the same flight, segment and day that NewService
    // writes into its rows; a test that posts to another flight has to change both.
    return {"0001",  "0002",   flight, segment,  Day(day),        "1",
            "10010", Day(day), "0001", "PR-AVA", std::move(delta)};
}

TEST_P(ServicesTest, EachProportionTypeIsComputedFromTheFlightsConfiguration) {
    struct Case {
        const char* name;
        const char* service;
        double pax;
        const char* type;
        double load, prop, fixed, standby;
        // loading, proportion, fixed, requested, stand-by, or the refusal
        std::vector<double> expected;
        std::string refusal;
    };
    // Quotients and percentages are rounded up: 121 / 20 = 6.05 gives 7, 121 / 10 gives 13, and 10
    // percent of 121 gives 13. The configured stand-by 4 replaces the caller's 9. Bands include
    // both ends, so 50 takes 2, 120 takes 5 and 151 is past the last one. 10010 has a
    // configuration, but without a proportion, hence the refusal of its type "2" with nothing
    // typed.
    const Case cases[] = {
        {"1 per passenger", "10010", 120, "1", 0, 0, 0, 3, {0, 0, 0, 120, 3}, ""},
        {"1 per passenger without passengers", "10010", 0, "1", 0, 0, 0, 0, {}, "Eser_N_inf"},
        {"fixed proportion typed", "10010", 121, "2", 0, 20, 0, 0, {0, 20, 0, 7, 0}, ""},
        {"fixed proportion configured, its stand-by",
         "10030",
         121,
         "2",
         0,
         0,
         0,
         9,
         {0, 10, 0, 13, 4},
         ""},
        {"fixed proportion missing", "10010", 120, "2", 0, 0, 0, 0, {}, "Eser_N_Cad"},
        {"variable, second band", "10010", 120, "3", 0, 0, 0, 0, {0, 0, 0, 5, 0}, ""},
        {"variable, first band", "10010", 50, "3", 0, 0, 0, 1, {0, 0, 0, 2, 1}, ""},
        {"variable, no band", "10010", 151, "3", 0, 0, 0, 0, {}, "Eser_SerPa"},
        {"loading rounds up", "10010", 121, "4", 10, 0, 0, 0, {10, 0, 0, 13, 0}, ""},
        {"loading missing", "10010", 120, "4", 0, 0, 0, 0, {}, "Eser_Loadn"},
        {"fixed quantity configured by equipment",
         "10010",
         120,
         "5",
         0,
         0,
         0,
         0,
         {0, 0, 6, 0, 0},
         ""},
        {"fixed quantity missing", "10030", 120, "5", 0, 0, 0, 0, {}, "Eser_V_zer"},
    };
    for (const Case& c : cases) {
        // After the passengers and the type the method takes loading, proportion, fixed and
        // stand-by, in the same order as the fields of the case.
        std::vector<Variant> args = {"0001", "0002", "3150", "01",   c.service, "0002",   "0001",
                                     c.pax,  c.type, c.load, c.prop, c.fixed,   c.standby};
        if (!c.refusal.empty()) {
            EXPECT_EQ(Refusal("CalculaQuantidades", args),
                      appserver::HashForm(c.refusal, c.service))
                << c.name;
            continue;
        }
        const DataPacket p = Call("CalculaQuantidades", args).AsPacket();
        ASSERT_EQ(p.rows.size(), 1u) << c.name;
        EXPECT_EQ(p.fields, contract::CalculaQuant.Defs());
        // The row is flattened in field order, so a swap of two columns fails the comparison as a
        // wrong number would.
        std::vector<double> got;
        for (const Variant& v : p.rows[0].values)
            got.push_back(v.AsDouble());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_P(ServicesTest, ItemNumberPassengersAndStoredStateOfAService) {
    // The answer is one row with one value, the highest item number in use. A plan without
    // services still gives the row, but with a null in it, so a caller has to allow for null
    // before adding one.
    auto max = [&](const char* flight, int day) {
        return Call("GetGerCodigo", {"0001", "0002", flight, "01", Day(day)})
            .AsPacket()
            .rows.at(0)
            .values.at(0);
    };
    EXPECT_EQ(max("3150", 0).AsDouble(), 3);
    EXPECT_TRUE(max("0999", -1).IsNull()) << "a plan without services";
    const DataPacket pax =
        Call("GetQtdePax", {"0001", "0002", "3150", "01", Day(), "0002"}).AsPacket();
    ASSERT_EQ(pax.rows.size(), 1u);
    EXPECT_EQ(pax.rows[0].values[0].AsDouble(), 120);
    // Sets a group on item 2 so that the second value of the answer has something to show besides
    // null.
    ExecSql(Db(), "UPDATE SERVPLANO SET CDAGRDECO = 'G1' WHERE NRITEMPLANSP = 2", {});
    const DataPacket state =
        Call("GetTestaServ", {"0001", "0002", "3150", "01", Day(), "10030", "2"}).AsPacket();
    ASSERT_EQ(state.rows.size(), 1u);
    EXPECT_EQ(state.rows[0].values[0].AsString(), "1");
    EXPECT_EQ(state.rows[0].values[1].AsString(), "G1");
    // The service is part of the key: item 2 exists, but it holds 10030, so asking for 10010 there
    // finds nothing.
    EXPECT_TRUE(Call("GetTestaServ", {"0001", "0002", "3150", "01", Day(), "10010", "2"})
                    .AsPacket()
                    .rows.empty())
        << "another service at that item";
}

TEST_P(ServicesTest, CatalogSearchOffersOnlyPlannableServicesPerClass) {
    // Joins each row's service code and class code, found at positions 1 and 17, in the order the
    // rows come. The expectations below therefore check the order as well as the content.
    auto codes = [&](const std::string& code, const std::string& kind) {
        const DataPacket p =
            Call("GetPesqCadServ", {"0002", code, kind, "0001", Day(), "3150", "01"}).AsPacket();
        EXPECT_EQ(p.fields, contract::PesqCadServico.Defs());
        std::string out;
        for (const PacketRow& r : p.rows)
            out += r.values[1].AsString() + "/" + r.values[17].AsString() + " ";
        return out;
    };
    // Three classes in the forecast; 10060, 10070 and 10080 are not offered... except 10080,
    // whose recipe is in force (its item without sector is refused when posted).
    EXPECT_EQ(codes("", ""), "10010/0001 10010/0002 10010/0003 10030/0001 10030/0002 10030/0003 "
                             "10050/0001 10050/0002 10050/0003 10080/0001 10080/0002 10080/0003 "
                             "10090/0001 10090/0002 10090/0003 ");
    EXPECT_EQ(codes("", "2"), "10050/0001 10050/0002 10050/0003 ");
    EXPECT_EQ(codes("00000000000001020001", ""), "10030/0001 10030/0002 10030/0003 ")
        << "the tree code as the screen pads it";
    EXPECT_EQ(codes("10050", ""), "10050/0001 10050/0002 10050/0003 ") << "the service code";
    // This is the exact code of 10060, so the empty answer shows that the sector is required even
    // when the service is asked for by its code.
    EXPECT_EQ(codes("01040001", ""), "") << "no sector";
    EXPECT_EQ(codes("99", ""), "");
    const DataPacket p =
        Call("GetPesqCadServ", {"0002", "10010", "", "0001", Day(), "3150", "01"}).AsPacket();
    // Rows of a service are ordered by class, so the second one is class 0002, whose short name is
    // Y. Its price, 38.5, is the local one of table 001.
    const auto& row = p.rows.at(1).values;
    EXPECT_EQ(row[contract::PesqCadServico.At("SGCLASSE")].AsString(), "Y");
    EXPECT_EQ(row[contract::PesqCadServico.At("IDCICLO")].AsString(), "VERÃO A");
    EXPECT_EQ(row[contract::PesqCadServico.At("VRPRESERV")].AsDouble(), 38.5);
}

TEST_P(ServicesTest, FlightsServicesComeFromTheFlightElsePrefixElseEquipment) {
    // Turns each row into the service, its proportion type and the passengers of the forecast, so
    // that one string shows both the level chosen and the segment whose total was used.
    auto search = [&](const char* flight, const char* segment, int day) {
        const DataPacket p =
            Call("GetPesqSerVoo", {"0001", "0002", flight, segment, Day(day)}).AsPacket();
        EXPECT_EQ(p.fields, contract::PesqSerVoo.Defs());
        std::string out;
        for (const PacketRow& r : p.rows) {
            auto f = [&](const char* name) { return r.values[contract::PesqSerVoo.At(name)]; };
            out += f("CDSERVICO").AsString() + " " + f("IDPROPSERV").AsString() + " pax " +
                   std::to_string(static_cast<int>(f("QTTOTPAXAT").AsDouble())) + ";";
        }
        return out;
    };
    // Each answer holds the service of one level alone. 3150/01 has its own configuration; 3150/02
    // has none and falls back to the prefix; 0999/01 of the day before goes down to the equipment.
    EXPECT_EQ(search("3150", "01", 0), "10030 2 pax 120;") << "the flight's own";
    EXPECT_EQ(search("3150", "02", 0), "10050 1 pax 80;") << "the prefix's";
    EXPECT_EQ(search("0999", "01", -1), "10010 5 pax 50;") << "the equipment's";
    // A flight configured at no level gives an empty packet that still has its field list, not a
    // refusal.
    const DataPacket none = Call("GetPesqSerVoo", {"0001", "0001", "5000", "01", Day()}).AsPacket();
    EXPECT_TRUE(none.rows.empty());
    EXPECT_EQ(none.fields, contract::PesqSerVoo.Defs());
}

TEST_P(ServicesTest, AnInsertedServiceIsPricedStampedAndRecorded) {
    std::vector<Variant> special = NewService(4, "10050", 12, 3);
    // Both services go in one delta, the higher item first, so that the post has to handle several
    // rows and must not depend on the order of their items.
    const Variant answer = Call(
        "SetServPlano", PostArgs(Delta({{RowStatus::Inserted, NewService(5, "10010", 12, 3), {}},
                                        {RowStatus::Inserted, special, {}}})));
    const auto& packets = answer.AsArray();
    // The post answers with the plan as it now stands: the services first, then the passenger
    // forecast.
    ASSERT_EQ(packets.size(), 2u);
    const DataPacket& services = packets[0].AsPacket();
    EXPECT_EQ(services.fields, contract::ServPlano.Defs());
    EXPECT_EQ(packets[1].AsPacket().fields, contract::PrevisaoPax.Defs());
    struct Case {
        double item;
        double local, dollar, standby;
        const char* priceType;
        double bill, produce;
    };
    // Requested 12 and fixed 3 make 15 to bill for price type "1", while type "2" bills 1.
    // Stand-by 2 and 1 more make 18 to produce in both. The dollar price that table 001 lacks for
    // 10050 reads as 0.
    const Case cases[] = {{5, 38.5, 7.0, 2.5, "1", 15, 18}, {4, 90.0, 0.0, 2.5, "2", 1, 18}};
    for (const Case& c : cases) {
        const int r = RowOfItem(services, c.item);
        ASSERT_GE(r, 0) << c.item;
        EXPECT_EQ(Of(services, r, "VRPRURESESP").AsDouble(), c.local) << c.item;
        EXPECT_EQ(Of(services, r, "VRPRUDOLSESP").AsDouble(), c.dollar) << c.item;
        EXPECT_EQ(Of(services, r, "VRPRUSBYSP").AsDouble(), c.standby) << c.item;
        EXPECT_EQ(Of(services, r, "IDTPPRECO").AsString(), c.priceType) << c.item;
        EXPECT_EQ(Of(services, r, "QTSERFATSP").AsDouble(), c.bill) << c.item;
        EXPECT_EQ(Of(services, r, "QTATUAPRODSP").AsDouble(), c.produce) << c.item;
        // The row was sent with JOAO, so ANA proves that the session's operator replaces what the
        // client wrote.
        EXPECT_EQ(Of(services, r, "CDUSRRESPSP").AsString(), "ANA") << c.item;
    }
    const DataPacket history =
        appserver::ReadPlanHistory(*db_, {"0001", "0002", "3150", "01", Day()});
    // One post leaves one history row, however many services it carries: here two were inserted.
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].values[2].AsString(), "SetServPlano");
    EXPECT_EQ(history.rows[0].values[3].AsString(), "ANA");
    // The details are kept as JSON text, so the service is looked for as a quoted field. Finding
    // 10050, the second row of the delta, shows that the record goes beyond the first.
    EXPECT_NE(history.rows[0].values[5].AsString().find("\"CDSERVICO\":\"10050\""),
              std::string::npos)
        << history.rows[0].values[5].AsString();
}

TEST_P(ServicesTest, RefusedPostsWriteNothingAndComeInTheScreensForms) {
    // Adds a plan two days back, which the locked period case needs: without it the flight would
    // be missing and the refusal could be another one.
    ExecSql(Db(),
            "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV) "
            "VALUES ('0001', '0002', '0999', '01', :d, '1')",
            {Day(-2)});
    // Done before the services are read, so that the old values posted later match the stored row.
    // Otherwise the refusal would be for a stale row and not for the issued delivery.
    ExecSql(Db(), "UPDATE SERVPLANO SET NRDELIVERY = 77 WHERE NRITEMPLANSP = 3", {});
    const DataPacket stored = Services();
    const int issued = RowOfItem(stored, 3);
    struct Case {
        const char* name;
        // A function and not a ready list, so that the arguments are built when the case runs,
        // after its own preparation.
        std::function<std::vector<Variant>()> args;
        std::string refusal;
        // Optional preparation of the case. An empty function tests as false and is skipped.
        std::function<void()> before = {};
    };
    // Item 9 is free in the plan, so the refusal cannot come from an item number already taken.
    auto insert = [](const char* service) {
        return [service] {
            return PostArgs(Delta({{RowStatus::Inserted, NewService(9, service, 1, 0), {}}}));
        };
    };
    // The order of the cases matters, because what a preparation adds stays for those after it.
    // Once the second table is in force a price can no longer be looked up on that day, so the
    // cases that depend on the single table come before it, and those that follow are refused for
    // other reasons.
    const Case cases[] = {
        {"no sector", insert("10060"), "serv_setor_null"},
        {"no recipe in force", insert("10070"), "serv_sem_compos"},
        {"recipe item without sector", insert("10080"), "receita_sem_setor"},
        {"no price", insert("10090"), appserver::HashForm("Eser_PreDa", "10090")},
        {"two prices", insert("10030"), appserver::HashForm("Eser_Preco", "10030"),
         [&] {
             // A second price for 10030 in the same table leaves two candidates; the post must
             // refuse and not pick one of them.
             ExecSql(Db(),
                     "INSERT INTO ITTABPRECOSE VALUES ('0001', '0002', '001', '9', '10030', 3, 1, "
                     "1, '1')",
                     {});
         }},
        {"two tables", insert("10010"), appserver::InvertedForm("EVoo_valta", "AeroVale"),
         [&] {
             // Table 002 runs from the day before to the day after, inside the period of table
             // 001, so two tables are in force on the flight's day.
             ExecSql(Db(),
                     "INSERT INTO TABPRECOSE VALUES ('0001', '0002', '002', 'Nova', :a, :b, :a2)",
                     {Day(-1), Day(1), Day(-1)});
         }},
        {"issued, altered",
         [&] {
             // Old and new values both start from the row as read, and then one new value is
             // changed. The row is therefore current, and the refusal can only concern the issued
             // delivery.
             PacketRow row{RowStatus::Modified, stored.rows[issued].values,
                           stored.rows[issued].values};
             At(row.values, "QTSESOLICSP") = 50.0;
             return PostArgs(Delta({row}));
         },
         "Alteração não permitida. Este serviço já foi emitido em um Delivery."},
        {"issued, deleted",
         [&] {
             // A deletion carries only the old values, which are what identifies the row.
             return PostArgs(Delta({{RowStatus::Deleted, {}, stored.rows[issued].values}}));
         },
         "Exclusão não permitida. Este serviço já foi emitido em um Delivery."},
        {"a price typed",
         [&] {
             const int r = RowOfItem(stored, 2);
             PacketRow row{RowStatus::Modified, stored.rows[r].values, stored.rows[r].values};
             At(row.values, "VRPRURESESP") = 1.0;
             return PostArgs(Delta({row}));
         },
         "O registro SERVPLANO (NRITEMPLANSP = 2): VRPRURESESP não é alterado por esta tela; "
         "nada foi gravado."},
        {"cancelled flight", [] { return PostArgs(Delta({}), "02"); },
         appserver::HashForm("Man_N_Perm", "")},
        {"locked period",
         [] {
             // The row's key has to follow the flight and day given in the call, so both are
             // replaced here as well.
             std::vector<Variant> v = NewService(1, "10010", 1, 0);
             At(v, "NRVOO") = "0999";
             At(v, "DTHRPLAVOOPV") = Day(-2);
             return PostArgs(Delta({{RowStatus::Inserted, v, {}}}), "01", -2, "0999");
         },
         appserver::LockedPeriodText},
    };
    // Counted once, before the first case, so that a row left behind by an earlier refusal also
    // fails the later ones.
    const int before = Count("SELECT COUNT(*) FROM SERVPLANO");
    for (const Case& c : cases) {
        if (c.before)
            c.before();
        EXPECT_EQ(Refusal("SetServPlano", c.args()), c.refusal) << c.name;
        EXPECT_EQ(Count("SELECT COUNT(*) FROM SERVPLANO"), before) << c.name;
        // The history must stay empty too: a refused post may not leave a record of a change that
        // did not happen.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM HISTPLANO"), 0) << c.name;
    }
    // The counts would miss a row that was altered in place; comparing all the values with the
    // first read does not.
    EXPECT_EQ(Services().rows, stored.rows) << "nothing changed";
}

TEST_P(ServicesTest, ASecondPostOfTheSameReadIsRefusedAndTheFirstKept) {
    // Read once and used for both posts, as when two screens have loaded the same plan.
    const DataPacket read = Services();
    const int r = RowOfItem(read, 2);
    auto change = [&](double requested) {
        PacketRow row{RowStatus::Modified, read.rows[r].values, read.rows[r].values};
        At(row.values, "QTSESOLICSP") = requested;
        return PostArgs(Delta({row}));
    };
    // The first post still finds the old values it was built from and is accepted. It changes the
    // stored row, so the old values of the second post no longer match.
    const DataPacket first = Call("SetServPlano", change(130)).AsArray()[0].AsPacket();
    EXPECT_EQ(Of(first, RowOfItem(first, 2), "QTSESOLICSP").AsDouble(), 130);
    EXPECT_EQ(Refusal("SetServPlano", change(140)),
              "O registro SERVPLANO (NRITEMPLANSP = 2) foi alterado ou excluído por outro usuário "
              "depois de lido: recarregue os dados e refaça a alteração. Nada foi gravado.");
    // Read again from the database: 130, the first change, is kept and 140 has left no trace.
    const DataPacket now = Services();
    EXPECT_EQ(Of(now, RowOfItem(now, 2), "QTSESOLICSP").AsDouble(), 130);
}

TEST_P(ServicesTest, CancellingAndDeletingThroughThePost) {
    const DataPacket read = Services();
    const int r = RowOfItem(read, 2);
    // A cancellation is an ordinary modification that sets the status to "3" together with its
    // time; the row stays in the plan.
    PacketRow cancel{RowStatus::Modified, read.rows[r].values, read.rows[r].values};
    At(cancel.values, "IDSITSERSP") = "3";
    At(cancel.values, "DTHRCANCSESP") = Variant::FromDateTime(now_);
    DataPacket after = Call("SetServPlano", PostArgs(Delta({cancel}))).AsArray()[0].AsPacket();
    EXPECT_EQ(Of(after, RowOfItem(after, 2), "IDSITSERSP").AsString(), "3");
    // The forecast's class Y now has every service cancelled.
    const int deleted = RowOfItem(after, 1);
    // The row to delete is taken from the answer to the cancellation, so its old values are the
    // latest ones stored.
    after = Call("SetServPlano",
                 PostArgs(Delta({{RowStatus::Deleted, {}, after.rows[deleted].values}})))
                .AsArray()[0]
                .AsPacket();
    EXPECT_EQ(RowOfItem(after, 1), -1);
    // Of three services one was deleted. The cancelled one still counts, which leaves two.
    EXPECT_EQ(after.rows.size(), 2u);
}

TEST_P(ServicesTest, DeletingAServiceAnswersThePlanAndRecordsWho) {
    ExecSql(Db(), "UPDATE SERVPLANO SET NRDELIVERY = 77 WHERE NRITEMPLANSP = 3", {});
    // Item 3 holds 10010, so the service is found and the refusal is about its delivery.
    EXPECT_EQ(Refusal("ExcluiServico", {"0001", "0002", "3150", "01", Day(), "10010", 3, "ANA"}),
              "Exclusão não permitida. Este serviço já foi emitido em um Delivery.");
    // The same item with another service code gets the other refusal: service and item must match
    // before the delivery is looked at.
    EXPECT_EQ(Refusal("ExcluiServico", {"0001", "0002", "3150", "01", Day(), "10030", 3, "ANA"}),
              "O serviço 10030 (item 3) não está mais no plano: recarregue os dados. Nada foi "
              "excluído.");
    // The item is passed as 2.0 here and as an integer above; the method accepts both.
    const Variant result =
        Call("ExcluiServico", {"0001", "0002", "3150", "01", Day(), "10030", 2.0, "ANA"});
    const VariantArray& answer = result.AsArray();
    // The answer has three packets, in this order: the plan, its remaining services and the
    // forecast.
    ASSERT_EQ(answer.size(), 3u);
    EXPECT_EQ(answer[0].AsPacket().fields, contract::PlanoVoo.Defs());
    EXPECT_EQ(answer[0].AsPacket().rows.size(), 1u);
    EXPECT_EQ(RowOfItem(answer[1].AsPacket(), 2), -1);
    EXPECT_EQ(answer[1].AsPacket().rows.size(), 2u);
    EXPECT_EQ(answer[2].AsPacket().fields, contract::PrevisaoPax.Defs());
    const DataPacket history =
        appserver::ReadPlanHistory(*db_, {"0001", "0002", "3150", "01", Day()});
    // A single row, so the two refused deletions before it were not recorded.
    ASSERT_EQ(history.rows.size(), 1u);
    EXPECT_EQ(history.rows[0].values[2].AsString(), "ExcluiServico");
    EXPECT_EQ(history.rows[0].values[3].AsString(), "ANA");
    // The operator argument must be the session's.
    const appserver::MethodDef* def = registry_.Find("ExcluiServico");
    // CheckArgs returns an empty text when the arguments are accepted. Here the operator is JOAO
    // in a session of ANA, so it must return a refusal, before the method is ever called.
    EXPECT_NE(appserver::CheckArgs(
                  *def, {"0001", "0002", "3150", "01", Day(), "10010", 1.0, "JOAO"}, "ANA"),
              "");
    // Both flags are checked because the kind of transaction depends on them, as in Call above.
    EXPECT_TRUE(def->writes);
    EXPECT_TRUE(registry_.Find("SetServPlano")->writes);
}

// Runs the whole set once for each backend; one that is unavailable is skipped in SetUp with its
// reason.
INSTANTIATE_TEST_SUITE_P(Backends, ServicesTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
