// The plan-wide writes on the store, on every backend: the deletion of a segment's plan (the
// store empty for that plan, its history kept) and the regeneration of its services (rebuilt
// from the configuration with their quantities and prices, issued ones kept), each refused for
// every reason with the plan exactly as it was.
#include <gtest/gtest.h>

#include <soci/soci.h>

#include <functional>

#include "appserver/error_forms.h"
#include "appserver/methods.h"
#include "appserver/plan_deletion.h"
#include "appserver/plan_lock.h"
#include "appserver/store.h"
#include "contract/planwide.h"
#include "http_client.h"
#include "platform/data/clock.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::ExecSql;

// On top of the fixture, for AVL 3150/01 of D (equipment 0001, prefix PR-AVA): a menu cycle of
// AVL in force, seats of every class on the equipment, three plannable services priced in a
// table in force (20020 billed as one unit), ice bands, and the standard services of the flight
// segment (which win over the equipment's: its one service must never appear):
//   C   20020 fixed quantity 4
//   Y   20010 1:50 with 2 stand-by;  Y 20030 variable proportion (1-100: 6, 101-200: 9)
//   TEC 20010 one per passenger
// and plan item 4, a Y service issued in a delivery.
void LoadRegeneration(const std::string& db) {
    // These rows need no date, so they run as plain text with no parameters. The two bands of
    // 20030 meet at 100 and 101: Y's 120 passengers fall in the second and give 9, while 100 or
    // fewer would give 6.
    for (const char* sql : {
             "INSERT INTO SETOR VALUES ('0005', 'Cozinha quente')",
             "INSERT INTO SERVICO VALUES ('20010', '02010001', 'Refeição quente', 'UN', '1', '1', "
             "'S', 0.5, '0005')",
             "INSERT INTO SERVICO VALUES ('20020', '02020001', 'Kit bebidas', 'KIT', '1', '1', "
             "'S', 2.0, '0005')",
             "INSERT INTO SERVICO VALUES ('20030', '02030001', 'Gelo', 'KG', '1', '1', 'S', 1.0, "
             "'0005')",
             "INSERT INTO CONFIGEQUI VALUES ('0001', '0002', '0001', '0001', 12, 0)",
             "INSERT INTO CONFIGEQUI VALUES ('0001', '0002', '0002', '0001', 150, 5)",
             "INSERT INTO CONFIGEQUI VALUES ('0001', '0002', '0003', '0001', 2, 0)",
             "INSERT INTO PROPSERVICO VALUES ('0001', '0002', '20030', 1, 100, 6)",
             "INSERT INTO PROPSERVICO VALUES ('0001', '0002', '20030', 101, 200, 9)",
         }) {
        ExecSql(db, sql, {});
    }
    // The cycle names no class and has no end date. It starts 30 days before the flight, so it is
    // in force on the day until a test closes it.
    ExecSql(db,
            "INSERT INTO CICLOCIA (CDCIA, CDCICLO, NRSEQCC, CDCLASSE, DTINIVIGCC, DTFIMVIGCC, "
            "IDFREQSEMCC) VALUES ('0002', '0001', 1, NULL, :a, NULL, NULL)",
            {Day(-30)});
    // Each of the three services gets one component made in sector 0005, valid from 30 days before
    // the flight with no end.
    for (const char* service : {"20010", "20020", "20030"}) {
        ExecSql(db,
                "INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, SGUNIDCOMP, "
                "CDSETOR, DTINIVIGCOMP, DTFIMVIGCOMP) VALUES (:s, 1, 'Preparo', 1, 'UN', '0005', "
                ":a, NULL)",
                {service, Day(-30)});
    }
    // The table runs from 30 days before the flight to 300 after it, which puts the day inside it.
    // A second table over the same dates is one of the refused cases further down.
    ExecSql(db,
            "INSERT INTO TABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NMTABPRECO, DTINIVIGTAB, "
            "DTFIMVIGTAB, DTINCTAB) VALUES ('0001', '0002', '001', 'Tabela AVL', :a, :b, :c)",
            {Day(-30), Day(300), Day(-30)});
    // Parameters in order: sequence, service, local price, dollar price, stand-by price, price
    // type. Type 1 bills the quantity requested and type 2 bills a single unit, whatever is
    // produced. Some tests switch a service to type 3, the price chosen by passenger band.
    const char* price = "INSERT INTO ITTABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NRSEQPRECO, "
                        "CDSERVICO, VRPRURESE, VRPRUDOLSE, VRPRUSBYSE, IDTPPRECO) VALUES ('0001', "
                        "'0002', '001', :q, :s, :p, :d, :b, :t)";
    ExecSql(db, price, {"1", "20010", 20.0, 4.0, 10.0, "1"});
    ExecSql(db, price, {"2", "20020", 5.0, 1.0, 0.0, "2"});
    ExecSql(db, price, {"3", "20030", 3.0, 0.6, 0.0, "1"});
    // Parameters in order: level, flight, segment, equipment, class, service, proportion, N of
    // 1:N, quantity, stand-by. Level 1 rows belong to the flight segment and level 3 to the
    // equipment. Proportion 1 is one per passenger, 2 is 1:N, 3 is by band, 4 a loading percentage
    // and 5 a fixed quantity.
    const char* config =
        "INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, CDEQUIP, "
        "CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV, NRPROPAX, VRLOADSE, QTSERV, QTSESTBY) VALUES "
        "('0001', '0002', :l, :n, :t, '', :e, :k, '0001', :s, :p, :x, NULL, :q, :b)";
    ExecSql(db, config, {"1", "3150", "01", "", "0001", "20020", "5", Variant(), 4.0, Variant()});
    ExecSql(db, config, {"1", "3150", "01", "", "0002", "20010", "2", 50.0, Variant(), 2.0});
    ExecSql(db, config,
            {"1", "3150", "01", "", "0002", "20030", "3", Variant(), Variant(), Variant()});
    ExecSql(db, config,
            {"1", "3150", "01", "", "0003", "20010", "1", Variant(), Variant(), Variant()});
    // The equipment's own row would give class 0002 a service 20020. The expected lists have 20020
    // for class 0001 alone, so they fail if the two levels are ever merged.
    ExecSql(db, config, {"3", "", "", "0001", "0002", "20020", "1", Variant(), Variant(), 0.0});
    // Situation 2 marks the item as issued, which is what makes a regeneration keep it. As the
    // highest item number of the plan, 4 also makes new services start at 5.
    ExecSql(db,
            "INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRITEMPLANSP, "
            "CDCLASSE, CDCICLO, CDSERVICO, IDSITSERSP, QTATUAPRODSP, QTSESOLICSP, QTSERFATSP) "
            "VALUES ('0001', '0002', '3150', '01', :d, 4, '0002', '0001', '10030', '2', 120, 120, "
            "120)",
            {Day()});
}

// A delivery note issued for 3150/01 of D.
void AddDeliveryTo(const std::string& db) {
    // The flight day serves both as the key of the plan and as the day of issue. One such row is
    // enough to refuse both the regeneration and the deletion.
    ExecSql(db,
            "INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
            "DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) VALUES ('0001', 7001, '0002', '3150', '01', "
            ":d, :e, 'N', 'ANA')",
            {Day(), Day()});
}

// Runs the registered methods directly on a connection, without a server. Each test gets its own
// database on the backend given as parameter. Writes go through Call, and the query helpers below
// read back what it committed.
class PlanwideTest : public ::testing::TestWithParam<std::string> {
protected:
    // GTEST_SKIP returns from SetUp, so no database is made for a backend that cannot be reached,
    // and the test body does not run.
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        Fresh();
    }
    // A new database with the fixture and the regeneration's data.
    void Fresh() {
        // The old connection must go before its database is replaced, because Fresh also runs in
        // the middle of a test, once for each refused case.
        db_.reset();
        database_ = std::make_unique<TestDatabase>(GetParam());
        LoadFixture(Db());
        LoadRegeneration(Db());
        const appserver::DbTarget target = appserver::ParseDb(Db());
        db_ = std::make_unique<appserver::Connection>(appserver::OpenSession(target),
                                                      *target.dialect);
        registry_ = appserver::BuildRegistry();
        // Six in the morning of the flight day, so the plan is not yet past. Setting it here also
        // undoes a case that moved the time.
        now_ = FixtureDay() + EncodeTime(6, 0);
    }
    const std::string& Db() const { return database_->Location(); }

    // One call in its own transaction, as the server runs it; a refusal rolls it back and comes
    // back as its text in `refusal` (empty when the call was answered).
    Variant Call(const std::string& method, std::vector<Variant> args,
                 std::string* refusal = nullptr) {
        // An unknown name is reported and ends the call here, since the code below reads the
        // definition through this pointer.
        const appserver::MethodDef* def = registry_.Find(method);
        EXPECT_NE(def, nullptr) << method;
        if (!def)
            return {};
        // A method that is not marked as a write must have a name starting with Get. This catches
        // a new writing method registered without its mark, which would otherwise run in a read
        // transaction.
        EXPECT_TRUE(def->writes || method.rfind("Get", 0) == 0) << method;
        // A wrongly built argument list shows up here as a failed check, and is not mistaken for a
        // refusal by the method itself.
        EXPECT_EQ(appserver::CheckArgs(*def, args, "ANA"), "");
        // The transaction is declared outside the try block, so it is still open in the handler.
        // Leaving the function without reaching Commit is what undoes the writes of a refused
        // call.
        appserver::Transaction tx(*db_, def->writes ? appserver::Transaction::Kind::Write
                                                    : appserver::Transaction::Kind::Read);
        // The operator ANA and the session s1 are fixed here. The release of a locked plan is
        // stored for that same session, and the history is expected to name that operator.
        appserver::CallContext call{*db_, "ANA", "0001", now_, args, "s1"};
        // Only a MethodError counts as a refusal. Any other exception passes through and fails the
        // test, so a database error cannot pass for an expected refusal.
        try {
            Variant result = def->fn(call);
            tx.Commit();
            // Cleared after the commit, so an empty text means the call was answered and its
            // writes are stored.
            if (refusal)
                refusal->clear();
            return result;
        } catch (const appserver::MethodError& e) {
            // A caller that passes no place for the text expects an answer, so a refusal becomes a
            // test failure that shows the reason.
            if (!refusal)
                ADD_FAILURE() << method << " refused: " << e.what();
            else
                *refusal = e.what();
            return {};
        }
    }
    // An answered call gives an empty text, which cannot equal the nonempty refusal that the tests
    // compare it with.
    std::string Refusal(const std::string& method, std::vector<Variant> args) {
        std::string refusal = "(answered)";
        Call(method, std::move(args), &refusal);
        return refusal;
    }
    // The five values are the plan's key in the order the methods take them: branch, company,
    // flight, segment, day. Both builders are static because the local Case structs use them as
    // default member values, where there is no test object to call them on.
    static std::vector<Variant> Key(const std::string& segment = "01") {
        return {"0001", "0002", "3150", segment, Day()};
    }
    // The key followed by the class and the operator. By default every class is regenerated; a
    // class code limits the work to that class.
    static std::vector<Variant> Regenerate(const std::string& classes = contract::EveryClass,
                                           const std::string& segment = "01") {
        std::vector<Variant> args = Key(segment);
        args.push_back(classes);
        args.push_back("ANA");
        return args;
    }

    // One text column of the query's rows, joined by spaces.
    std::string Column(const std::string& sql, std::vector<Variant> params = {}) {
        // Runs in a read transaction of its own, after Call has ended its transaction, so it sees
        // what was stored. A null shows as a dash and a query without rows gives an empty text.
        appserver::Transaction tx(*db_, appserver::Transaction::Kind::Read);
        DataPacket p = db_->Query(sql, params, {{"X", FieldKind::Text, 0}});
        std::string out;
        for (const PacketRow& r : p.rows)
            out += (out.empty() ? "" : " ") + (r.values[0].IsNull() ? "-" : r.values[0].AsString());
        return out;
    }
    // The services of 3150/01 as "item:class:service:situation:requested:bill:produce:cycle".
    std::string Services() {
        // Quantities are cut to integers before they become text, so the way a backend prints
        // decimals does not enter the comparison. The cycle may be null, and in standard SQL
        // joining a null makes the whole text null, hence the COALESCE. A line such as
        // 5:0001:20020:1:0:1:4:0001 reads: nothing requested, one billed, four to produce.
        return Column("SELECT CAST(NRITEMPLANSP AS VARCHAR(9)) || ':' || CDCLASSE || ':' || "
                      "CDSERVICO || ':' || IDSITSERSP || ':' || CAST(CAST(QTSESOLICSP AS "
                      "INTEGER) AS VARCHAR(9)) || ':' || CAST(CAST(QTSERFATSP AS INTEGER) AS "
                      "VARCHAR(9)) || ':' || CAST(CAST(QTATUAPRODSP AS INTEGER) AS VARCHAR(9)) "
                      "|| ':' || COALESCE(CDCICLO, '-') FROM SERVPLANO WHERE NRVOO = '3150' AND "
                      "CDTRECHO = '01' ORDER BY NRITEMPLANSP");
    }
    // Every stored value of the plan's rows (flight data, forecast, log, services), as the
    // plan reads and the forecast log answer them.
    std::string PlanRows() {
        // Taken before and after a refused call, the two texts must be equal. The reads go through
        // Call without a refusal text, so a read that is itself refused fails the test.
        std::string out;
        for (const char* read : {"GetPlanoVoo", "GetPrevisaoPax", "GetServPlano"}) {
            out += std::string(read) + ":";
            // The answer is kept in a named variable because the loop walks rows inside it; a
            // temporary would be gone before the first row was read.
            const Variant answer = Call(read, Key());
            for (const PacketRow& r : answer.AsPacket().rows) {
                for (const Variant& v : r.values)
                    out += (v.IsNull() ? std::string("-") : v.AsString()) + "|";
                out += "\n";
            }
        }
        // The log adds its class and sequence numbers, which is enough to show a row added or
        // removed.
        return out + Column("SELECT CDCLASSE || ':' || CAST(NRSEQLP AS VARCHAR(9)) FROM "
                            "LOGPREVPAX WHERE NRVOO = '3150' ORDER BY CDCLASSE, NRSEQLP");
    }
    // Names come in the order the entries were written. An empty text means no entry at all, which
    // is how the refused cases show that the history was rolled back too.
    std::string HistoryMethods(const std::string& segment = "01") {
        return Column("SELECT NMMETODO FROM HISTPLANO WHERE NRVOO = '3150' AND CDTRECHO = :t "
                      "ORDER BY NRSEQHIST",
                      {segment});
    }
    // A table name cannot be a bound parameter, so it is joined into the statement; callers pass
    // fixed names. The filter is the full plan key, so other days and segments are not counted.
    long long Count(const std::string& table, const std::string& segment = "01") {
        appserver::Transaction tx(*db_, appserver::Transaction::Kind::Read);
        return db_
            ->Value("SELECT COUNT(*) FROM " + table +
                        " WHERE CDFILIAL = '0001' AND CDCIA = '0002' AND NRVOO = '3150' AND "
                        "CDTRECHO = :t AND DTHRPLAVOOPV = :d",
                    {segment, Day()}, FieldKind::Integer)
            .AsInteger();
    }
    void AddDelivery() { AddDeliveryTo(Db()); }
    // The lock date is set to the flight day itself, and the plan counts as locked: the lock
    // includes its own date.
    void LockToday() { ExecSql(Db(), "UPDATE PARAMCOMIS SET DTBLOQDEL = :d", {Day()}); }

    // Members are destroyed in reverse order, so keeping the database above the connection closes
    // the connection first. Do not swap the two.
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::Connection> db_;
    appserver::MethodRegistry registry_;
    // The time given to each call. A test moves this value to change the time the methods see.
    TDateTime now_ = 0;
};

// --- Regeneration ---------------------------------------------------------------------------

TEST_P(PlanwideTest, RegenerationRebuildsTheServicesOfEveryClassKeepingTheIssuedOnes) {
    const Variant answer = Call("RegerarVoo", Regenerate());
    // Items 1 to 3 (two cancelled C, a pending Y) go; the issued Y item 4 stays. New, by class:
    // C 20020 four fixed, billed as one unit; Y 20010 120 / 50 = 3 + 2 stand-by; Y 20030 the band
    // 101-200 holding 120: 9; TEC 20010 one for each of its 2 passengers.
    EXPECT_EQ(Services(), "4:0002:10030:2:120:120:120:0001 5:0001:20020:1:0:1:4:0001 "
                          "6:0002:20010:1:3:3:5:0001 7:0002:20030:1:9:9:9:0001 "
                          "8:0003:20010:1:2:2:2:0001");
    // Prices of the table in force, the stamp of the session's operator.
    EXPECT_EQ(Column("SELECT CAST(NRITEMPLANSP AS VARCHAR(9)) || ' ' || CAST(CAST(VRPRURESESP "
                     "* 10 AS INTEGER) AS VARCHAR(9)) || ' ' || IDTPPRECO || ' ' || NRTABPRECO "
                     "|| ' ' || CDUSRRESPSP || ' ' || IDTIPSCBOSP FROM SERVPLANO WHERE "
                     "NRITEMPLANSP > 4 ORDER BY NRITEMPLANSP"),
              "5 50 2 001 ANA 5 6 200 1 001 ANA 2 7 30 1 001 ANA 3 8 200 1 001 ANA 1");
    // TEC had no cycle: it now has the one its services were planned in.
    EXPECT_EQ(Column("SELECT CDCLASSE || ':' || CDCICLO FROM PREVISAOPAX WHERE NRVOO = '3150' "
                     "AND CDTRECHO = '01' ORDER BY CDCLASSE"),
              "0001:0001 0002:0001 0003:0001");
    // The whole rebuild leaves a single entry, however many services it removes and adds.
    EXPECT_EQ(HistoryMethods(), "RegerarVoo");
    // The answer is the services and the forecast as stored.
    ASSERT_EQ(answer.Type(), VarType::Array);
    // These checks stop the test before the indexing below, which needs two elements.
    ASSERT_EQ(answer.AsArray().size(), 2u);
    EXPECT_EQ(answer.AsArray()[0].AsPacket().rows.size(), 5u);
    EXPECT_EQ(answer.AsArray()[1].AsPacket().rows.size(), 3u);
    // The history notes the removed and the added services and the forecast row changed.
    const std::string changes = Column("SELECT TXALTERACAO FROM HISTPLANO");
    for (const char* part : {"\"NRITEMPLANSP\":2", "\"NRITEMPLANSP\":8", "PREVISAOPAX"})
        EXPECT_NE(changes.find(part), std::string::npos) << part << " in " << changes;
}

// Covers the two ways a price is completed: by the band that holds the passengers of the class,
// and by the day's index when one currency is missing.
TEST_P(PlanwideTest, RegenerationPricesByThePassengersBandAndFillsTheOtherCurrency) {
    // 20010 by a proportional price, for Y's 120 and TEC's 2 passengers; 20030 in dollars only;
    // 20020 in both already. The day's index: 5 local units per dollar.
    for (const char* sql : {
             "UPDATE ITTABPRECOSE SET IDTPPRECO = '3' WHERE CDSERVICO = '20010'",
             "UPDATE CONFIGSERV SET IDPROPSERV = '1' WHERE CDSERVICO = '20010'",
             "INSERT INTO PRECOPROP VALUES ('0001', '0002', '001', '20010', 1, 50, 22, NULL)",
             "INSERT INTO PRECOPROP VALUES ('0001', '0002', '001', '20010', 51, 200, 19, 4.5)",
             "UPDATE ITTABPRECOSE SET VRPRURESE = 0 WHERE CDSERVICO = '20030'",
         })
        ExecSql(Db(), sql, {});
    // Sent apart from the statements above because its date is bound as a parameter.
    ExecSql(Db(), "INSERT INTO INDICEFIN VALUES (:d, 5)", {Day()});
    Call("RegerarVoo", Regenerate());
    // Prices are shown times 100. Y's 120 passengers fall in the band 51-200: 19.00 and 4.50, both
    // given. TEC's 2 fall in 1-50: 22.00, and the missing dollar price is 22 / 5 = 4.40. For 20030
    // the local price is 0.60 x 5 = 3.00. 20020 keeps its 5.00 and 1.00.
    EXPECT_EQ(Column("SELECT CDCLASSE || ' ' || CDSERVICO || ' ' || CAST(CAST(QTSESOLICSP AS "
                     "INTEGER) AS VARCHAR(9)) || ' ' || CAST(CAST(VRPRURESESP * 100 AS INTEGER) "
                     "AS VARCHAR(9)) || ' ' || CAST(CAST(VRPRUDOLSESP * 100 AS INTEGER) AS "
                     "VARCHAR(9)) FROM SERVPLANO WHERE NRITEMPLANSP > 4 ORDER BY NRITEMPLANSP"),
              "0001 20020 0 500 100 0002 20010 120 1900 450 0002 20030 9 300 60 "
              "0003 20010 2 2200 440");
}

// A service saved from the page must follow the same price rules as a regenerated one: a
// proportional price needs a service planned one per passenger, and the passengers of the class
// choose the band.
TEST_P(PlanwideTest, TheServicesPagesPostPricesAProportionalItemAsTheRegenerationDoes) {
    for (const char* sql : {
             "UPDATE ITTABPRECOSE SET IDTPPRECO = '3' WHERE CDSERVICO = '20010'",
             "INSERT INTO PRECOPROP VALUES ('0001', '0002', '001', '20010', 1, 50, 22, NULL)",
             "INSERT INTO PRECOPROP VALUES ('0001', '0002', '001', '20010', 51, 200, 19, 4.5)",
         })
        ExecSql(Db(), sql, {});
    // A new Y service 20010 (Y has 120 passengers) as the services page posts it.
    auto post = [&](const char* type) {
        // The row has one slot for each field of the contract. Those not set below, the prices
        // among them, keep the default value, so the stored prices must come from the server.
        std::vector<Variant> v(contract::ServPlano.fields.size());
        // Gives the slot of a field by its name, so the test does not depend on the order of the
        // contract's fields.
        auto at = [&](const char* f) -> Variant& { return v[contract::ServPlano.At(f)]; };
        at("CDFILIAL") = "0001", at("CDCIA") = "0002", at("NRVOO") = "3150";
        // Item 9 is free, as the loaded plan ends at 4.
        at("CDTRECHO") = "01", at("DTHRPLAVOOPV") = Day(), at("NRITEMPLANSP") = 9.0;
        at("CDSERVICO") = "20010", at("CDCLASSE") = "0002", at("CDCICLO") = "0001";
        at("IDSITSERSP") = "1", at("IDTIPSCBOSP") = type, at("QTSESOLICSP") = 120.0;
        DataPacket delta;
        delta.fields = contract::ServPlano.Defs();
        delta.isDelta = true;
        delta.rows.push_back({RowStatus::Inserted, v, {}});
        return std::vector<Variant>{"0001",  "0002", "3150", "01",     Day(), "1",
                                    "20010", Day(),  "0001", "PR-AVA", delta};
    };
    // The proportion posted is 1:N, which a proportional price does not accept. The refusal is
    // rolled back, so the next post can use item 9 again.
    EXPECT_EQ(Refusal("SetServPlano", post("2")), appserver::HashForm("Eser_Prpax", "20010"));
    Call("SetServPlano", post("1"));
    // 120 passengers fall in the band 51-200, giving 19.00 and 4.50. Both currencies are in the
    // band, so no index is needed here. The price type 3 was not posted either.
    EXPECT_EQ(Column("SELECT CAST(CAST(VRPRURESESP * 100 AS INTEGER) AS VARCHAR(9)) || ' ' || "
                     "CAST(CAST(VRPRUDOLSESP * 100 AS INTEGER) AS VARCHAR(9)) || ' ' || IDTPPRECO "
                     "FROM SERVPLANO WHERE NRITEMPLANSP = 9"),
              "1900 450 3");
}

// With class 0002 alone, the pending Y item 2 is replaced and the cancelled C items 1 and 3 stay,
// though a regeneration of every class removes them. The new items start at 5, after the issued
// item 4.
TEST_P(PlanwideTest, RegenerationOfOneClassLeavesTheOthersAlone) {
    Call("RegerarVoo", Regenerate("0002"));
    EXPECT_EQ(Services(), "1:0001:10010:3:10:10:10:0001 3:0001:10010:3:10:10:10:0001 "
                          "4:0002:10030:2:120:120:120:0001 5:0002:20010:1:3:3:5:0001 "
                          "6:0002:20030:1:9:9:9:0001");
}

// The second run removes items 5 to 8, made by the first, and numbers the new ones 9 to 12.
// Numbers just freed are not used again, which is why the two lists differ while their services
// and quantities agree.
TEST_P(PlanwideTest, RegenerationTwiceGivesTheSameServices) {
    Call("RegerarVoo", Regenerate());
    const std::string once = Services();
    Call("RegerarVoo", Regenerate());
    // The same services under new item numbers.
    EXPECT_EQ(Services(), "4:0002:10030:2:120:120:120:0001 9:0001:20020:1:0:1:4:0001 "
                          "10:0002:20010:1:3:3:5:0001 11:0002:20030:1:9:9:9:0001 "
                          "12:0003:20010:1:2:2:2:0001");
    EXPECT_NE(once, Services());
    EXPECT_EQ(HistoryMethods(), "RegerarVoo RegerarVoo");
}

TEST_P(PlanwideTest, RegenerationOfALockedPlanNeedsTheSessionsRelease) {
    LockToday();
    EXPECT_EQ(Refusal("RegerarVoo", Regenerate()),
              std::string("ORA-20002: ") + appserver::LockedPeriodText);
    // The release is tied to the session s1 and to this plan's key, both matching what Call sends.
    // JOAO grants it and ANA uses it.
    ExecSql(Db(),
            "INSERT INTO LIBERAPLANO (CDSESSAO, CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
            "CDOPERLIB, CDOPERADOR, DTHRLIB) VALUES ('s1', '0001', '0002', '3150', '01', :d, "
            "'JOAO', 'ANA', :h)",
            {Day(), Variant::FromDateTime(now_)});
    Call("RegerarVoo", Regenerate());
    // The query reads the whole history without a filter, so a single line also shows that the
    // refused first attempt left no entry. The entry keeps both the operator and the one who
    // released the plan.
    EXPECT_EQ(Column("SELECT NMMETODO || ' ' || CDOPERADOR || ' ' || CDOPERLIB FROM HISTPLANO"),
              "RegerarVoo ANA JOAO");
}

TEST_P(PlanwideTest, RefusedRegenerationLeavesThePlanExactlyAsItWas) {
    // Each case starts from a plan that would be regenerated and spoils it with its statements,
    // run in order. The arguments default to every class of segment 01, so a case gives its own
    // only when the call itself is what is wrong.
    struct Case {
        const char* name;
        std::vector<std::string> setup; // statements run on the fresh plan first
        std::string refusal;            // the whole text, or its start
        std::vector<Variant> args = Regenerate();
    };
    // Refusals in plain words carry this prefix in a regeneration; the coded forms are compared
    // without it.
    const std::string ora = "ORA-20002: ";
    // The band cases turn on Y's 120 passengers: without the quantity band from 101 none holds
    // 120; a price band 1-100 holds TEC's 2 but not 120; the bands 1-200 and 100-300 both hold it.
    // Those two price cases also set the proportion to one per passenger, since the proportional
    // price would otherwise be refused earlier as Eser_Prpax.
    const Case cases[] = {
        {"no flight data",
         {},
         ora + "Não há dados de vôo para o plano 0002 3150/09",
         Regenerate(contract::EveryClass, "09")},
        {"a cancelled flight",
         {"UPDATE PLANOVOO SET IDSITABASPV = '3' WHERE NRVOO = '3150' AND CDTRECHO = '01'"},
         appserver::HashForm("Man_N_Perm", "")},
        {"a delivery issued",
         {"INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
          "DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) SELECT '0001', 7001, '0002', '3150', '01', "
          "DTHRPLAVOOPV, DTHRPLAVOOPV, 'N', 'ANA' FROM PLANOVOO WHERE NRVOO = '3150' AND "
          "CDTRECHO = '01'"},
         appserver::HashForm("Re_Pla_voo", "")},
        {"a class not in the forecast",
         {},
         ora + "A classe 0009 não está na previsão",
         Regenerate("0009")},
        {"no menu cycle on the day",
         {"UPDATE CICLOCIA SET DTFIMVIGCC = DTINIVIGCC"},
         appserver::InvertedForm("Evoo_Ciclo", "AeroVale")},
        {"a class without passenger configuration",
         {"DELETE FROM CONFIGEQUI WHERE CDCLASSE = '0003'"},
         appserver::HashForm("Evoo_AgDel", "3150")},
        {"one per passenger without passengers",
         {"UPDATE PREVISAOPAX SET QTTOTPAXAT = NULL WHERE CDCLASSE = '0003'"},
         appserver::HashForm("Eser_N_inf", "20010")},
        {"a fixed proportion without N",
         {"UPDATE CONFIGSERV SET NRPROPAX = NULL WHERE CDSERVICO = '20010' AND CDCLASSE = "
          "'0002'"},
         appserver::HashForm("Eser_N_Cad", "20010")},
        {"a variable proportion without a band",
         {"DELETE FROM PROPSERVICO WHERE QTPAXDE = 101"},
         appserver::HashForm("Eser_SerPa", "20030")},
        {"a loading without its percentage",
         {"UPDATE CONFIGSERV SET IDPROPSERV = '4' WHERE CDCLASSE = '0003'"},
         appserver::HashForm("Eser_Loadn", "20010")},
        {"a fixed quantity of zero",
         {"UPDATE CONFIGSERV SET QTSERV = 0 WHERE CDSERVICO = '20020'"},
         appserver::HashForm("Eser_V_zer", "20020")},
        {"a service that cannot be planned",
         {"UPDATE SERVICO SET CDSETOR = NULL WHERE CDSERVICO = '20030'"},
         ora + "Geração interrompida. O serviço 20030 não possui setor responsável"},
        {"two price tables in force",
         {"INSERT INTO TABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NMTABPRECO, DTINIVIGTAB, "
          "DTFIMVIGTAB, DTINCTAB) SELECT CDFILIAL, CDCIA, '002', 'Nova', DTINIVIGTAB, "
          "DTFIMVIGTAB, DTINCTAB FROM TABPRECOSE"},
         appserver::InvertedForm("EVoo_valta", "AeroVale")},
        {"a service without price",
         {"DELETE FROM ITTABPRECOSE WHERE CDSERVICO = '20030'"},
         appserver::HashForm("Eser_PreDa", "20030")},
        {"a service with price 0 in both currencies",
         {"UPDATE ITTABPRECOSE SET VRPRURESE = 0, VRPRUDOLSE = 0 WHERE CDSERVICO = '20010'"},
         appserver::HashForm("Eser_PreDa", "20010")},
        {"a national service priced in dollars only, no index on the day",
         {"UPDATE ITTABPRECOSE SET VRPRURESE = 0 WHERE CDSERVICO = '20010'"},
         appserver::HashForm("Eser_IndFi", "20010")},
        {"an international service priced in the local currency only, no index on the day",
         {"UPDATE SERVICO SET IDTIPMANUAL = '2' WHERE CDSERVICO = '20030'",
          "UPDATE ITTABPRECOSE SET VRPRUDOLSE = NULL WHERE CDSERVICO = '20030'"},
         appserver::HashForm("Eser_CAdRe", "20030")},
        {"a proportional price for a service not planned one per passenger",
         {"UPDATE ITTABPRECOSE SET IDTPPRECO = '3' WHERE CDSERVICO = '20010'"},
         appserver::HashForm("Eser_Prpax", "20010")},
        {"a proportional price without a band for the passengers",
         {"UPDATE ITTABPRECOSE SET IDTPPRECO = '3' WHERE CDSERVICO = '20010'",
          "UPDATE CONFIGSERV SET IDPROPSERV = '1' WHERE CDSERVICO = '20010'",
          "INSERT INTO PRECOPROP VALUES ('0001', '0002', '001', '20010', 1, 100, 22, NULL)"},
         appserver::HashForm("Eser_Prepr", "20010")},
        {"a proportional price with two bands for the passengers",
         {"UPDATE ITTABPRECOSE SET IDTPPRECO = '3' WHERE CDSERVICO = '20010'",
          "UPDATE CONFIGSERV SET IDPROPSERV = '1' WHERE CDSERVICO = '20010'",
          "INSERT INTO PRECOPROP VALUES ('0001', '0002', '001', '20010', 1, 200, 22, NULL)",
          "INSERT INTO PRECOPROP VALUES ('0001', '0002', '001', '20010', 100, 300, 19, NULL)"},
         appserver::InvertedForm("Evoo_Inter", "AeroVale")},
        {"a service with two prices",
         {"INSERT INTO ITTABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NRSEQPRECO, CDSERVICO, "
          "VRPRURESE, VRPRUDOLSE, VRPRUSBYSE, IDTPPRECO) VALUES ('0001', '0002', '001', '9', "
          "'20030', 3.2, 0.7, 0, '1')"},
         appserver::HashForm("Eser_Preco", "20030")},
        {"a locked plan without a release",
         {"UPDATE PARAMCOMIS SET DTBLOQDEL = (SELECT DTHRPLAVOOPV FROM PLANOVOO WHERE NRVOO = "
          "'3150' AND CDTRECHO = '01')"},
         ora + appserver::LockedPeriodText},
    };
    // A new database for each case keeps the changes of one from causing, or hiding, the refusal
    // of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        for (const std::string& sql : c.setup)
            ExecSql(Db(), sql, {});
        // Taken after the setup, so the comparison shows what the call changed and not what the
        // case prepared.
        const std::string before = PlanRows();
        const std::string refusal = Refusal("RegerarVoo", c.args);
        // Only the length of the expected text is compared, so a message may go on with further
        // details. An empty expected text would match anything, so a new case must always give
        // one.
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal) << refusal;
        EXPECT_EQ(PlanRows(), before);
        EXPECT_EQ(HistoryMethods(), "");
    }
}

// --- Deletion -------------------------------------------------------------------------------

TEST_P(PlanwideTest, DeletionEmptiesTheStoreOfThePlanAndKeepsItsHistory) {
    // A forecast log row for Y, so that the removal of the log has a row to show, both in the
    // count and in the history.
    ExecSql(Db(),
            "INSERT INTO LOGPREVPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
            "NRSEQLP, QTTOTPAXATLP, QTPAXSBYLP, DTHRINCLP, CDOPERADOR) VALUES ('0001', '0002', "
            "'3150', '01', :d, '0002', 1, 110, 3, :d2, 'ANA')",
            {Day(), Day()});
    // Leaves a history entry and rebuilt services before the deletion, so the test can see the
    // first kept and the second removed.
    Call("RegerarVoo", Regenerate());
    // Segment 02 of the same flight and day is counted beforehand: its key differs in the segment
    // alone, so a deletion that left the segment out would show here.
    const long long otherSegment = Count("SERVPLANO", "02") + Count("PLANOVOO", "02");
    EXPECT_TRUE(Call("DelPlanoVoo", Key()).IsNull());
    for (const char* table : {"PLANOVOO", "PREVISAOPAX", "LOGPREVPAX", "SERVPLANO"})
        EXPECT_EQ(Count(table), 0) << table;
    EXPECT_EQ(Count("SERVPLANO", "02") + Count("PLANOVOO", "02"), otherSegment);
    EXPECT_EQ(HistoryMethods(), "RegerarVoo DelPlanoVoo");
    // The entry notes every row removed, the flight data and the log included.
    const std::string removed =
        Column("SELECT TXALTERACAO FROM HISTPLANO WHERE NMMETODO = 'DelPlanoVoo'");
    // Item 4 is the issued service. A regeneration keeps it, but the deletion removes it with the
    // rest of the plan.
    for (const char* part : {"\"table\":\"PLANOVOO\"", "\"table\":\"LOGPREVPAX\"",
                             "\"table\":\"PREVISAOPAX\"", "\"NRITEMPLANSP\":4"})
        EXPECT_NE(removed.find(part), std::string::npos) << part << " in " << removed;
    // The deleted plan's history is still read by its key.
    EXPECT_EQ(Call("GetHistPlano", Key()).AsPacket().rows.size(), 2u);
    // Deleting it again finds no plan.
    const std::string gone = "Não há dados de vôo para o plano 0002 3150/01";
    // The deletion's message comes without the prefix that the regeneration puts before the same
    // words. Only its start is compared.
    EXPECT_EQ(Refusal("DelPlanoVoo", Key()).substr(0, gone.size()), gone);
}

TEST_P(PlanwideTest, RefusedDeletionLeavesThePlanExactlyAsItWas) {
    struct Case {
        const char* name;
        // A function and not a list of statements, because some cases bind dates and one moves the
        // time of the call.
        std::function<void()> setup;
        std::string refusal; // the whole text, or its start
        std::vector<Variant> key = Key();
    };
    // A single invoice, for class 0003, refuses the deletion of the whole plan. In the case of a
    // day gone the time is 00:05 of the next day, so a plan is past as soon as its date has ended,
    // not 24 hours later.
    const Case cases[] = {
        {"no flight data", [] {}, "Não há dados de vôo para o plano 0002 3150/09", Key("09")},
        {"a delivery issued", [&] { AddDelivery(); }, appserver::DeliveryIssuedKey},
        {"invoices generated",
         [&] {
             ExecSql(Db(),
                     "INSERT INTO NOTAFISCAL (CDFILIAL, NRLANCTONF, CDCIA, NRVOO, CDTRECHO, "
                     "DTHRPLAVOOPV, CDCLASSE, DTHREMISNF, VRTOTNF, CDUSRRESPNF) VALUES ('0001', "
                     "'NF1', '0002', '3150', '01', :d, '0003', :e, 10, 'ANA')",
                     {Day(), Day()});
         },
         appserver::InvoicesIssuedText},
        {"the breakdown generated",
         [&] {
             ExecSql(Db(),
                     "UPDATE PLANOVOO SET IDBREAKGERA = '2' WHERE NRVOO = '3150' AND "
                     "CDTRECHO = '01'",
                     {});
         },
         appserver::BreakdownGeneratedText},
        {"a plan of a day gone", [&] { now_ = FixtureDay() + 1 + EncodeTime(0, 5); },
         appserver::PastPlanText},
        {"a locked plan without a release", [&] { LockToday(); }, appserver::LockedPeriodText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh must come before the setup: it sets the time back to the flight day, and would
        // undo the case that moves it.
        Fresh();
        c.setup();
        const std::string before = PlanRows();
        const std::string refusal = Refusal("DelPlanoVoo", c.key);
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal) << refusal;
        EXPECT_EQ(PlanRows(), before);
        EXPECT_EQ(HistoryMethods(), "");
    }
}

// Situation 3 refuses a regeneration with Man_N_Perm, as the cases above show, but does not stand
// in the way of a deletion.
TEST_P(PlanwideTest, ACancelledFlightsPlanMayBeDeleted) {
    ExecSql(Db(), "UPDATE PLANOVOO SET IDSITABASPV = '3' WHERE NRVOO = '3150' AND CDTRECHO = '01'",
            {});
    Call("DelPlanoVoo", Key());
    EXPECT_EQ(Count("PLANOVOO"), 0);
}

// Creates each test of the class once for every backend listed by Backends, named through
// BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, PlanwideTest, ::testing::ValuesIn(Backends()), BackendName);

// --- Through the server ------------------------------------------------------------------------

class PlanwideCallsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip in the base class returns only from its own SetUp, so it has to be checked here
        // before the database is used.
        if (IsSkipped())
            return;
        // The data and the clock are set before the server starts and the login is made, so the
        // session begins at six on the flight day, when the plan is not yet past.
        LoadRegeneration(Db());
        PlatformClock::Set(FixtureDay() + EncodeTime(6, 0));
        StartServer();
        TestClient login(Port());
        token_ = login.Login("ANA", FixturePassword(), "0001");
        // Without a token no later call could succeed, so the test stops here and shows the
        // server's answer.
        ASSERT_FALSE(token_.empty()) << login.last.body;
    }
    RpcAnswer Rpc(const std::string& method, const std::vector<Variant>& params,
                  const std::string& id) {
        // Each call uses a new client; the token alone ties it to the session opened in SetUp.
        TestClient client(Port());
        return client.Rpc(token_, method, params, id);
    }
    std::string Items() {
        // Reads the database through a session of its own and not through the server, so it shows
        // what was really stored. The session lasts until the end of this statement, and the loop
        // works on the packet it returned.
        DataPacket p = appserver::QueryPacket(
            *appserver::OpenSession(appserver::ParseDb(Db())),
            "SELECT NRITEMPLANSP FROM SERVPLANO WHERE NRVOO = '3150' AND CDTRECHO = '01' "
            "ORDER BY NRITEMPLANSP",
            {}, {{"NRITEMPLANSP", FieldKind::Integer, 0}});
        std::string out;
        for (const PacketRow& r : p.rows)
            out += (out.empty() ? "" : " ") + r.values[0].AsString();
        return out;
    }
    std::string token_;
};

TEST_P(PlanwideCallsTest, BothAreWritesAnsweredOnceByTheirRequestId) {
    const std::vector<Variant> regenerate = {"0001", "0002", "3150", "01", Day(), "TODA", "ANA"};
    // Without a request id the server answers 400 and does not run the write: the items are still
    // the four loaded ones.
    const RpcAnswer without = Rpc("RegerarVoo", regenerate, "");
    EXPECT_EQ(without.status, 400u) << without.error;
    EXPECT_EQ(Items(), "1 2 3 4");

    const RpcAnswer first = Rpc("RegerarVoo", regenerate, "regera-1");
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_EQ(first.result.Type(), VarType::Array);
    EXPECT_EQ(first.result.AsArray()[0].AsPacket().rows.size(), 5u);
    EXPECT_EQ(first.refs.size(), 7u);
    EXPECT_EQ(Items(), "4 5 6 7 8");
    // Sent again, the stored answer: the services are not rebuilt a second time.
    const RpcAnswer again = Rpc("RegerarVoo", regenerate, "regera-1");
    // A second run would have numbered the services 9 to 12, so the equal answer and the unchanged
    // items show that nothing ran again.
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.result, first.result);
    EXPECT_EQ(Items(), "4 5 6 7 8");

    // A different method with a request id of its own, so it is carried out and empties the plan.
    const RpcAnswer deleted = Rpc("DelPlanoVoo", {"0001", "0002", "3150", "01", Day()}, "exclui-1");
    ASSERT_TRUE(deleted.ok) << deleted.error;
    EXPECT_TRUE(deleted.result.IsNull());
    EXPECT_EQ(Items(), "");
}

TEST_P(PlanwideCallsTest, TheCodedRefusalsArriveAsTheServerBuiltThem) {
    // Closes the cycle on its first day, 30 days before the flight, so none is in force.
    ExecSql(Db(), "UPDATE CICLOCIA SET DTFIMVIGCC = DTINIVIGCC", {});
    const RpcAnswer noCycle =
        Rpc("RegerarVoo", {"0001", "0002", "3150", "01", Day(), "TODA", "ANA"}, "regera-2");
    EXPECT_EQ(noCycle.error, appserver::InvertedForm("Evoo_Ciclo", "AeroVale"));
    // Added only after the first call, because a delivery refuses a regeneration as well and the
    // first call should have a single reason to fail.
    AddDeliveryTo(Db());
    const RpcAnswer delivered =
        Rpc("DelPlanoVoo", {"0001", "0002", "3150", "01", Day()}, "exclui-2");
    EXPECT_EQ(delivered.error, appserver::DeliveryIssuedKey);
    // Neither refusal changed the plan: the four items loaded at the start are still there.
    EXPECT_EQ(Items(), "1 2 3 4");
}

INSTANTIATE_TEST_SUITE_P(Backends, PlanwideCallsTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
