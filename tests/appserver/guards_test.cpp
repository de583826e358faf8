// The guards on the store, on every backend: invoices and billed quantities of a plan, the
// supervisor's password check and its slow-down, the release's scope, the lock check and the
// change history of a write.
#include <gtest/gtest.h>

#include <chrono>
#include <soci/soci.h>
#include <thread>

#include "appserver/change_history.h"
#include "appserver/methods.h"
#include "appserver/plan_lock.h"
#include "appserver/releases.h"
#include "appserver/store.h"
#include "http_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::PlanKey;

// Plans of the fixture's flight 0999 at branch 0001 (locked on or before D-2).
PlanKey Plan(int day, const std::string& segment = "01") {
    // The order is branch, airline, flight, segment, date; the plan lists written out by hand in
    // the tests follow it too.
    return {"0001", "0002", "0999", segment, Day(day)};
}

// Gives each test its own database on the backend named by the parameter, one open connection and
// a clock, now_, that stands still until Later moves it. Waits and expiries are thus tested
// without sleeping.
class GuardsTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A skip leaves SetUp at once with the pointers below still null; GoogleTest then does not
        // run the test body, so no test meets them in that state.
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        LoadFixture(Db());
        // CARL joins group 01, which gives the tests a second supervisor beside JOAO. They need
        // two to tell a replaced release from a kept one, and a wait on an operator from a wait on
        // a session.
        appserver::AddOperator(Db(), "CARL", "Carla Rocha", FixturePassword(),
                               appserver::PasswordCost::Minimal, "01");
        // Two locked plans, D-3 and D-2, both with the remark "antes". The write tests compare
        // against that text to see whether a write was undone.
        for (int day : {-3, -2}) {
            appserver::ExecSql(Db(),
                               "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                               "DTHRPLAVOOPV, IDSITABASPV, TXOBSUSRPV) VALUES ('0001', '0002', "
                               "'0999', '01', :d, '2', 'antes')",
                               {Day(day)});
        }
        db_ = std::make_unique<appserver::Connection>(
            appserver::OpenSession(appserver::ParseDb(Db())), *appserver::ParseDb(Db()).dialect);
        registry_ = appserver::BuildRegistry();
        now_ = FixtureDay() + EncodeTime(8, 0);
    }
    const std::string& Db() const { return database_->Location(); }

    // One call of a method, in its own transaction, for the session and operator given.
    Variant Call(const std::string& method, std::vector<Variant> args,
                 const std::string& session = "s1", const std::string& who = "ANA") {
        // The arguments pass CheckArgs before the transaction opens, and the method's own writes
        // flag picks the transaction's kind. If the method throws, Commit is skipped. An answer
        // that merely says no is a normal return and is committed.
        const appserver::MethodDef* def = registry_.Find(method);
        EXPECT_NE(def, nullptr) << method;
        EXPECT_EQ(appserver::CheckArgs(*def, args, who), "");
        appserver::Transaction tx(*db_, def->writes ? appserver::Transaction::Kind::Write
                                                    : appserver::Transaction::Kind::Read);
        appserver::CallContext call{*db_, who, branch_, now_, args, session};
        Variant result = def->fn(call);
        tx.Commit();
        return result;
    }
    // ConfirmaOperador's answer as "S" or "N:<text>".
    std::string Confirm(const std::string& supervisor, const std::string& password,
                        const PlanKey& key, const std::string& session) {
        Variant r =
            Call("ConfirmaOperador",
                 {supervisor, password, key.branch, key.airline, key.flight, key.segment, key.date},
                 session);
        const auto& a = r.AsArray();
        // The text after "N:" separates the two refusals: it is empty when the check itself fails
        // and holds the waiting message when the check came too soon.
        return a[0].AsString() == "S" ? "S" : "N:" + a[1].AsString();
    }
    // The lock check of a write by `session` to the plan: the releasing supervisor, "-" for
    // an unlocked plan, or the refusal's text.
    std::string Lock(const PlanKey& key, const std::string& session) {
        // The check takes the plan from the key, so the context's argument list can stay empty.
        // The transaction is only for reading and ends without a commit.
        std::vector<Variant> args;
        appserver::Transaction tx(*db_, appserver::Transaction::Kind::Read);
        appserver::CallContext call{*db_, "ANA", branch_, now_, args, session};
        try {
            std::string who = appserver::CheckPlanLock(call, key);
            // The dash keeps an unlocked plan apart from a released one, where CheckPlanLock
            // returns a name.
            return who.empty() ? "-" : who;
        } catch (const appserver::MethodError& e) {
            return e.what();
        }
    }
    // TDateTime counts in days, so seconds are divided by 86400: Later(4) adds about 0.0000463.
    void Later(double seconds) { now_ += seconds / (24.0 * 60 * 60); }

    std::unique_ptr<TestDatabase> database_;
    // Declared after database_ so that it is destroyed first: members go in reverse order, and the
    // connection must close before its test database is taken away.
    std::unique_ptr<appserver::Connection> db_;
    appserver::MethodRegistry registry_;
    std::string branch_ = "0001";
    TDateTime now_ = 0;
};

TEST_P(GuardsTest, InvoicesAreFoundPerPlanAndClass) {
    // The only invoice is for segment 01 and class 0002; each case below varies the segment, the
    // class or both against it.
    appserver::ExecSql(Db(),
                       "INSERT INTO NOTAFISCAL (CDFILIAL, NRLANCTONF, CDCIA, NRVOO, CDTRECHO, "
                       "DTHRPLAVOOPV, CDCLASSE, DTHREMISNF, VRTOTNF, CDUSRRESPNF) VALUES "
                       "('0001', 'NF1', '0002', '3150', '01', :d, '0002', :e, 10, 'ANA')",
                       {Day(), Day()});
    struct Case {
        const char* segment;
        const char* cls;
        const char* expected;
    };
    // "T" matches whatever the class is but does not widen the segment, so 01 with "T" finds the
    // invoice and 02 with "T" does not.
    const Case cases[] = {
        {"01", "0002", "S"}, {"01", "0001", "N"}, {"01", "T", "S"},
        {"02", "T", "N"},    {"02", "0002", "N"},
    };
    for (const Case& c : cases) {
        Variant r = Call("GetVdNFsGeradas", {"0001", "0002", "3150", c.segment, Day(), c.cls});
        EXPECT_EQ(r.AsArray().at(0).AsString(), c.expected) << c.segment << " " << c.cls;
    }
}

TEST_P(GuardsTest, BilledQuantityIsTheSumBilledOnTheSegmentsDeliveries) {
    // The segment belongs to the delivery, not to its items, so the sum has to reach an item's
    // segment through the delivery number.
    auto delivery = [&](int nr, const char* segment) {
        appserver::ExecSql(Db(),
                           "INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, "
                           "DTHRPLAVOOPV, DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) VALUES ('0001', "
                           ":n, '0002', '3150', :t, :d, :e, 'S', 'ANA')",
                           {nr, segment, Day(), Day()});
    };
    // Billed is a Variant so that a null can be stored as well as a zero. The delivered quantity
    // is 10 for every item, which makes a sum over the wrong column show up: segment 01 would give
    // 40 instead of 8.
    auto item = [&](int nr, int item, Variant billed) {
        appserver::ExecSql(Db(),
                           "INSERT INTO ITDELIVERY (CDFILIAL, NRDELIVERY, NRITEMPLANSP, "
                           "QTENTREGDL, QTFATURDL) VALUES ('0001', :n, :i, 10, :b)",
                           {nr, item, billed});
    };
    auto quant = [&](const char* segment) {
        Variant r = Call("GetVdServFatur", {"0001", Day(), "0002", "3150", segment});
        const DataPacket& p = r.AsPacket();
        // The answer has one row and one field even when the plan has no delivery; the quantity
        // then reads as 0 rather than the packet being empty.
        EXPECT_EQ(p.fields.size(), 1u);
        EXPECT_EQ(p.fields.at(0).name, "QUANT");
        EXPECT_EQ(p.rows.size(), 1u);
        return p.rows.at(0).values.at(0).AsDouble();
    };
    EXPECT_EQ(quant("01"), 0) << "no delivery";
    delivery(7, "01");
    item(7, 1, Variant());
    item(7, 2, 0.0);
    EXPECT_EQ(quant("01"), 0) << "delivered, nothing billed";
    item(7, 3, 5.0);
    delivery(8, "01");
    item(8, 1, 3.0);
    delivery(9, "02");
    item(9, 1, 40.0);
    // Null, 0 and 5 on delivery 7 plus 3 on delivery 8 make 8: the null item does not spoil the
    // sum, and the 40 of delivery 9 stays with segment 02.
    EXPECT_EQ(quant("01"), 8);
    EXPECT_EQ(quant("02"), 40);
}

TEST_P(GuardsTest, OnlyAGroupMemberWithHisPasswordReleases) {
    struct Case {
        const char* who;
        std::string password;
        const char* expected;
    };
    // All four refusals expect the same empty text, so the answer does not tell a wrong password
    // from an unknown operator or from one outside the group.
    const Case cases[] = {
        {"JOAO", FixturePassword(), "S"},
        {"JOAO", FixturePassword() + "x", "N:"},
        {"JOAO", "", "N:"},
        {"ANA", FixturePassword(), "N:"}, // right password, not in the group
        {"NINGUEM", FixturePassword(), "N:"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new session for each case keeps the release won by the first one from unlocking the
        // plan for those that follow.
        const std::string session = "case" + std::to_string(n++);
        Later(appserver::MaxWaitSeconds); // no slow-down from the case before
        EXPECT_EQ(Confirm(c.who, c.password, Plan(-2), session), c.expected) << c.who;
        // Only the first character of the expected answer is compared: "S" means the lock check
        // must now name the supervisor, and "N:" means the plan must still be locked.
        EXPECT_EQ(Lock(Plan(-2), session), *c.expected == 'S' ? c.who : appserver::LockedPeriodText)
            << c.who;
    }
    // Branch 0002 has no release group: nobody releases there.
    Later(appserver::MaxWaitSeconds);
    // The caller's own branch stays 0001, where JOAO may release; only the plan's branch differs.
    // It is therefore the plan's branch that decides who may release.
    EXPECT_EQ(Confirm("JOAO", FixturePassword(), {"0002", "0002", "0999", "01", Day(-2)}, "x"),
              "N:");
}

TEST_P(GuardsTest, WrongPasswordsSlowTheNextCheckPerOperatorAndPerSession) {
    const std::string wrong = "errada";
    EXPECT_EQ(Confirm("JOAO", wrong, Plan(-2), "s1"), "N:");
    // Even the right password is refused during the wait, so a refusal here says nothing about the
    // password typed.
    EXPECT_EQ(Confirm("JOAO", FixturePassword(), Plan(-2), "s1"),
              "N:Aguarde 1 segundo(s) para tentar outra senha.");
    Later(1);
    EXPECT_EQ(Confirm("JOAO", wrong, Plan(-2), "s1"), "N:");
    Later(1);
    // The second failure asks for 2 seconds, of which 1 has passed, so 1 is left. This attempt
    // falls within the wait and is not counted; otherwise the next one would be the fourth failure
    // and not the third.
    EXPECT_EQ(Confirm("JOAO", wrong, Plan(-2), "s1"),
              "N:Aguarde 1 segundo(s) para tentar outra senha.");
    Later(1);
    EXPECT_EQ(Confirm("JOAO", wrong, Plan(-2), "s1"), "N:"); // third failure: wait 4 s
    // Another session typing the same operator waits too, and so does this session trying
    // another operator.
    EXPECT_EQ(Confirm("JOAO", FixturePassword(), Plan(-2), "s2"),
              "N:Aguarde 4 segundo(s) para tentar outra senha.");
    EXPECT_EQ(Confirm("CARL", FixturePassword(), Plan(-2), "s1"),
              "N:Aguarde 4 segundo(s) para tentar outra senha.");
    // Another operator from another session is not slowed down.
    EXPECT_EQ(Confirm("CARL", FixturePassword(), Plan(-2), "s3"), "S");
    Later(4);
    EXPECT_EQ(Confirm("JOAO", FixturePassword(), Plan(-2), "s1"), "S");
    // The good password cleared both counts.
    EXPECT_EQ(Confirm("JOAO", wrong, Plan(-2), "s1"), "N:");
    // The wait is back to 1 second, as after a first failure; had either count been kept, it would
    // be longer.
    EXPECT_EQ(Confirm("JOAO", FixturePassword(), Plan(-2), "s1"),
              "N:Aguarde 1 segundo(s) para tentar outra senha.");
}

TEST_P(GuardsTest, AReleaseHoldsForItsSessionAndPlanDuringTheAction) {
    EXPECT_EQ(Lock(Plan(-2), "s1"), appserver::LockedPeriodText) << "on the lock date";
    EXPECT_EQ(Lock(Plan(-3), "s1"), appserver::LockedPeriodText) << "before it";
    EXPECT_EQ(Lock(Plan(-1), "s1"), "-") << "the day after";
    // The date is far older than the lock date of branch 0001, which shows that the lock is looked
    // up by the plan's branch.
    EXPECT_EQ(Lock({"0002", "0002", "0999", "01", Day(-30)}, "s1"), "-") << "branch without lock";

    ASSERT_EQ(Confirm("JOAO", FixturePassword(), Plan(-2), "s1"), "S");
    EXPECT_EQ(Lock(Plan(-2), "s1"), "JOAO");
    EXPECT_EQ(Lock(Plan(-2), "s2"), appserver::LockedPeriodText) << "another session";
    EXPECT_EQ(Lock(Plan(-3), "s1"), appserver::LockedPeriodText) << "another day";
    EXPECT_EQ(Lock(Plan(-2, "02"), "s1"), appserver::LockedPeriodText) << "another segment";
    // The two checks stand one second before and one second after the limit, so neither depends on
    // how the fractional day is rounded at the limit itself.
    Later(appserver::ReleaseMinutes * 60 - 1);
    EXPECT_EQ(Lock(Plan(-2), "s1"), "JOAO");
    Later(2);
    EXPECT_EQ(Lock(Plan(-2), "s1"), appserver::LockedPeriodText) << "the action is long over";
    // A new release replaces the old one; releases that no longer hold are dropped.
    ASSERT_EQ(Confirm("CARL", FixturePassword(), Plan(-2), "s1"), "S");
    EXPECT_EQ(Lock(Plan(-2), "s1"), "CARL");
    Later(appserver::ReleaseMinutes * 60 + 1);
    // This release is for another plan and another session, so it replaces nothing. The count of 1
    // below thus shows that the expired release for D-2 was removed and not overwritten.
    ASSERT_EQ(Confirm("CARL", FixturePassword(), Plan(-3), "s2"), "S");
    EXPECT_EQ(db_->Value("SELECT COUNT(*) FROM LIBERAPLANO", {}, FieldKind::Integer).AsInteger(),
              1);
}

// Adds a sample write that goes through WritePlan, and readers for its two traces, the remark and
// the history. A test can then check that both were kept or both undone.
class PlanWriteTest : public GuardsTest {
protected:
    // A write of the plan's remark through the write step; what the caller would answer.
    std::string Write(const PlanKey& key, const std::string& session, const std::string& remark,
                      bool failAfterWriting = false) {
        std::vector<Variant> args;
        try {
            // The transaction lives inside the try block, so an exception destroys it uncommitted
            // before the handler returns the text. By the time a test looks at the data, the write
            // has been undone.
            appserver::Transaction tx(*db_, appserver::Transaction::Kind::Write);
            appserver::CallContext call{*db_, "ANA", branch_, now_, args, session};
            // WritePlan checks the lock for the context's session before it runs the function, and
            // stores what the function reports as one history entry under the given method name.
            appserver::WritePlan(call, key, "SetObservacao", [&](appserver::ChangeHistory& h) {
                // The remark goes first because :x comes before the key's placeholders in the
                // statement; the key's values follow in the key's own order.
                std::vector<Variant> values = {remark};
                for (const Variant& v : key.Values())
                    values.push_back(v);
                // Read before the update, or the history would show the new text on both sides.
                const std::string before = Remark(key);
                db_->Exec("UPDATE PLANOVOO SET TXOBSUSRPV = :x WHERE " + appserver::PlanKeyWhere(),
                          values);
                h.Updated("PLANOVOO", {{"TXOBSUSRPV", before}}, {{"TXOBSUSRPV", remark}});
                // Thrown only after the row is updated and the change reported, so the test proves
                // that finished work is undone and not just that it was never begun.
                if (failAfterWriting)
                    throw appserver::MethodError("falhou depois de escrever");
            });
            tx.Commit();
            return "ok";
        } catch (const appserver::MethodError& e) {
            return e.what();
        }
    }
    // Uses db_, the connection Write works on, so a call from inside the write sees that
    // transaction's own state.
    std::string Remark(const PlanKey& key) {
        return db_
            ->Value("SELECT TXOBSUSRPV FROM PLANOVOO WHERE " + appserver::PlanKeyWhere(),
                    key.Values(), FieldKind::Text)
            .AsString();
    }
    // The history as "seq method operator releaser: changes|..." newest first.
    std::string History(const PlanKey& key) {
        // The rows are joined in the order GetHistPlano returns them, without sorting, so the
        // expected texts also check that order. Column 1 is left out of the text, and a null
        // releaser is shown as a dash.
        Variant r = Call("GetHistPlano", key.Values());
        std::string text;
        for (const PacketRow& row : r.AsPacket().rows) {
            const auto& v = row.values;
            text += v[0].AsString() + " " + v[2].AsString() + " " + v[3].AsString() + " " +
                    (v[4].IsNull() ? "-" : v[4].AsString()) + ": " + v[5].AsString() + "|";
        }
        return text;
    }
};

TEST_P(PlanWriteTest, ARefusedOrFailedWriteLeavesNeitherDataNorHistory) {
    EXPECT_EQ(Write(Plan(-2), "s1", "depois"), appserver::LockedPeriodText);
    EXPECT_EQ(Remark(Plan(-2)), "antes");
    EXPECT_EQ(History(Plan(-2)), "");

    ASSERT_EQ(Confirm("JOAO", FixturePassword(), Plan(-2), "s1"), "S");
    EXPECT_EQ(Write(Plan(-2), "s2", "depois"), appserver::LockedPeriodText) << "other session";
    // With the release in place the lock lets s1 through, so this failure comes from inside the
    // write and not from the check before it.
    EXPECT_EQ(Write(Plan(-2), "s1", "depois", true), "falhou depois de escrever");
    EXPECT_EQ(Remark(Plan(-2)), "antes");
    EXPECT_EQ(History(Plan(-2)), "");
}

TEST_P(PlanWriteTest, EachWriteLeavesOneEntryNewestFirst) {
    ASSERT_EQ(Confirm("JOAO", FixturePassword(), Plan(-2), "s1"), "S");
    EXPECT_EQ(Write(Plan(-2), "s1", "depois"), "ok");
    // One release covers several writes: ten seconds later the second write still passes and names
    // JOAO again. Its "before" is the text the first write left.
    Later(10);
    EXPECT_EQ(Write(Plan(-2), "s1", "Reforço de gelo"), "ok");
    EXPECT_EQ(Remark(Plan(-2)), "Reforço de gelo");
    EXPECT_EQ(History(Plan(-2)),
              "2 SetObservacao ANA JOAO: [{\"table\":\"PLANOVOO\",\"before\":{\"TXOBSUSRPV\":"
              "\"depois\"},\"after\":{\"TXOBSUSRPV\":\"Reforço de gelo\"}}]|"
              "1 SetObservacao ANA JOAO: [{\"table\":\"PLANOVOO\",\"before\":{\"TXOBSUSRPV\":"
              "\"antes\"},\"after\":{\"TXOBSUSRPV\":\"depois\"}}]|");
    // An unlocked plan's write names no supervisor; other plans keep their own history.
    appserver::ExecSql(Db(),
                       "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                       "IDSITABASPV, TXOBSUSRPV) VALUES ('0001', '0002', '0999', '01', :d, '1', "
                       "'x')",
                       {Day(2)});
    // Session s2 has no release and needs none, as the plan lies after the lock date. The number
    // starts again at 1 because entries are counted per plan.
    EXPECT_EQ(Write(Plan(2), "s2", "y"), "ok");
    EXPECT_EQ(History(Plan(2)), "1 SetObservacao ANA -: [{\"table\":\"PLANOVOO\",\"before\":"
                                "{\"TXOBSUSRPV\":\"x\"},\"after\":{\"TXOBSUSRPV\":\"y\"}}]|");
}

// Two writes to different rows of one plan at once: the second waits for the first to end,
// then takes the next history number (both numbered alike, the second would fail on the
// history's key with a database error).
TEST_P(PlanWriteTest, WritesOfOnePlanAtOnceTakeTurnsForTheHistoryNumber) {
    const PlanKey key = Plan(2);
    appserver::ExecSql(Db(),
                       "INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                       "IDSITABASPV, TXOBSUSRPV) VALUES ('0001', '0002', '0999', '01', :d, '1', "
                       "'x')",
                       {Day(2)});
    const appserver::DbTarget target = appserver::ParseDb(Db());
    // The first write needs a connection of its own, because the second one runs on db_ in the
    // other thread while this transaction is still open.
    appserver::Connection first(appserver::OpenSession(target), *target.dialect);
    std::vector<Variant> args;
    // Held by pointer so that the test can end the transaction at a chosen moment, before it waits
    // for the thread.
    auto tx = std::make_unique<appserver::Transaction>(first, appserver::Transaction::Kind::Write);
    appserver::CallContext call{first, "JOAO", branch_, now_, args, "s9"};
    // Only a history entry is reported and no forecast row is touched, so the two writes share no
    // data row and can only meet over the plan's history.
    appserver::WritePlan(call, key, "SetPrevisaoPax", [&](appserver::ChangeHistory& h) {
        h.Updated("PREVPAX", {{"QTPAX", 1.0}}, {{"QTPAX", 2.0}});
    });
    // The second write, on its own connection and thread, while the first is still open.
    std::string second;
    // Write handles MethodError itself. The handler here is for everything else, such as a
    // database error: an exception leaving the thread's function would end the whole program.
    std::thread other([&] {
        try {
            second = Write(key, "s1", "y");
        } catch (const std::exception& e) {
            second = e.what();
        }
    });
    // Gives the second write time to start and run into the open first one. On a slow machine it
    // may start later; the test then still passes but no longer shows the waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The commit must come before the join: the second write waits for this transaction, so
    // joining first would leave each side waiting for the other.
    tx->Commit();
    tx.reset();
    // Only after the join may this thread read second and use db_ again, as History does below.
    other.join();
    EXPECT_EQ(second, "ok");
    const std::string history = History(key);
    // rfind with position 0 matches only at the start, so the second write must be the newest
    // entry; the "|" in the next search makes the first write follow it.
    EXPECT_EQ(history.rfind("2 SetObservacao ANA -", 0), 0u) << history;
    EXPECT_NE(history.find("|1 SetPrevisaoPax JOAO -"), std::string::npos) << history;
}

INSTANTIATE_TEST_SUITE_P(Backends, GuardsTest, ::testing::ValuesIn(Backends()), BackendName);
// The derived fixture needs its own line, since GoogleTest instantiates parameterized suites one
// by one; the tests of GuardsTest are not run again through it.
INSTANTIATE_TEST_SUITE_P(Backends, PlanWriteTest, ::testing::ValuesIn(Backends()), BackendName);

// Through the server: the release goes to the caller's session, and the password is not sent
// back among the refs.
class ReleaseOverHttpTest : public ServerTest {};

TEST_P(ReleaseOverHttpTest, TheReleaseIsRecordedForTheCallersSession) {
    StartServer();
    TestClient client(Port());
    const std::string token = client.Login("ANA", FixturePassword(), "0001");
    ASSERT_FALSE(token.empty()) << client.last.body;
    RpcAnswer answer =
        client.Rpc(token, "ConfirmaOperador",
                   {"JOAO", FixturePassword(), "0001", "0002", "0999", "01", Day(-2)}, "release-1");
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.result.AsArray().at(0).AsString(), "S");
    // One ref comes back for each argument sent, in the same order, so index 1 is the place of the
    // password.
    ASSERT_EQ(answer.refs.size(), 7u);
    EXPECT_EQ(answer.refs[1].AsString(), "");
    // The login has used the same password by now, so this covers the log of both requests.
    EXPECT_EQ(log_.Text().find(FixturePassword()), std::string::npos);

    // Reads the table through a separate session, so it sees only what the server has committed.
    auto session = appserver::OpenSession(appserver::ParseDb(Db()));
    soci::rowset<soci::row> rows = session->prepare
                                   << "SELECT CDSESSAO, CDOPERLIB, CDOPERADOR FROM LIBERAPLANO";
    int count = 0;
    for (const soci::row& row : rows) {
        ++count;
        // Only the length of the recorded session is checked. The next two lines keep the roles
        // apart: JOAO released, ANA was logged in.
        EXPECT_EQ(row.get<std::string>(0).size(), 32u);
        EXPECT_EQ(row.get<std::string>(1), "JOAO");
        EXPECT_EQ(row.get<std::string>(2), "ANA");
    }
    // Without this count an empty table would pass, because the checks inside the loop would never
    // run.
    EXPECT_EQ(count, 1);

    // The plan's history goes over the wire as a packet like every read.
    RpcAnswer history = client.Rpc(token, "GetHistPlano", {"0001", "0002", "0999", "01", Day(-2)});
    ASSERT_TRUE(history.ok) << history.error;
    // No write was made to this plan, so only the packet's shape is checked: the six columns that
    // History reads by index.
    EXPECT_EQ(history.result.AsPacket().fields.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReleaseOverHttpTest, ::testing::ValuesIn(Backends()),
                         BackendName);

} // namespace
} // namespace testing_appserver
