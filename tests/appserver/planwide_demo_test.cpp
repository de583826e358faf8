// The plan-wide operations' paths in the demo data, as the README lists them for a walk by
// hand: each regeneration refusal on its named flight, a regeneration that goes through, and
// the deletion refused for a delivery issued and done on a plan without one.
#include <gtest/gtest.h>

#include <soci/soci.h>

#include "appserver/error_forms.h"
#include "appserver/methods.h"
#include "appserver/store.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// Calls the registered methods directly on an SQLite database filled with the demo data, with no
// server or login in between. Each test gets its own database, but the calls within one test share
// it, so what one call commits is there for the next.
class PlanwideDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the tables have to exist before the demo data goes in, and the
        // connection is opened on the finished database. The data is loaded for FixtureDay, so
        // Day(n) in the tests finds the flights laid out around it.
        database_ = std::make_unique<TestDatabase>("sqlite");
        appserver::CreateDatabase(database_->Location());
        appserver::LoadDemoData(database_->Location(), "demo-senha", FixtureDay());
        db_ = std::make_unique<appserver::Connection>(
            appserver::OpenSession(appserver::ParseDb(database_->Location())),
            appserver::SqliteDialect());
        registry_ = appserver::BuildRegistry();
    }
    // The call's refusal, "" when it was answered (and committed).
    std::string Refusal(const std::string& method, std::vector<Variant> args) {
        // A refused call leaves through the catch and never reaches Commit. Errors other than
        // MethodError are not caught and fail the test.
        appserver::Transaction tx(*db_, appserver::Transaction::Kind::Write);
        // The first argument doubles as the context's branch, so args must not be empty. The time
        // is fixed at 09:00 on the fixture day instead of being read from the clock.
        appserver::CallContext c{*db_, "ANA", args[0].AsString(), FixtureDay() + EncodeTime(9, 0),
                                 args, "s1"};
        try {
            // The result of Find is used unchecked, so the name has to be a registered method.
            registry_.Find(method)->fn(c);
            tx.Commit();
            return {};
        } catch (const appserver::MethodError& e) {
            return e.what();
        }
    }
    // Members are destroyed in reverse order, so the connection is closed before its database goes
    // away.
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::Connection> db_;
    appserver::MethodRegistry registry_;
};

TEST_F(PlanwideDemoTest, EachRegenerationRefusalHasItsFlight) {
    // `day` counts from the fixture day, and branch, airline, flight and day together pick the
    // plan.
    struct Case {
        const char *branch, *airline, *flight;
        int day;
        std::string refusal; // "" for a regeneration that goes through; else its start
    };
    // The same flight can differ by day: 3613 is refused on day 1 and 3614 on day 2, and both go
    // through on day 0. The text for 3608 stops in mid-sentence because only the start is
    // compared.
    const Case cases[] = {
        {"0001", "0001", "3150", 0, appserver::HashForm("Re_Pla_voo", "")},
        {"0001", "0001", "3609", 0, appserver::HashForm("Re_Pla_voo", "")},
        {"0001", "0003", "8040", 3,
         appserver::InvertedForm("Evoo_Ciclo", "Linhas Aéreas Atlântico")},
        {"0001", "0002", "2710", 3,
         appserver::InvertedForm("EVoo_valta", "Transportes Aéreos Serra Azul")},
        {"0001", "0001", "3202", 0, appserver::HashForm("Eser_PreDa", "30020")},
        {"0002", "0003", "7750", 0, appserver::HashForm("Eser_Preco", "20020")},
        {"0001", "0001", "3601", 0, appserver::HashForm("Eser_N_Cad", "20030")},
        {"0001", "0001", "3602", 1, appserver::HashForm("Eser_SerPa", "20010")},
        {"0001", "0001", "3603", 0, appserver::HashForm("Eser_Loadn", "20010")},
        {"0001", "0001", "3604", 2, appserver::HashForm("Eser_V_zer", "30010")},
        {"0001", "0001", "3605", 0, appserver::HashForm("Eser_N_inf", "10050")},
        {"0001", "0002", "1650", 0, appserver::HashForm("Evoo_AgDel", "1650")},
        {"0001", "0001", "3608", 0, "ORA-20002: Geração interrompida. O serviço 90010 não possui"},
        {"0001", "0001", "3611", 0, appserver::HashForm("Eser_Prepr", "50010")},
        {"0001", "0001", "3612", 0,
         appserver::InvertedForm("Evoo_Inter", "AeroVale Linhas Aéreas")},
        {"0001", "0001", "3613", 1, appserver::HashForm("Eser_IndFi", "50030")},
        {"0001", "0001", "3614", 2, appserver::HashForm("Eser_CAdRe", "50040")},
        {"0001", "0001", "3615", 0, appserver::HashForm("Eser_Prpax", "50010")},
        // With the day's financial index the other currency is filled in.
        {"0001", "0001", "3613", 0, ""},
        {"0001", "0001", "3614", 0, ""},
        {"0001", "0001", "3477", 0, ""},
        {"0001", "0001", "3477", 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flight) + " D" + std::to_string(c.day));
        const std::string refusal =
            Refusal("RegerarVoo", {c.branch, c.airline, c.flight, "01", Day(c.day), "TODA", "ANA"});
        // Cutting the answer to the expected length compares the start alone. An empty expectation
        // would match any answer that way, so the next line also requires both to be empty or both
        // not.
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal) << refusal;
        EXPECT_EQ(refusal.empty(), c.refusal.empty()) << refusal;
    }
}

TEST_F(PlanwideDemoTest, DeletionIsRefusedForADeliveryAndDoneWithout) {
    // Flight 3609 carries the delivery and 3477 has none on day 1. The deletion answers a bare
    // code, without the argument that the regeneration refusals carry.
    EXPECT_EQ(Refusal("DelPlanoVoo", {"0001", "0001", "3609", "01", Day(0)}), "erro_delivery");
    EXPECT_EQ(Refusal("DelPlanoVoo", {"0001", "0001", "3477", "01", Day(1)}), "");
}

} // namespace
} // namespace testing_appserver
