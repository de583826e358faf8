// The forecast methods on the store, on every backend: posting the forecast (its refusals, the
// stale rows, the empty fields, the log, the services that follow the passengers), the class
// check and search, the menu cycle, and the class cancellation and deletion.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <functional>

#include "appserver/change_history.h"
#include "appserver/methods.h"
#include "appserver/server.h"
#include "appserver/store.h"
#include "contract/forecast.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// Each test gets a database of its own on the backend named by the parameter. The usual path is to
// read the forecast, build a delta from it with Modify, Delete or Insert, post it, and compare the
// text from Shown or Quantities.
class ForecastTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A skip here keeps the test body from running, so db_ is set in the tests that do run.
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        LoadFixture(Db());
        db_ = std::make_unique<appserver::Connection>(
            appserver::OpenSession(appserver::ParseDb(Db())), *appserver::ParseDb(Db()).dialect);
        registry_ = appserver::BuildRegistry();
        // The time handed to the calls. Tests move it forward when log entries must be told apart.
        now_ = FixtureDay() + EncodeTime(8, 0);
    }
    const std::string& Db() const { return database_->Location(); }

    // One call in its own transaction, as the server runs it; a refusal comes back as "!text".
    Variant Call(const std::string& method, std::vector<Variant> args,
                 const std::string& who = "ANA") {
        const appserver::MethodDef* def = registry_.Find(method);
        EXPECT_NE(def, nullptr) << method;
        // A failed argument check comes back as a refusal too, in the same form as one raised by
        // the method. The case of another operator depends on this.
        if (std::string why = appserver::CheckArgs(*def, args, who); !why.empty())
            return Variant("!" + why);
        appserver::Transaction tx(*db_, def->writes ? appserver::Transaction::Kind::Write
                                                    : appserver::Transaction::Kind::Read);
        appserver::CallContext call{*db_, who, branch_, now_, args, "s1"};
        try {
            Variant result = def->fn(call);
            tx.Commit();
            return result;
        } catch (const appserver::MethodError& e) {
            // The transaction was not committed, so what the method wrote before refusing is
            // rolled back. The "!" is needed because some methods answer with a text, which would
            // otherwise look like a refusal.
            return Variant(std::string("!") + e.what());
        }
    }
    static std::string Refusal(const Variant& v) {
        // Empty for an answer, otherwise the text without its mark, so comparing with "" is how
        // the tests check for success.
        return v.Type() == VarType::Text && v.AsString().rfind("!", 0) == 0 ? v.AsString().substr(1)
                                                                            : "";
    }

    DataPacket Forecast(const std::string& segment = "01") {
        return Call("GetPrevisaoPax", {"0001", "0002", "3150", segment, Day()}).AsPacket();
    }
    static int Field(const DataPacket& p, const char* name) { return p.FieldIndex(name); }
    // The forecast as "CLASS=pax+sby" in class order.
    std::string Shown(const std::string& segment = "01") {
        const DataPacket p = Forecast(segment);
        std::string text;
        for (const PacketRow& r : p.rows) {
            auto num = [&](const char* f) {
                const Variant& v = r.values[Field(p, f)];
                // Null is spelled out because it differs from zero here: in the fixture C has 0
                // stand-by passengers and TEC has null, shown as "C=10+0;Y=120+3;TEC=2+null;".
                return v.IsNull() ? std::string("null") : std::to_string(v.AsInteger());
            };
            text += r.values[Field(p, "SGCLASSE")].AsString() + "=" + num("QTTOTPAXAT") + "+" +
                    num("QTPAXSBY") + ";";
        }
        return text;
    }
    // A delta changing the read row of class `cls` as `change` says.
    static DataPacket Modify(const DataPacket& read, const std::string& cls,
                             const std::function<void(std::vector<Variant>&)>& change) {
        DataPacket delta;
        delta.fields = read.fields;
        delta.isDelta = true;
        for (const PacketRow& r : read.rows) {
            if (r.values[Field(read, "CDCLASSE")].AsString() != cls)
                continue;
            // Both copies start as the row was read, and `change` gets the new values alone. The
            // old ones must stay untouched, since the store finds a stale row by comparing them.
            PacketRow row{RowStatus::Modified, r.values, r.values};
            change(row.values);
            delta.rows.push_back(row);
        }
        return delta;
    }
    static DataPacket Delete(const DataPacket& read, const std::string& cls) {
        // A deleted row carries its old values and no new ones. If the class is not in `read`, the
        // delta has no row and at(0) throws.
        DataPacket delta = Modify(read, cls, [](std::vector<Variant>&) {});
        delta.rows.at(0).status = RowStatus::Deleted;
        delta.rows.at(0).values.clear();
        return delta;
    }
    // A delta inserting class `cls` with `pax` passengers into a segment's plan.
    static DataPacket Insert(const DataPacket& read, const std::string& cls, Variant pax,
                             Variant sby = Variant(), const std::string& segment = "01",
                             Variant day = Day()) {
        DataPacket delta;
        delta.fields = read.fields;
        delta.isDelta = true;
        // Takes just the field list from `read`. Fields not set below stay null, and the row has
        // no old values because there was nothing to read.
        std::vector<Variant> v(read.fields.size());
        v[Field(read, "CDFILIAL")] = "0001";
        v[Field(read, "CDCIA")] = "0002";
        v[Field(read, "NRVOO")] = "3150";
        v[Field(read, "CDTRECHO")] = segment;
        v[Field(read, "DTHRPLAVOOPV")] = day;
        v[Field(read, "CDCLASSE")] = cls;
        v[Field(read, "QTTOTPAXAT")] = pax;
        v[Field(read, "QTPAXSBY")] = sby;
        delta.rows.push_back({RowStatus::Inserted, v, {}});
        return delta;
    }
    Variant Post(const DataPacket& delta, const std::string& empty = "",
                 const std::string& who = "ANA") {
        // The operator goes both into the arguments and into the session, since the two must agree
        // for the post to be accepted.
        return Call("SetPrevisaoPax", {delta, empty, who}, who);
    }
    Variant Number(const std::string& sql, std::vector<Variant> params = {}) {
        appserver::Transaction tx(*db_, appserver::Transaction::Kind::Read);
        return db_->Value(sql, params, FieldKind::Number);
    }
    // A service's requested, billed and produced quantities as "r/b/p".
    std::string Quantities(int item) {
        // A null quantity is shown as "null" to keep it apart from the 0 that AddService stores.
        auto q = [&](const char* column) {
            Variant v = Number(std::string("SELECT ") + column +
                                   " FROM SERVPLANO WHERE NRVOO = '3150' AND CDTRECHO = '01' "
                                   "AND NRITEMPLANSP = :i",
                               {item});
            return v.IsNull() ? std::string("null") : std::to_string(v.AsInteger());
        };
        return q("QTSESOLICSP") + "/" + q("QTSERFATSP") + "/" + q("QTATUAPRODSP");
    }
    int HistoryEntries(const std::string& segment = "01") {
        // Counts the entries of one segment on the fixture's day; each accepted change adds one.
        appserver::Transaction tx(*db_, appserver::Transaction::Kind::Read);
        return static_cast<int>(
            appserver::ReadPlanHistory(*db_, {"0001", "0002", "3150", segment, Day()}).rows.size());
    }
    void Exec(const std::string& sql, const std::vector<Variant>& params = {}) {
        appserver::ExecSql(Db(), sql, params);
    }
    // A service of 3150/01 on D for class `cls`.
    void AddService(int item, const char* cls, const char* type, double requested, double n,
                    double load, double fixed, double standby, const char* price = "1",
                    const char* situation = "1", Variant delivery = Variant()) {
        // The values bind in the order of the placeholders, which is not that of the parameters:
        // situation goes before type. Billed and produced start at 0, so a service that is not
        // recalculated still shows "/0/0". QTCORTSERVSP is fixed at 1 and adds one unit to what is
        // produced.
        Exec("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
             "NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, IDTIPSCBOSP, QTSESOLICSP, "
             "NRPROPAXSP, VRLOADSESP, QTSERVFIXSP, QTSESBYPRSP, QTCORTSERVSP, QTSERFATSP, "
             "QTATUAPRODSP, IDTPPRECO, NRDELIVERY) VALUES ('0001', '0002', '3150', '01', :d, :i, "
             ":k, '10030', :s, :t, :r, :n, :l, :f, :b, 1, 0, 0, :p, :x)",
             {Day(), item, cls, situation, type, requested, n, load, fixed, standby, price,
              delivery});
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::Connection> db_;
    appserver::MethodRegistry registry_;
    std::string branch_ = "0001";
    TDateTime now_ = 0;
};

TEST_P(ForecastTest, APostIsStoredWithItsLogAndHistory) {
    const DataPacket read = Forecast();
    EXPECT_EQ(Refusal(Post(Modify(read, "0002",
                                  [&](std::vector<Variant>& v) {
                                      v[Field(read, "QTTOTPAXAT")] = 130.0;
                                      v[Field(read, "QTPAXSBY")] = 4.0;
                                  }))),
              "");
    EXPECT_EQ(Shown(), "C=10+0;Y=130+4;TEC=2+null;");
    // The row also keeps the count from before the change, 120, next to the new 130.
    EXPECT_EQ(Number("SELECT QTTOTPAXAN FROM PREVISAOPAX WHERE NRVOO = '3150' AND CDTRECHO = "
                     "'01' AND CDCLASSE = '0002'")
                  .AsInteger(),
              120);
    // Inserting a class logs its first value; the log comes back newest first.
    Exec("INSERT INTO CLASSECIA VALUES ('0002', '0004', 'F', 'Primeira', '1')");
    // An hour passes between posts, at 08:00, 09:00 and 10:00, so the log has a definite order.
    now_ += 1.0 / 24;
    EXPECT_EQ(Refusal(Post(Insert(read, "0004", 5.0, 1.0))), "");
    EXPECT_EQ(
        Call("GetLogPrevPax", {"0001", "0002", "3150", "01", "0004", Day()}).AsPacket().rows.size(),
        1u);
    now_ += 1.0 / 24;
    // Read again, because the first post changed the row of Y and the old values in `read` would
    // be refused as stale. `read` still serves to find the column, as the fields are the same.
    EXPECT_EQ(
        Refusal(Post(Modify(Forecast(), "0002",
                            [&](std::vector<Variant>& v) { v[Field(read, "QTTOTPAXAT")] = 125.0; }),
                     "", "JOAO")),
        "");
    const DataPacket log =
        Call("GetLogPrevPax", {"0001", "0002", "3150", "01", "0002", Day()}).AsPacket();
    ASSERT_EQ(log.fields.size(), contract::LogPrevPax.fields.size());
    ASSERT_EQ(log.rows.size(), 2u);
    // Columns by position: passengers, stand-by, time, and operator as code and name. JOAO's post
    // at 10:00 comes before ANA's because the newest is first, and the post of class 0004 is not
    // in this class's log.
    EXPECT_EQ(log.rows[0].values[0].AsInteger(), 125);
    EXPECT_EQ(log.rows[0].values[3].AsString(), "JOAO - João Pereira");
    EXPECT_NEAR(log.rows[0].values[2].AsDateTime(), FixtureDay() + EncodeTime(10, 0), 1e-6);
    EXPECT_EQ(log.rows[1].values[0].AsInteger(), 130);
    EXPECT_EQ(log.rows[1].values[1].AsInteger(), 4);
    EXPECT_EQ(log.rows[1].values[3].AsString(), "ANA - Ana Lima");
    EXPECT_EQ(HistoryEntries(), 3);
    // The forecast row now carries the operator of the last accepted post, not that of the first.
    EXPECT_EQ(Number("SELECT COUNT(*) FROM PREVISAOPAX WHERE CDUSRRESPPP = 'JOAO' AND "
                     "CDCLASSE = '0002' AND NRVOO = '3150' AND CDTRECHO = '01'")
                  .AsInteger(),
              1);
}

TEST_P(ForecastTest, AStaleRowIsRefusedNamingTheClassAndNothingIsWritten) {
    // Two reads of the same state, as two operators would have them. The first post changes the
    // row, so the old values in `second`, with 120 passengers, no longer match the stored 130.
    const DataPacket first = Forecast();
    const DataPacket second = Forecast();
    auto pax = [&](double n) {
        return [&first, n](std::vector<Variant>& v) { v[first.FieldIndex("QTTOTPAXAT")] = n; };
    };
    EXPECT_EQ(Refusal(Post(Modify(first, "0002", pax(130)))), "");
    const std::string refused = Refusal(Post(Modify(second, "0002", pax(140)), "", "JOAO"));
    EXPECT_NE(refused.find("CDCLASSE = 0002"), std::string::npos) << refused;
    EXPECT_NE(refused.find("outro usuário"), std::string::npos) << refused;
    // A delete of a stale row is refused the same way.
    EXPECT_NE(Refusal(Post(Delete(second, "0002"))).find("outro usuário"), std::string::npos);
    // The first post stands and the two refused ones left no trace in the forecast, the history or
    // the log.
    EXPECT_EQ(Shown(), "C=10+0;Y=130+3;TEC=2+null;");
    EXPECT_EQ(HistoryEntries(), 1);
    EXPECT_EQ(
        Call("GetLogPrevPax", {"0001", "0002", "3150", "01", "0002", Day()}).AsPacket().rows.size(),
        1u);
}

TEST_P(ForecastTest, PostsAreRefusedWithAReadableTextOrTheCodedForm) {
    const DataPacket read = Forecast();
    auto paxOf = [&](double n) {
        return [&read, n](std::vector<Variant>& v) { v[read.FieldIndex("QTTOTPAXAT")] = n; };
    };
    Exec("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV) "
         "VALUES ('0001', '0002', '3150', '01', :d, '1')",
         {Day(-2)});
    struct Case {
        const char* what;
        DataPacket delta;
        std::string who;
        const char* refusal; // part of the refusal's text
    };
    // One read serves every case: each of them is refused, so the stored rows stay as they were
    // read.
    const Case cases[] = {
        {"class already there", Insert(read, "0002", 5.0), "ANA", "já está na previsão"},
        {"unknown class", Insert(read, "0099", 5.0), "ANA", "não está cadastrada"},
        {"zero passengers", Modify(read, "0002", paxOf(0)), "ANA", "maior que zero"},
        {"cancelled flight", Insert(read, "0001", 5.0, Variant(), "02"), "ANA", "#Man_N_Perm"},
        {"locked plan", Insert(read, "0001", 5.0, Variant(), "01", Day(-2)), "ANA",
         "Período bloqueado"},
        {"no plan", Insert(read, "0001", 5.0, Variant(), "01", Day(3)), "ANA", "Não há plano"},
        {"another operator", Modify(read, "0002", paxOf(50)), "JOAO", "não é o operador"},
    };
    for (const Case& c : cases) {
        // Called directly and not through Post, because the session must stay ANA while the
        // argument names c.who. In the last case they differ, and that alone is the reason for the
        // refusal.
        const std::string refused = Refusal(Call("SetPrevisaoPax", {c.delta, "", c.who}, "ANA"));
        EXPECT_NE(refused.find(c.refusal), std::string::npos) << c.what << ": " << refused;
    }
    EXPECT_EQ(Shown(), "C=10+0;Y=120+3;TEC=2+null;");
    EXPECT_EQ(HistoryEntries(), 0);
    // Another branch than the session's.
    branch_ = "0002";
    // The delta's rows belong to branch 0001, so a session of branch 0002 may not post them.
    EXPECT_NE(Refusal(Post(Modify(read, "0002", paxOf(50)))).find("não é a desta sessão"),
              std::string::npos);
}

TEST_P(ForecastTest, EmptyFieldsAreStoredAsNull) {
    const DataPacket read = Forecast();
    // The second argument names, separated by "|", the fields the operator left empty. QTPAXSBY
    // arrives as 0 but is stored as null because it is listed, while the 0 of class C, which is
    // not in the delta, remains 0.
    EXPECT_EQ(Refusal(Post(Modify(read, "0002",
                                  [&](std::vector<Variant>& v) {
                                      v[Field(read, "QTPAXSBY")] = 0.0;
                                      v[Field(read, "CDCICLO")] = "";
                                  }),
                           "QTPAXSBY|CDCICLO|QTTOTPAXAN|")),
              "");
    EXPECT_EQ(Shown(), "C=10+0;Y=120+null;TEC=2+null;");
    EXPECT_TRUE(Number("SELECT COUNT(*) FROM PREVISAOPAX WHERE CDCLASSE = '0002' AND NRVOO = "
                       "'3150' AND CDTRECHO = '01' AND CDCICLO IS NULL")
                    .AsInteger() == 1);
}

TEST_P(ForecastTest, ServicesFollowThePassengersOfTheirClass) {
    // Two bands for the same service: up to 100 passengers 4 units, from 101 to 200 nine. The new
    // count of 130 falls into the second.
    Exec("INSERT INTO PROPSERVICO VALUES ('0001', '0002', '10030', 0, 100, 4)");
    Exec("INSERT INTO PROPSERVICO VALUES ('0001', '0002', '10030', 101, 200, 9)");
    // item, class, type, requested, N, L, fixed, stand-by, price type, situation, delivery
    AddService(10, "0002", "2", 40, 3, 0, 0, 2);                // ceil(130 / 3) = 44
    // The produced quantity adds the stand-by and the 1 from QTCORTSERVSP: 9 + 0 + 1 = 10 here, 44
    // + 2 + 1 = 47 for item 10, and 20 + 1 + 1 = 22 for item 12.
    AddService(11, "0002", "3", 9, 0, 0, 0, 0);                 // band 101..200: 9
    AddService(12, "0002", "4", 12, 0, 15, 1, 0, "2");          // ceil(130 * 15%) = 20, bill 1
    // A fixed service does not depend on the passengers, so the post does not recalculate it and
    // its stored zeros remain.
    AddService(13, "0002", "5", 0, 0, 0, 7, 1);                 // fixed: kept
    // Same type and class as a service that would follow the passengers; it is kept because its
    // situation is 2 and it has a delivery.
    AddService(14, "0002", "1", 120, 0, 0, 0, 0, "1", "2", 77); // issued: kept
    AddService(15, "0001", "1", 10, 0, 0, 0, 0);                // another class: kept
    const DataPacket read = Forecast();
    EXPECT_EQ(
        Refusal(Post(Modify(
            read, "0002", [&](std::vector<Variant>& v) { v[Field(read, "QTTOTPAXAT")] = 130.0; }))),
        "");
    struct Case {
        int item;
        const char* expected; // requested/bill/produce
    };
    // The last three cases show what AddService stored, which proves that the post did not touch
    // them.
    const Case cases[] = {
        {2, "130/130/132"}, // one per passenger, stand-by 2
        {10, "44/44/47"},   {11, "9/9/10"},  {12, "20/1/22"},
        {13, "0/0/0"},      {14, "120/0/0"}, {15, "10/0/0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quantities(c.item), c.expected) << "item " << c.item;
    // A refusal of the quantity rules leaves the forecast as it was.
    AddService(16, "0002", "2", 1, 0, 0, 0, 0);
    const std::string refused =
        Refusal(Post(Modify(Forecast(), "0002", [&](std::vector<Variant>& v) {
            v[Field(read, "QTTOTPAXAT")] = 90.0;
        })));
    EXPECT_EQ(refused.rfind("#Eser_N_Cad", 0), 0u) << refused;
    EXPECT_EQ(Shown(), "C=10+0;Y=130+3;TEC=2+null;");
    EXPECT_EQ(Quantities(2), "130/130/132");
}

TEST_P(ForecastTest, ADeleteInTheDeltaTakesTheClassServicesUnlessOneWasIssued) {
    EXPECT_EQ(Refusal(Post(Delete(Forecast(), "0001"))), "");
    EXPECT_EQ(Shown(), "Y=120+3;TEC=2+null;");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM SERVPLANO WHERE CDCLASSE = '0001'").AsInteger(), 0);
    // One issued service is enough to refuse the delete of the class, and the forecast row then
    // stays as well.
    AddService(20, "0002", "1", 120, 0, 0, 0, 0, "1", "2", 77);
    EXPECT_EQ(Refusal(Post(Delete(Forecast(), "0002"))), "erro_deliv_classe");
    EXPECT_EQ(Shown(), "Y=120+3;TEC=2+null;");
}

TEST_P(ForecastTest, ClassCheckAndSearch) {
    auto check = [&](const char* sg) {
        // The text shown is the class code followed by the first column of the answer, or "none"
        // when there is no row. The lower-case "y" finds class Y, so the search does not depend on
        // case.
        const DataPacket p =
            Call("GetVdClasseCia", {"0001", "0002", "3150", "01", Day(), sg}).AsPacket();
        EXPECT_EQ(p.fields.size(), contract::VdClasseCia.fields.size());
        return p.rows.empty()
                   ? std::string("none")
                   : p.rows[0].values[2].AsString() + "/" + p.rows[0].values[0].AsString();
    };
    EXPECT_EQ(check("TEC"), "0003/2");
    EXPECT_EQ(check("y"), "0002/1");
    EXPECT_EQ(check("F"), "none");
    const DataPacket all = Call("GetClasseCia", {"0001", "0002", "3150", "01", Day()}).AsPacket();
    std::string list;
    for (const PacketRow& r : all.rows)
        list += r.values[0].AsString() + ";";
    // Sorted by the class's letters, unlike the forecast, which goes by code and puts Y before
    // TEC.
    EXPECT_EQ(list, "C;TEC;Y;");
}

TEST_P(ForecastTest, TheCycleInForceForTheClassAndDate) {
    Exec("INSERT INTO CICLO VALUES ('0002', 'INVERNO', '255')");
    Exec("INSERT INTO CICLO VALUES ('0003', 'EXEC', '65280')");
    // All classes: 0001 until D-1, 0002 from D on Fridays (D is a Friday); class C: 0003 on D+1.
    Exec("INSERT INTO CICLOCIA VALUES ('0002', '0001', 1, NULL, :a, :b, NULL)",
         {Day(-30), Day(-1)});
    // The weekday list "6" stands for Friday, with Sunday as 1. The row has no end date, so it
    // also applies on D+7.
    Exec("INSERT INTO CICLOCIA VALUES ('0002', '0002', 1, NULL, :a, NULL, '6')", {Day()});
    Exec("INSERT INTO CICLOCIA VALUES ('0002', '0003', 1, '0001', :a, :b, NULL)", {Day(1), Day(1)});
    auto cycle = [&](int day, const char* cls) {
        // A missing cycle is answered with an explanatory text, not raised as a refusal, so the
        // result is compared without the "!" mark.
        return Call("RetornaCiclo", {"0001", "0002", "3150", "01", Day(day), "", cls, "9999"})
            .AsString();
    };
    EXPECT_EQ(cycle(-1, "0002"), "0001");
    EXPECT_EQ(cycle(0, "0002"), "0002");
    // On D+1 class C has a row of its own, valid for that day alone. Class Y on the same day finds
    // nothing: 0001 ended on D-1 and 0002 applies on Fridays, while D+1 is a Saturday.
    EXPECT_EQ(cycle(1, "0001"), "0003");
    EXPECT_EQ(cycle(7, "0001"), "0002");
    EXPECT_EQ(cycle(1, "0002"),
              "Geração interrompida. Falta ciclo para esta data para a companhia 'AeroVale'. "
              "Verifique a opção Frequência de Ciclo para esta companhia ou cadastre um ciclo "
              "único e tente novamente.");
}

TEST_P(ForecastTest, CancellingAClassCancelsItsPendingServices) {
    const Variant r = Call("CancelClasseServPlano", {"0001", "0002", "3150", "01", "0002", Day()});
    ASSERT_EQ(Refusal(r), "");
    const DataPacket& p = r.AsPacket();
    std::string states;
    for (const PacketRow& row : p.rows)
        states += row.values[Field(p, "SGCLASSE")].AsString() + "=" +
                  row.values[Field(p, "STSERVICO")].AsString() + ";";
    // Y changes to cancelled through this call; C was already so, as its two services are
    // cancelled in the fixture, and TEC stays pending.
    EXPECT_EQ(states, "C=Ca;Y=Ca;TEC=Pe;");
    appserver::Transaction read(*db_, appserver::Transaction::Kind::Read);
    EXPECT_NEAR(db_->Value("SELECT DTHRCANCSESP FROM SERVPLANO WHERE NRITEMPLANSP = 2 AND "
                           "NRVOO = '3150' AND CDTRECHO = '01'",
                           {}, FieldKind::DateTime)
                    .AsDateTime(),
                now_, 1e-6);
    // Ends this read before HistoryEntries and the following calls open transactions of their own
    // on the same connection.
    read.Commit();
    EXPECT_EQ(HistoryEntries(), 1);
    // A class with an issued service, a cancelled flight, a class not in the forecast.
    AddService(30, "0003", "1", 2, 0, 0, 0, 0, "1", "2", 77);
    EXPECT_EQ(Refusal(Call("CancelClasseServPlano", {"0001", "0002", "3150", "01", "0003", Day()})),
              "erro_deliv_classe");
    // The deletion takes the day before the class, while the cancellation above takes the class
    // before the day.
    EXPECT_EQ(Refusal(Call("DelClasseServPlano", {"0001", "0002", "3150", "01", Day(), "0003"})),
              "erro_deliv_classe");
    EXPECT_EQ(Refusal(Call("CancelClasseServPlano", {"0001", "0002", "3150", "02", "0002", Day()})),
              "Manuteção não permitida. O vôo está cancelado.");
    EXPECT_NE(Refusal(Call("DelClasseServPlano", {"0001", "0002", "3150", "01", Day(), "0009"}))
                  .find("não está na previsão"),
              std::string::npos);
    // Still the one entry of the accepted cancellation; the four refusals added none.
    EXPECT_EQ(HistoryEntries(), 1);
}

TEST_P(ForecastTest, DeletingAClassRemovesItAndItsServices) {
    const Variant r = Call("DelClasseServPlano", {"0001", "0002", "3150", "01", Day(), "0002"});
    ASSERT_EQ(Refusal(r), "");
    const auto& a = r.AsArray();
    ASSERT_EQ(a.size(), 2u);
    // The answer holds the remaining forecast rows, C and TEC, followed by the remaining services.
    EXPECT_EQ(a[0].AsPacket().rows.size(), 2u);
    EXPECT_EQ(a[1].AsPacket().rows.size(), 2u); // the two cancelled services of C
    EXPECT_EQ(Shown(), "C=10+0;TEC=2+null;");
    EXPECT_EQ(HistoryEntries(), 1);
}

// Creates the suite once for each backend, named after it; SetUp skips those that cannot be used.
INSTANTIATE_TEST_SUITE_P(Backends, ForecastTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
