// The flight data methods on the store, on every backend: the post's checks (deliveries,
// capacity), the post, the flight's cancellation of each kind, and the equipment change's
// configuration, new services and replacement, with its refusals leaving the plan as it was.
#include <gtest/gtest.h>

#include <soci/soci.h>

#include <functional>
#include <map>

#include "appserver/change_history.h"
#include "appserver/error_forms.h"
#include "appserver/methods.h"
#include "appserver/plan_lock.h"
#include "appserver/store.h"
#include "contract/flight.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::ExecSql;

// On top of the fixture: a second equipment (0002 B738) with prefix PR-AVB, seats per class,
// a menu cycle for AVL, two plannable services with prices, and the standard services of the
// prefix PR-AVB (Y: one per passenger) and of the equipment 0002 (Y: 1:50 with 2 stand-by,
// C: 4 fixed).
void LoadAircraft(const std::string& db) {
    // Rows with literal values come first; those whose validity is relative to the flight's day
    // follow and bind it through Day(). The seat counts differ by level so that the capacity test
    // can tell where a limit came from: class 0001 has 12 seats by the flight but 8 by PR-AVB, and
    // class 0002 has 150 by PR-AVB but 100 by equipment 0002. Changing one of these numbers can
    // make two levels give the same result.
    for (const char* sql : {
             "INSERT INTO EQUIPAMENTO VALUES ('0002', 'B738', 'Boeing 737-800')",
             "INSERT INTO EQUIPCIA VALUES ('0001', '0002', '0001')",
             "INSERT INTO EQUIPCIA VALUES ('0001', '0002', '0002')",
             "INSERT INTO PREFIXOCIA VALUES ('0001', '0002', 'PR-AVA', '0001')",
             "INSERT INTO PREFIXOCIA VALUES ('0001', '0002', 'PR-AVB', '0002')",
             "INSERT INTO CONFIGVOO VALUES ('0001', '0002', '3150', '01', '0001', 12, 0)",
             "INSERT INTO CONFIGPREF VALUES ('0001', '0002', '0002', 'PR-AVB', 150, 5)",
             "INSERT INTO CONFIGPREF VALUES ('0001', '0002', '0001', 'PR-AVB', 8, 0)",
             "INSERT INTO CONFIGEQUI VALUES ('0001', '0002', '0002', '0002', 100, 5)",
             "INSERT INTO CONFIGEQUI VALUES ('0001', '0002', '0003', '0002', 1, 0)",
             "INSERT INTO SETOR VALUES ('0005', 'Cozinha quente')",
             "INSERT INTO SERVICO VALUES ('20010', '02010001', 'Refeição quente', 'UN', '1', '1', "
             "'S', 0.5, '0005')",
             "INSERT INTO SERVICO VALUES ('20020', '02020001', 'Kit bebidas', 'KIT', '1', '1', "
             "'S', 2.0, '0005')",
         }) {
        ExecSql(db, sql, {});
    }
    // One cycle with no class, end date or weekdays, in force since thirty days before the flight.
    // New services and reconfiguration are refused without a cycle for the flight's day, so the
    // tests of that refusal delete this row or move its start to the day after.
    ExecSql(db,
            "INSERT INTO CICLOCIA (CDCIA, CDCICLO, NRSEQCC, CDCLASSE, DTINIVIGCC, DTFIMVIGCC, "
            "IDFREQSEMCC) VALUES ('0002', '0001', 1, NULL, :a, NULL, NULL)",
            {Day(-30)});
    for (const char* service : {"20010", "20020"}) {
        ExecSql(db,
                "INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, SGUNIDCOMP, "
                "CDSETOR, DTINIVIGCOMP, DTFIMVIGCOMP) VALUES (:s, 1, 'Preparo', 1, 'UN', '0005', "
                ":a, NULL)",
                {service, Day(-30)});
    }
    // The table is open-ended and covers the flight's day. Its number, 001, is what the
    // reconfiguration test expects to find on the services it creates.
    ExecSql(db,
            "INSERT INTO TABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NMTABPRECO, DTINIVIGTAB, "
            "DTFIMVIGTAB, DTINCTAB) VALUES ('0001', '0002', '001', 'Tabela AVL', :a, NULL, :b)",
            {Day(-30), Day(-30)});
    // Price type 1: the billed quantity follows the requested one, so the 3 units worked out for
    // 20010 are billed as 3.
    ExecSql(db,
            "INSERT INTO ITTABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NRSEQPRECO, CDSERVICO, "
            "VRPRURESE, VRPRUDOLSE, VRPRUSBYSE, IDTPPRECO) VALUES ('0001', '0002', '001', '1', "
            "'20010', 20, 4, 10, '1')",
            {});
    // Price type 2: the service is billed as one unit whatever its quantity, so four fixed units
    // of 20020 give a bill of 1.
    ExecSql(db,
            "INSERT INTO ITTABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NRSEQPRECO, CDSERVICO, "
            "VRPRURESE, VRPRUDOLSE, VRPRUSBYSE, IDTPPRECO) VALUES ('0001', '0002', '001', '2', "
            "'20020', 5, 1, 0, '2')",
            {});
    // The values bind in the order of the placeholders: level, prefix, equipment, class, service,
    // proportion type, passengers per unit, fixed quantity, stand-by. Flight and segment stay
    // blank because these rows belong to an aircraft, not to one flight.
    const char* config =
        "INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, CDEQUIP, "
        "CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV, NRPROPAX, VRLOADSE, QTSERV, QTSESTBY) VALUES "
        "('0001', '0002', :l, '', '', :p, :e, :k, '0001', :s, :t, :n, NULL, :q, :b)";
    // Level 2 is keyed by the prefix and leaves the equipment blank; level 3 below does the
    // reverse. Type 1 needs neither a ratio nor a fixed quantity, so both are null.
    ExecSql(db, config, {"2", "PR-AVB", "", "0002", "20020", "1", Variant(), Variant(), 0.0});
    // Type 2 divides the passengers by the ratio and rounds up: 120 passengers at 1:50 give 3
    // units, and the 2 stand-by units are added to production alone.
    ExecSql(db, config, {"3", "", "0002", "0002", "20010", "2", 50.0, Variant(), 2.0});
    // Type 5 takes its quantity from the fixed 4 and ignores the passengers.
    ExecSql(db, config, {"3", "", "0002", "0001", "20020", "5", Variant(), 4.0, 0.0});
}

// The parameter names a backend, and SetUp builds a database for each test, so no test sees
// another's rows. Tests prepare data with direct SQL, call the registered methods through Call,
// and read the outcome back through the text helpers below.
class FlightTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the body may rely on db_ being
        // set.
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        LoadFixture(Db());
        LoadAircraft(Db());
        // The session is opened after the fixture is in place. ExecSql takes the database's
        // location instead of this connection, so what it writes is not part of a Call's
        // transaction and a refusal does not undo it.
        db_ = std::make_unique<appserver::Connection>(
            appserver::OpenSession(appserver::ParseDb(Db())), *appserver::ParseDb(Db()).dialect);
        registry_ = appserver::BuildRegistry();
        // Calls get this fixed time, 08:00 on the fixture's day, in place of the clock.
        now_ = FixtureDay() + EncodeTime(8, 0);
    }
    const std::string& Db() const { return database_->Location(); }

    // One call in its own transaction; a refusal rolls it back and comes back as its text in
    // `refusal` (empty when the call was answered).
    Variant Call(const std::string& method, std::vector<Variant> args,
                 std::string* refusal = nullptr) {
        const appserver::MethodDef* def = registry_.Find(method);
        EXPECT_NE(def, nullptr) << method;
        // EXPECT_NE records the failure and goes on, so this return is what keeps a null
        // definition from being used below.
        if (!def)
            return {};
        // Arguments must pass the check here; a mismatch fails the test and is not handed back as
        // a refusal.
        EXPECT_EQ(appserver::CheckArgs(*def, args, "ANA"), "");
        // The transaction kind comes from the method's own declaration. A MethodError leaves the
        // block before Commit, and the transaction is then rolled back when it goes out of scope.
        appserver::Transaction tx(*db_, def->writes ? appserver::Transaction::Kind::Write
                                                    : appserver::Transaction::Kind::Read);
        appserver::CallContext call{*db_, "ANA", branch_, now_, args, "s1"};
        try {
            Variant result = def->fn(call);
            tx.Commit();
            if (refusal)
                refusal->clear();
            // Keeps the argument list as it stands after an answered call. The Mischand test reads
            // the kind back from position 7: five key values, equipment, prefix, kind.
            refs_ = args;
            return result;
        } catch (const appserver::MethodError& e) {
            // A caller that passes no `refusal` expects an answer, so a refusal fails the test
            // with the method's name and text.
            if (!refusal)
                ADD_FAILURE() << method << " refused: " << e.what();
            else
                *refusal = e.what();
            return {};
        }
    }
    std::string Refusal(const std::string& method, std::vector<Variant> args) {
        // Call replaces this text in both outcomes: it is empty after an answer and holds the
        // message after a refusal. It survives when the method is not registered, so an unknown
        // name cannot look like an answered call.
        std::string refusal = "(answered)";
        Call(method, std::move(args), &refusal);
        return refusal;
    }
    std::vector<Variant> Key(const std::string& segment = "01", int day = 0) const {
        // The order is branch, company, flight, segment, day, and the methods take these by
        // position. The branch-scoped methods, GetNrDelivery and GetServAnt, take the same list
        // without the first value.
        return {"0001", "0002", "3150", segment, Day(day)};
    }
    std::vector<Variant> With(std::vector<Variant> args, std::vector<Variant> more) const {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // One text column of the query's rows, joined by spaces.
    std::string Column(const std::string& sql, std::vector<Variant> params = {}) {
        appserver::Transaction tx(*db_, appserver::Transaction::Kind::Read);
        // The column is named X here, so the SQL needs no alias. A null value is shown as "-",
        // which keeps it apart from an empty text.
        DataPacket p = db_->Query(sql, params, {{"X", FieldKind::Text, 0}});
        std::string out;
        for (const PacketRow& r : p.rows)
            out += (out.empty() ? "" : " ") + (r.values[0].IsNull() ? "-" : r.values[0].AsString());
        return out;
    }
    // The services of 3150/01 as "item:class:service:situation:requested:bill:produce:delivery".
    std::string Services() {
        // The quantities are cast to INTEGER before becoming text, so that 3 reads the same on
        // each backend and not as 3.0. Joining with a null gives null in standard SQL, so the
        // delivery, which may be missing, is replaced by "-" first. A row reads like
        // "6:0002:20010:1:3:3:5:7001".
        return Column("SELECT CAST(NRITEMPLANSP AS VARCHAR(9)) || ':' || CDCLASSE || ':' || "
                      "CDSERVICO || ':' || IDSITSERSP || ':' || CAST(CAST(QTSESOLICSP AS "
                      "INTEGER) AS VARCHAR(9)) || ':' || CAST(CAST(QTSERFATSP AS INTEGER) AS "
                      "VARCHAR(9)) || ':' || CAST(CAST(QTATUAPRODSP AS INTEGER) AS VARCHAR(9)) "
                      "|| ':' || COALESCE(CAST(NRDELIVERY AS VARCHAR(9)), '-') FROM SERVPLANO "
                      "WHERE NRVOO = '3150' AND CDTRECHO = '01' ORDER BY NRITEMPLANSP");
    }
    std::string Situation(const std::string& segment = "01") {
        // The day is part of the filter because some tests add a second plan of 3150/01 two days
        // earlier.
        return Column("SELECT IDSITABASPV FROM PLANOVOO WHERE NRVOO = '3150' AND CDTRECHO = :t "
                      "AND DTHRPLAVOOPV = :d",
                      {segment, Day()});
    }
    std::string HistoryMethods() {
        // Ordered by sequence number, one name per entry. An empty result after a refused post
        // shows that the history was not written either.
        return Column("SELECT NMMETODO FROM HISTPLANO WHERE NRVOO = '3150' AND CDTRECHO = '01' "
                      "ORDER BY NRSEQHIST");
    }
    // A delivery of 3150/01 that issued a new plan item 4 of class Y.
    void AddIssuedService(long long delivery, bool productionStarted) {
        // Issuing the delivery is enough to refuse a cancellation of kind 1; the production flag,
        // S or N, decides whether kind 2 is refused as well.
        ExecSql(Db(),
                "INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                "DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) VALUES ('0001', :n, '0002', '3150', '01', "
                ":d, :e, :p, 'ANA')",
                {delivery, Day(), Day(), productionStarted ? "S" : "N"});
        // The fixture's plan holds items 1 to 3, hence number 4. Situation 2 marks the service as
        // issued, and its three quantities of 120 let a test see that nothing recalculated it.
        ExecSql(Db(),
                "INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                "NRITEMPLANSP, CDCLASSE, CDCICLO, CDSERVICO, IDSITSERSP, QTATUAPRODSP, "
                "QTSESOLICSP, QTSERFATSP, NRDELIVERY) VALUES ('0001', '0002', '3150', '01', :d, "
                "4, '0002', '0001', '10030', '2', 120, 120, 120, :n)",
                {Day(), delivery});
    }
    // The flight data of 3150/01 as the screen reads it, changed as given: a delta.
    DataPacket FlightDelta(const std::map<std::string, Variant>& changes,
                           const std::string& segment = "01", int day = 0) {
        // The row is read through the method itself, so the delta has the same fields and values a
        // client would send back.
        DataPacket read = Call("GetPlanoVoo", Key(segment, day)).AsPacket();
        EXPECT_EQ(read.rows.size(), 1u);
        DataPacket delta;
        delta.fields = read.fields;
        delta.isDelta = true;
        // The row carries two copies of what was read: the current values, changed below, and the
        // old ones, left alone. The store compares the old ones with the database, and that is how
        // a stale row is found.
        PacketRow row{RowStatus::Modified, read.rows.at(0).values, read.rows.at(0).values};
        for (const auto& [field, value] : changes)
            row.values.at(static_cast<std::size_t>(read.FieldIndex(field))) = value;
        delta.rows.push_back(row);
        return delta;
    }
    DataPacket Mischand(const std::string& kind, const std::string& equipment,
                        const std::string& prefix) {
        // The equipment comes before the prefix in this method, while GetValidaQtPax takes the
        // prefix first.
        return Call("GetMischand", With(Key(), {equipment, prefix, kind})).AsPacket();
    }

    // Members are destroyed in reverse order, so the connection closes before the database object
    // it points to goes away. Keep this one declared first.
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::Connection> db_;
    appserver::MethodRegistry registry_;
    // The branch of the session. A test changes it to call the same methods from another branch.
    std::string branch_ = "0001";
    TDateTime now_ = 0;
    std::vector<Variant> refs_;
};

TEST_P(FlightTest, TestaDeliveryAnswersARowTwoOnlyForAPlanWithADelivery) {
    // Asked before the delivery exists, so that the row found afterwards can be due to nothing
    // else.
    EXPECT_TRUE(Call("GetTestaDelivery", Key()).AsPacket().rows.empty());
    AddIssuedService(7001, false);
    DataPacket answer = Call("GetTestaDelivery", Key()).AsPacket();
    ASSERT_EQ(answer.rows.size(), 1u);
    EXPECT_EQ(answer.rows[0].values[0].AsString(), "2");
    EXPECT_EQ(answer.fields, contract::TestaDelivery.Defs());
    EXPECT_TRUE(Call("GetTestaDelivery", Key("02")).AsPacket().rows.empty());
}

// With PR-AVB and 0002, Y has 150 seats for 120 passengers and passes, C passes with the flight's
// 12 for 10, and TEC exceeds 1 with 2. The prefix gives C 8 seats, so class 0001 would appear in
// the answer if the prefix went before the flight. Without a prefix, Y falls back to the
// equipment's 100 and is over.
TEST_P(FlightTest, ValidaQtPaxTakesTheSeatsOfTheFlightThenThePrefixThenTheEquipment) {
    // Forecast: Y 120, C 10, TEC 2. Seats: flight C 12; PR-AVB Y 150, C 8; 0002 Y 100, TEC 1.
    struct Case {
        const char* prefix;
        const char* equipment;
        const char* over;
    } cases[] = {
        {"PR-AVB", "0002", "0003"}, // Y by the prefix, C by the flight, TEC by the equipment
        {"", "0002", "0002 0003"},  // Y by the equipment
        {"PR-AVA", "0001", ""},     // nothing configured for the old aircraft but C (12)
        {"PR-AVB", "", ""},         // TEC has no limit without the equipment
    };
    for (const Case& c : cases) {
        // The answer lists the classes whose forecast exceeds their seats; a class for which no
        // level has a limit is left out.
        DataPacket answer = Call("GetValidaQtPax", With(Key(), {c.prefix, c.equipment})).AsPacket();
        std::string over;
        for (const PacketRow& r : answer.rows)
            over += (over.empty() ? "" : " ") + r.values[0].AsString();
        EXPECT_EQ(over, c.over) << c.prefix << " / " << c.equipment;
    }
}

TEST_P(FlightTest, SetPlanoVooStoresTheChangeStampedWithTheSessionsOperator) {
    DataPacket delta = FlightDelta({{"HRPREVDECPV", "0725"},
                                    {"CDEQUIP", "0002"},
                                    {"SGPREFIXO", "PR-AVB"},
                                    {"TXOBSUSRPV", "Troca de aeronave."}});
    Call("SetPlanoVoo", {delta});
    // The delta does not touch CDUSRRESPPV; the ANA at the end comes from the operator of the
    // call.
    EXPECT_EQ(Column("SELECT HRPREVDECPV || ' ' || CDEQUIP || ' ' || SGPREFIXO || ' ' || "
                     "TXOBSUSRPV || ' ' || CDUSRRESPPV FROM PLANOVOO WHERE NRVOO = '3150' AND "
                     "CDTRECHO = '01'"),
              "0725 0002 PR-AVB Troca de aeronave. ANA");
    EXPECT_EQ(HistoryMethods(), "SetPlanoVoo");
}

TEST_P(FlightTest, SetPlanoVooRefusalsWriteNothing) {
    // This second plan has no equipment. The queries below filter on CDEQUIP IS NOT NULL to leave
    // it out, and the update in the stale case uses the same filter.
    ExecSql(Db(),
            "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV) "
            "VALUES ('0001', '0002', '3150', '01', :d, '1')",
            {Day(-2)});
    struct Case {
        const char* name;
        std::function<DataPacket()> delta;
        std::string refusal; // the start of the refusal's text
    };
    // The deltas are functions because each must be read just before it is posted. The stale case
    // changes the flight's remark for good, and a delta read before that would be refused as stale
    // in the later cases, hiding the refusal they look for.
    const Case cases[] = {
        {"a cancelled flight",
         [&] {
             return FlightDelta({{"HRPREVDECPV", "1000"}}, "02");
         },
         "Manuteção não permitida. O vôo está cancelado."},
        {"a locked plan",
         [&] {
             return FlightDelta({{"HRPREVDECPV", "1000"}}, "01", -2);
         },
         appserver::LockedPeriodText},
        {"a stale row",
         [&] {
             // The delta is read first and the row changed afterwards, so its old values no longer
             // match the stored ones.
             DataPacket d = FlightDelta({{"HRPREVDECPV", "1000"}});
             ExecSql(Db(),
                     "UPDATE PLANOVOO SET TXOBSUSRPV = 'outro' WHERE NRVOO = '3150' AND "
                     "CDTRECHO = '01' AND IDSITABASPV = '1' AND CDEQUIP IS NOT NULL",
                     {});
             return d;
         },
         "O registro PLANOVOO"},
        {"the situation changed",
         [&] {
             return FlightDelta({{"IDSITABASPV", "3"}});
         },
         "A situação do vôo muda apenas pelo cancelamento"},
        {"a prefix of another equipment",
         [&] {
             // PR-AVB is registered for equipment 0002, so pairing it with 0001 must fail although
             // both exist.
             return FlightDelta({{"CDEQUIP", "0001"}, {"SGPREFIXO", "PR-AVB"}});
         },
         "O prefixo PR-AVB não é do equipamento"},
        {"an unknown prefix",
         [&] {
             return FlightDelta({{"CDEQUIP", "0002"}, {"SGPREFIXO", "PR-XXX"}});
         },
         "O prefixo PR-XXX não está cadastrado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Column("SELECT HRPREVDECPV || CDEQUIP FROM PLANOVOO WHERE "
                                          "CDEQUIP IS NOT NULL ORDER BY NRVOO, CDTRECHO");
        const std::string refusal = Refusal("SetPlanoVoo", {c.delta()});
        // Only the beginning is compared, because some texts go on with details such as the key of
        // the row.
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal) << refusal;
        EXPECT_EQ(Column("SELECT HRPREVDECPV || CDEQUIP FROM PLANOVOO WHERE CDEQUIP IS NOT NULL "
                         "ORDER BY NRVOO, CDTRECHO"),
                  before);
        EXPECT_EQ(HistoryMethods(), "");
    }
}

// Kind 1 leads to situation 3 and also cancels the pending service; kind 2, the one with a charge,
// leads to 4 and leaves the services alone. A flight in 4 can still move to 3, but not the other
// way round. Items 1 and 3 are cancelled from the start, so item 2 is the one that shows the
// difference.
TEST_P(FlightTest, CancellationOfEachKindFromEachSituation) {
    struct Case {
        const char* from;
        const char* kind;
        const char* refusal; // empty: cancelled
        const char* to;
        const char* services; // situations of items 1, 2, 3 after it
    } cases[] = {
        {"1", "1", "", "3", "3 3 3"},
        {"1", "2", "", "4", "3 1 3"},
        {"2", "1", "Um vôo atendido só pode ser cancelado com cobrança", "2", "3 1 3"},
        {"2", "2", "", "4", "3 1 3"},
        {"3", "1", "#Voo_Ja_Can", "3", "3 1 3"},
        {"3", "2", "#Voo_Ja_Can", "3", "3 1 3"},
        {"4", "1", "", "3", "3 3 3"},
        {"4", "2", "#Voo_Ja_Can", "4", "3 1 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("from ") + c.from + ", kind " + c.kind);
        // The eight cases share one database, so each starts by restoring the situation, clearing
        // the cancellation time and making item 2 pending again. The cleared time also proves that
        // a time found later was set by this call.
        ExecSql(Db(),
                "UPDATE PLANOVOO SET IDSITABASPV = :s, DTHRCANCPV = NULL WHERE NRVOO = '3150' AND "
                "CDTRECHO = '01'",
                {c.from});
        ExecSql(Db(), "UPDATE SERVPLANO SET IDSITSERSP = '1' WHERE NRITEMPLANSP = 2", {});
        std::string refusal;
        Variant answer = Call("CancelaPlanoVoo", With(Key(), {c.kind}), &refusal);
        EXPECT_EQ(refusal.substr(0, std::string(c.refusal).size()), c.refusal);
        EXPECT_EQ(Situation(), c.to);
        EXPECT_EQ(Column("SELECT IDSITSERSP FROM SERVPLANO WHERE NRVOO = '3150' AND CDTRECHO = "
                         "'01' ORDER BY NRITEMPLANSP"),
                  c.services);
        // An answered cancellation returns the flight as it now stands and its services, in that
        // order.
        if (refusal.empty()) {
            const auto& packets = answer.AsArray();
            ASSERT_EQ(packets.size(), 2u);
            const DataPacket& flight = packets[0].AsPacket();
            EXPECT_EQ(flight.rows.at(0).values[contract::PlanoVoo.At("IDSITABASPV")].AsString(),
                      c.to);
            EXPECT_FALSE(flight.rows.at(0).values[contract::PlanoVoo.At("DTHRCANCPV")].IsNull());
            EXPECT_EQ(packets[1].AsPacket().rows.size(), 3u);
        }
    }
}

TEST_P(FlightTest, CancellationIsRefusedWithTheBareKeyOfItsKindWhenDeliveriesWereIssued) {
    AddIssuedService(7001, false);
    // One delivery without production: kind 1 is refused, kind 2 goes through. Once production has
    // started, kind 2 is refused too, with a key of its own.
    EXPECT_EQ(Refusal("CancelaPlanoVoo", With(Key(), {"1"})), "erro_delivery");
    EXPECT_EQ(Situation(), "1");
    EXPECT_EQ(Refusal("CancelaPlanoVoo", With(Key(), {"2"})), "");
    EXPECT_EQ(Situation(), "4");
    // Back to situation 1, since otherwise the next call would be refused because the flight is
    // already cancelled.
    ExecSql(Db(), "UPDATE PLANOVOO SET IDSITABASPV = '1' WHERE NRVOO = '3150'", {});
    ExecSql(Db(), "UPDATE DELIVERY SET IDPRODINIDL = 'S'", {});
    EXPECT_EQ(Refusal("CancelaPlanoVoo", With(Key(), {"2"})), "erro_exclvoo");
    EXPECT_EQ(Situation(), "1");
    EXPECT_EQ(HistoryMethods(), "CancelaPlanoVoo");
}

// PADPREFIXO reads the level 2 rows and PADEQUIP those of level 3. The answer is in class order,
// and later tests rely on it: with PADEQUIP and 0002, row 0 is C with 20020 and row 1 is Y with
// 20010.
TEST_P(FlightTest, MischandListsTheConfigurationOfTheKindSentOrNothing) {
    struct Case {
        const char* kind;
        const char* equipment;
        const char* prefix;
        const char* rows; // class:service:type
    } cases[] = {
        {"PADPREFIXO", "0002", "PR-AVB", "0002:20020:1"},
        {"PADEQUIP", "0002", "PR-AVB", "0001:20020:5 0002:20010:2"},
        {"PADPREFIXO", "0001", "PR-AVA", ""},
        {"PADEQUIP", "0001", "PR-AVA", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.equipment + " " + c.prefix);
        DataPacket answer = Mischand(c.kind, c.equipment, c.prefix);
        EXPECT_EQ(answer.fields, contract::Mischand.Defs());
        std::string rows;
        for (const PacketRow& r : answer.rows) {
            rows += (rows.empty() ? "" : " ") +
                    r.values[contract::Mischand.At("CDCLASSE")].AsString() + ":" +
                    r.values[contract::Mischand.At("CDSERVICO")].AsString() + ":" +
                    r.values[contract::Mischand.At("IDPROPSE")].AsString();
            // Each row repeats the flight's departure time. The reconfiguration sends it back, and
            // a different time in the plan makes the request stale.
            EXPECT_EQ(r.values[contract::Mischand.At("HRPREVDECPV")].AsString(), "0710");
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(refs_.at(7).AsString(), c.kind);
    }
}

TEST_P(FlightTest, NovoServFollowsTheConfigurationWithTheClassesPassengers) {
    DataPacket config = Mischand("PADEQUIP", "0002", "");
    DataPacket answer = Call("GetNovoServ", With(Key(), {config})).AsPacket();
    EXPECT_EQ(answer.fields, contract::NovoServ.Defs());
    ASSERT_EQ(answer.rows.size(), 2u);
    EXPECT_EQ(answer.rows[1].values[contract::NovoServ.At("CDSERVICO")].AsString(), "20010");
    // 123 is the forecast of Y with its stand-by passengers: 120 + 3.
    EXPECT_EQ(answer.rows[1].values[contract::NovoServ.At("QTTOTPAX_STPAXSBY")].AsDouble(), 123);
    EXPECT_EQ(answer.rows[1].values[contract::NovoServ.At("DSSERVICO")].AsString(),
              "Refeição quente");
    EXPECT_EQ(answer.rows[0].values[contract::NovoServ.At("QTSERVFIX")].AsDouble(), 4);

    // With no cycle left, the same request is refused with a text that names the company.
    ExecSql(Db(), "DELETE FROM CICLOCIA", {});
    const std::string refusal = Refusal("GetNovoServ", With(Key(), {config}));
    EXPECT_EQ(refusal, appserver::InvertedForm("Evoo_Ciclo", "AeroVale"));
}

TEST_P(FlightTest, DeliveriesAndServicesOfThePlanAreThoseOfTheSessionsBranch) {
    AddIssuedService(7001, false);
    // No branch in this key: it comes from the session, so the same key finds nothing once branch_
    // changes.
    const std::vector<Variant> key = {"0002", "3150", "01", Day()};
    DataPacket numbers = Call("GetNrDelivery", key).AsPacket();
    ASSERT_EQ(numbers.rows.size(), 1u);
    EXPECT_EQ(numbers.rows[0].values[0].AsDouble(), 7001);
    DataPacket services = Call("GetServAnt", key).AsPacket();
    EXPECT_EQ(services.fields, contract::ServAnt.Defs());
    EXPECT_EQ(services.rows.size(), 4u);
    branch_ = "0002";
    EXPECT_TRUE(Call("GetNrDelivery", key).AsPacket().rows.empty());
    EXPECT_TRUE(Call("GetServAnt", key).AsPacket().rows.empty());
}

TEST_P(FlightTest, ReconfigurationReplacesTheServicesNotIssuedKeepingTheIssuedOnes) {
    AddIssuedService(7001, false);
    DataPacket config = Mischand("PADEQUIP", "0002", "");
    // Attaches the new Y service to the issued delivery; row 0 keeps none, which Services shows as
    // "-".
    config.rows.at(1).values[contract::Mischand.At("NRDELIVERY")] = 7001.0;
    // Items 1 to 3 are removed and issued item 4 stays. New items are numbered after it, 5 and 6,
    // in the order of the configuration rows.
    Call("CancelaHandMisc", With(Key(), {"ANA", config}));
    // Y 20010 1:50 of 120 passengers: 3, bill 3, produce 3 + 2 stand-by; C 20020 four fixed,
    // billed as one unit.
    EXPECT_EQ(Services(), "4:0002:10030:2:120:120:120:7001 5:0001:20020:1:0:1:4:- "
                          "6:0002:20010:1:3:3:5:7001");
    EXPECT_EQ(HistoryMethods(), "CancelaHandMisc");
    EXPECT_EQ(Column("SELECT CDUSRRESPSP || ' ' || NRTABPRECO FROM SERVPLANO WHERE "
                     "NRITEMPLANSP = 6"),
              "ANA 001");
}

TEST_P(FlightTest, RefusedReconfigurationLeavesThePlanAsItWas) {
    AddIssuedService(7001, false);
    ExecSql(Db(),
            "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV) "
            "VALUES ('0001', '0002', '3150', '01', :d, '1')",
            {Day(-2)});
    struct Case {
        const char* name;
        std::function<std::vector<Variant>()> args;
        std::string refusal;
    };
    auto config = [&] { return Mischand("PADEQUIP", "0002", ""); };
    const Case cases[] = {
        {"a delivery not of the flight",
         [&] {
             DataPacket c = config();
             c.rows.at(0).values[contract::Mischand.At("NRDELIVERY")] = 9999.0;
             return With(Key(), {"ANA", c});
         },
         "A delivery 9999 não foi emitida para este vôo"},
        {"a quantity refusal on the last row",
         [&] {
             DataPacket c = config();
             // Type 2 with a ratio of zero has no quantity. It sits on the last row so that the
             // refusal comes after a valid row, and the unchanged plan shows that nothing of that
             // row was kept.
             c.rows.at(1).values[contract::Mischand.At("NRPROPAX")] = 0.0;
             return With(Key(), {"ANA", c});
         },
         appserver::HashForm("Eser_N_Cad", "20010")},
        {"a stale flight row",
         [&] {
             DataPacket c = config();
             // The configuration was read with 0710, so moving the departure to 0715 makes it out
             // of date.
             ExecSql(Db(),
                     "UPDATE PLANOVOO SET HRPREVDECPV = '0715' WHERE NRVOO = '3150' AND "
                     "CDTRECHO = '01' AND CDEQUIP IS NOT NULL",
                     {});
             return With(Key(), {"ANA", c});
         },
         "O registro PLANOVOO"},
        {"no menu cycle",
         [&] {
             DataPacket c = config();
             // The cycle now starts the day after the flight and is not in force on its day.
             ExecSql(Db(), "UPDATE CICLOCIA SET DTINIVIGCC = :d", {Day(1)});
             return With(Key(), {"ANA", c});
         },
         appserver::InvertedForm("Evoo_Ciclo", "AeroVale")},
        {"a cancelled flight",
         [&] {
             DataPacket c = config();
             ExecSql(Db(),
                     "UPDATE PLANOVOO SET IDSITABASPV = '3' WHERE NRVOO = '3150' AND "
                     "CDTRECHO = '01'",
                     {});
             return With(Key(), {"ANA", c});
         },
         appserver::HashForm("Man_N_Perm", "")},
        {"a locked plan",
         [&] {
             DataPacket c = config();
             return With(Key("01", -2), {"ANA", c});
         },
         appserver::LockedPeriodText},
    };
    // Read once, before the loop: no case may change the services, so they must match this text
    // after each of them.
    const std::string before = Services();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change the flight and the cycle with direct SQL, which the rollback of a
        // refused call does not undo. These three updates restore the situation, the 0710
        // departure and the cycle's start, so that each case meets just its own obstacle.
        ExecSql(Db(),
                "UPDATE PLANOVOO SET IDSITABASPV = '1' WHERE NRVOO = '3150' AND "
                "CDTRECHO = '01'",
                {});
        ExecSql(Db(),
                "UPDATE PLANOVOO SET HRPREVDECPV = '0710' WHERE NRVOO = '3150' AND "
                "CDTRECHO = '01' AND CDEQUIP IS NOT NULL",
                {});
        ExecSql(Db(), "UPDATE CICLOCIA SET DTINIVIGCC = :d", {Day(-30)});
        const std::string refusal = Refusal("CancelaHandMisc", c.args());
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal) << refusal;
        EXPECT_EQ(Services(), before);
        EXPECT_EQ(HistoryMethods(), "");
    }
}

// Runs the whole suite once per backend, with the backend in the test's name; one that is
// unavailable is skipped in SetUp.
INSTANTIATE_TEST_SUITE_P(Backends, FlightTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
