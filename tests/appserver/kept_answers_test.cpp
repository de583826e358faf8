// The services answers a server keeps on PostgreSQL: answered again only while nothing they
// were made from changed, whoever changed it; and the cache's own bookkeeping.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include <regex>
#include <set>
#include <string>

#include "appserver/answer_cache.h"
#include "appserver/methods_plan_reads.h"
#include "appserver/store.h"
#include "platform/data/json_writer.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::AnswerCache;

// Turns a missing answer into "(none)", so a miss and a hit can both be checked as plain strings.
// The text sits behind a pointer inside the answer, hence the double dereference.
std::string Text(const std::optional<AnswerCache::Answer>& found) {
    return found ? *found->text : "(none)";
}

TEST(AnswerCacheTest, KeepsWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    // Each entry: key (1 byte) + version (1) + text (8) = 10 bytes; room for three.
    AnswerCache cache(30);
    // The last argument is the row count kept beside the text; it doesn't count towards the bytes
    // and comes back as `rows`.
    cache.Keep("a", "1", "text-a.1", 1);
    cache.Keep("b", "1", "text-b.1", 2);
    cache.Keep("c", "1", "text-c.1", 3);
    // A Find counts as a use. The order from oldest to newest becomes b, c, a, so the fourth
    // entry, which would bring the total to 40 bytes, pushes out b and not a.
    EXPECT_EQ(Text(cache.Find("a", "1")), "text-a.1"); // a is now the most recent
    cache.Keep("d", "1", "text-d.1", 4);               // b goes
    EXPECT_EQ(Text(cache.Find("b", "1")), "(none)");
    EXPECT_EQ(Text(cache.Find("c", "1")), "text-c.1");
    EXPECT_EQ(cache.Find("d", "1")->rows, 4u);

    EXPECT_EQ(Text(cache.Find("a", "2")), "(none)") << "another version is not answered";
    cache.Keep("a", "2", "text-a.2", 1); // replaces a's answer in place
    EXPECT_EQ(Text(cache.Find("a", "1")), "(none)");
    EXPECT_EQ(Text(cache.Find("a", "2")), "text-a.2");
    // Replacing must take off the old entry's bytes before adding the new one's: a, c and d at 10
    // bytes each make 30. Counting both versions of a would give 40 and push out an entry that
    // fits.
    EXPECT_EQ(cache.counts().answers, 3u);
    EXPECT_EQ(cache.counts().bytes, 30u);

    // This entry would need 1 + 1 + 40 = 42 bytes, more than the whole budget of 30, so it isn't
    // kept and a and d stay, 20 bytes in all.
    cache.Keep("c", "2", std::string(40, 'x'), 1); // over the budget: c's old answer goes too
    EXPECT_EQ(Text(cache.Find("c", "1")), "(none)");
    EXPECT_EQ(Text(cache.Find("c", "2")), "(none)");
    EXPECT_EQ(cache.counts().answers, 2u);
    EXPECT_EQ(cache.counts().bytes, 20u);
}

// The store is built with the same last argument as the PostgreSQL one below, yet `answers()` is
// null, so callers have to check it before using it.
TEST(AnswerCacheTest, AStoreOnSqliteKeepsNoAnswers) {
    TestDatabase database("sqlite");
    appserver::CreateDatabase(database.Location());
    appserver::Store store(database.Location(), 1, 1 << 20);
    EXPECT_EQ(store.answers(), nullptr);
}

// The fixture's plan 3150/01 (three services) read through a store that keeps answers, beside
// the same read made afresh on a connection of its own, while another program's session
// changes the database.
class KeptServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = Unavailable("postgresql"); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>("postgresql");
        LoadFixture(database_->Location());
        store_ = std::make_unique<appserver::Store>(database_->Location(), 1, 1 << 20);
        const auto target = appserver::ParseDb(database_->Location());
        fresh_ = std::make_unique<appserver::Connection>(appserver::OpenSession(target),
                                                         *target.dialect);
        other_ = appserver::OpenSession(target);
    }

    // Goes through the store and may be answered from its cache, unlike Fresh, which runs the read
    // directly on its own connection. The lease ends with the call, so none is held while a test
    // changes the data.
    std::string Kept() {
        auto lease = store_->Acquire();
        JsonWriter w;
        appserver::AnswerPlanServices(*lease, key_, w);
        return w.Take();
    }
    std::string Fresh() {
        JsonWriter w;
        appserver::WritePlanServices(*fresh_, key_, w);
        return w.Take();
    }
    // A running total for the store's life, so tests compare it before and after a call.
    std::size_t Hits() const { return store_->answers()->counts().hits; }

    // Members are destroyed in reverse order, so the database is declared first to outlive the
    // store and both sessions that use it.
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::Store> store_;
    std::unique_ptr<appserver::Connection> fresh_;
    std::unique_ptr<soci::session> other_;
    // The values follow the order of the plan's key columns: CDFILIAL, CDCIA, NRVOO, CDTRECHO,
    // DTHRPLAVOOPV.
    const std::vector<Variant> key_{"0001", "0002", "3150", "01", Day()};
};

TEST_F(KeptServicesTest, EveryChangeToWhatTheAnswerIsMadeOfIsAnsweredAtOnce) {
    const char* const plan = "CDFILIAL = '0001' AND CDCIA = '0002' AND NRVOO = '3150' "
                             "AND CDTRECHO = '01' AND DTHRPLAVOOPV = :d";
    const std::string p = plan;
    struct Case {
        const char* what;
        std::string sql;
        // True when the SQL contains `:d`, which then needs the day bound to it.
        bool withDay;
    };
    // The cases share one database and build on each other, so their order matters. The forecast
    // of class 0002 is deleted before it is added again, and emptying the services comes last
    // because the earlier changes need rows to act on.
    const Case cases[] = {
        {"a service's quantity",
         "UPDATE SERVPLANO SET QTATUAPRODSP = QTATUAPRODSP + 1 WHERE NRITEMPLANSP = 2 AND " + p,
         true},
        {"a service deleted", "DELETE FROM SERVPLANO WHERE NRITEMPLANSP = 3 AND " + p, true},
        {"a service added",
         "INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRITEMPLANSP, "
         "CDCLASSE, CDSERVICO, IDSITSERSP, IDTPPRECO) VALUES ('0001', '0002', '3150', '01', :d, "
         "7, '0002', '10030', '1', '1')",
         true},
        {"the class's passengers", "UPDATE PREVISAOPAX SET QTTOTPAXAT = 121 WHERE " + p, true},
        {"a class's forecast deleted", "DELETE FROM PREVISAOPAX WHERE CDCLASSE = '0002' AND " + p,
         true},
        {"a class's forecast added",
         "INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
         "QTTOTPAXAT, QTPAXSBY) VALUES ('0001', '0002', '3150', '01', :d, '0002', 50, 1)",
         true},
        {"a service moved to another plan",
         "UPDATE SERVPLANO SET CDTRECHO = '02' WHERE NRITEMPLANSP = 1 AND " + p, true},
        {"a service's description (catalog)",
         "UPDATE SERVICO SET DSSERVICO = 'Lanche quente' WHERE CDSERVICO = '10030'", false},
        {"a class's code (catalog)",
         "UPDATE CLASSECIA SET SGCLASSE = 'W' WHERE CDCIA = '0002' AND CDCLASSE = '0002'", false},
        {"a cycle's code (catalog)", "UPDATE CICLO SET IDCICLO = 'INV B' WHERE CDCICLO = '0001'",
         false},
        {"the services emptied", "TRUNCATE SERVPLANO CASCADE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Kept();
        ASSERT_TRUE(before == Fresh()) << "the kept answer is not the read's";
        // Counted after the first Kept, which may have had to read the database; the second call
        // must then add exactly one hit.
        const std::size_t hits = Hits();
        ASSERT_TRUE(Kept() == before);
        ASSERT_EQ(Hits(), hits + 1) << "the unchanged plan is answered from the kept answer";

        if (c.withDay)
            appserver::Exec(*other_, c.sql, {Day()});
        else
            appserver::Exec(*other_, c.sql, {});
        const std::string after = Fresh();
        // Without this check, a change that doesn't show in the answer would let a stale kept
        // answer pass.
        ASSERT_NE(after, before) << "the case changes the answer";
        EXPECT_TRUE(Kept() == after) << "an answer kept from before the change was given";
    }
}

TEST_F(KeptServicesTest, OtherPlansAndChangesUndoneLeaveTheKeptAnswer) {
    const std::string answer = Kept();
    // Another plan's forecast, then a change to this plan rolled back.
    appserver::Exec(*other_,
                    "INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                    "CDCLASSE, QTTOTPAXAT) VALUES ('0001', '0001', '5000', '01', :d, '0002', 80)",
                    {Day()});
    {
        // The rolled back update must leave no trace in the plan's version either, or the next
        // Kept would miss.
        soci::transaction tx(*other_);
        appserver::Exec(*other_,
                        "UPDATE SERVPLANO SET QTATUAPRODSP = 999 WHERE CDFILIAL = '0001' "
                        "AND NRVOO = '3150' AND CDTRECHO = '01'",
                        {});
        tx.rollback();
    }
    const std::size_t hits = Hits();
    EXPECT_TRUE(Kept() == answer);
    EXPECT_EQ(Hits(), hits + 1);
    EXPECT_TRUE(Fresh() == answer);
}

// A table the services read joins without a version trigger would keep answers after it
// changed: every table the read names must carry one.
TEST_F(KeptServicesTest, EveryTableTheServicesReadNamesChangesAVersion) {
    std::string sql;
    for (const auto& read : appserver::PlanReadSelects())
        if (std::string(read.name) == "GetServPlano")
            sql = *read.sql;
    // If no read had this name, the set of tables would be empty and the final loop would pass
    // without checking anything.
    ASSERT_FALSE(sql.empty());
    std::set<std::string> named;
    // Takes the upper-case name after each FROM or JOIN. A table listed after a comma, or written
    // in lower case, would not be found.
    const std::regex table(R"(\b(?:FROM|JOIN)\s+([A-Z_]+))");
    for (auto it = std::sregex_iterator(sql.begin(), sql.end(), table);
         it != std::sregex_iterator(); ++it)
        named.insert((*it)[1]);
    ASSERT_GE(named.size(), 5u) << sql;

    // Names are compared in upper case because PostgreSQL folds unquoted ones to lower case. The
    // escaped underscores in the LIKE pattern match only real underscores, not any character.
    soci::rowset<std::string> rows = other_->prepare
                                     << "SELECT DISTINCT UPPER(c.relname) FROM pg_trigger t "
                                        "JOIN pg_class c ON c.oid = t.tgrelid "
                                        "JOIN pg_proc p ON p.oid = t.tgfoid "
                                        "WHERE UPPER(p.proname) LIKE 'ATE\\_PLANOS\\_%' "
                                        "OR UPPER(p.proname) = 'ATE_MUDOU_CADASTRO'";
    std::set<std::string> watched(rows.begin(), rows.end());
    for (const std::string& name : named)
        EXPECT_TRUE(watched.count(name)) << name << " changes no version";
}

TEST_F(KeptServicesTest, APlanWithoutAVersionIsReadEveryTime) {
    // Its version row gone (as for a plan from before the versions, unchanged since).
    appserver::Exec(*other_, "DELETE FROM VERSAOPLANO", {});
    const std::string answer = Kept();
    EXPECT_TRUE(Kept() == answer);
    EXPECT_EQ(Hits(), 0u);
    // Zero hits alone could mean an answer was stored but not found; zero answers shows that
    // nothing was kept at all.
    EXPECT_EQ(store_->answers()->counts().answers, 0u);
}

} // namespace
} // namespace testing_appserver
