// The guards' paths in the demo data, as the README names them for a walk by hand: branch
// 0001 locks AVL 3150 of D-2 (group 01 releases), its D-2 deliveries are billed, AVL 3150 of
// D-3 has invoices.
#include <gtest/gtest.h>

#include <soci/soci.h>

#include "appserver/methods.h"
#include "appserver/plan_lock.h"
#include "appserver/store.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// The order matters at the end: lock(-2) must be refused before CARL confirms, because his release
// stays in the database and the same check then succeeds.
TEST(GuardsDemoTest, EachGuardHasItsPathInTheDemoData) {
    TestDatabase database("sqlite");
    appserver::CreateDatabase(database.Location());
    const std::string password = "demo-senha";
    // The password given here is the one CARL confirms with at the end.
    appserver::LoadDemoData(database.Location(), password, FixtureDay());
    appserver::Connection db(appserver::OpenSession(appserver::ParseDb(database.Location())),
                             appserver::SqliteDialect());
    const appserver::MethodRegistry registry = appserver::BuildRegistry();
    // Commits after reads as well as writes, so one helper serves both and the release made by
    // ConfirmaOperador is there for the later lock check.
    auto call = [&](const std::string& method, std::vector<Variant> args) {
        appserver::Transaction tx(db, appserver::Transaction::Kind::Write);
        appserver::CallContext c{db, "ANA", "0001", FixtureDay() + EncodeTime(9, 0), args, "s1"};
        Variant result = registry.Find(method)->fn(c);
        tx.Commit();
        return result;
    };
    auto invoices = [&](int day) {
        return call("GetVdNFsGeradas", {"0001", "0001", "3150", "01", Day(day), "T"})
            .AsArray()[0]
            .AsString();
    };
    auto billed = [&](int day) {
        return call("GetVdServFatur", {"0001", Day(day), "0001", "3150", "01"})
            .AsPacket()
            .rows.at(0)
            .values.at(0)
            .AsDouble();
    };
    // Turns both outcomes into text. CheckPlanLock returns the releasing supervisor, or an empty
    // string for an unlocked plan, and throws for a locked plan without a release. An unlocked
    // plan therefore reads exactly "released by " with no name after it.
    auto lock = [&](int day) {
        std::vector<Variant> args;
        appserver::Transaction tx(db, appserver::Transaction::Kind::Read);
        appserver::CallContext c{db, "ANA", "0001", FixtureDay() + EncodeTime(9, 0), args, "s1"};
        try {
            return "released by " +
                   appserver::CheckPlanLock(c, {"0001", "0001", "3150", "01", Day(day)});
        } catch (const appserver::MethodError& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(invoices(-3), "S");
    EXPECT_EQ(invoices(-2), "N");
    EXPECT_GT(billed(-2), 0);
    EXPECT_EQ(billed(-1), 0) << "served, not billed yet";
    EXPECT_EQ(lock(-1), "released by ") << "D-1 is not locked";
    EXPECT_EQ(lock(-2), appserver::LockedPeriodText);
    // This call and the lock check use the same session s1 and the same fixed 09:00, so the
    // release is found and cannot have run out in between.
    const Variant answer =
        call("ConfirmaOperador", {"CARL", password, "0001", "0001", "3150", "01", Day(-2)});
    EXPECT_EQ(answer.AsArray()[0].AsString(), "S");
    EXPECT_EQ(lock(-2), "released by CARL");
}

} // namespace
} // namespace testing_appserver
