// Schema versions on every backend: an older database is brought forward keeping its data, a
// newer one is refused, a second start changes nothing, and a failing migration leaves the
// database as it was.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include "appserver/migrations.h"
#include "appserver/server.h"
#include "appserver/store.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::QueryValue;

// Each test has a database of its own that starts without a schema. `session_` stays open for the
// checks, while ExecSql and CreateDatabase are given only the location, so the checks see what
// those have really stored.
class MigrationsTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        target_ = appserver::ParseDb(database_->Location());
        session_ = appserver::OpenSession(target_);
    }
    const std::string& Db() const { return database_->Location(); }

    // Every version recorded, with when it was applied, as text.
    std::vector<std::string> Versions() {
        // The field list describes the columns by position: V is NRVERSAO, D is DTHRINC. With the
        // time in the text, comparing two results also reveals a version that was recorded again.
        DataPacket p = appserver::QueryPacket(
            *session_, "SELECT NRVERSAO, DTHRINC FROM SCHEMAVERSAO ORDER BY NRVERSAO", {},
            {{"V", FieldKind::Integer, 0}, {"D", FieldKind::DateTime, 0}});
        std::vector<std::string> out;
        for (auto& r : p.rows)
            out.push_back(r.values[0].AsString() + " " + r.values[1].AsString());
        return out;
    }
    // The catalogue query comes from the dialect, as each backend lists its tables differently; it
    // yields a count, with the name bound as its parameter.
    bool Table(const char* name) {
        return QueryValue(*session_, target_.dialect->tableExists, {name}, FieldKind::Integer)
                   .AsInteger() > 0;
    }
    long long Count(const std::string& sql) {
        return QueryValue(*session_, sql, {}, FieldKind::Integer).AsInteger();
    }

    // Members are destroyed in reverse order, so the session is closed before the database it is
    // connected to goes.
    std::unique_ptr<TestDatabase> database_;
    appserver::DbTarget target_;
    std::unique_ptr<soci::session> session_;
};

TEST_P(MigrationsTest, AnOlderDatabaseIsBroughtForwardKeepingItsData) {
    const int latest = appserver::LatestSchemaVersion();
    ASSERT_GT(latest, 1) << "no migration to test";
    // A database as the first version left it, with data.
    auto made = appserver::MigrateSchema(*session_, *target_.dialect, 1);
    EXPECT_EQ(made.from, 0);
    EXPECT_EQ(made.to, 1);
    appserver::ExecSql(Db(), "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')");
    // An operator as version 1 stored it, before operators had branches of their own.
    appserver::ExecSql(Db(), "INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) "
                             "VALUES ('ANA', 'Ana Lima', 'x')");
    // Makes sure that the later checks for these tables prove the migration and not something
    // version 1 already had.
    EXPECT_FALSE(Table("RESPCHAMADA"));
    EXPECT_FALSE(Table("OPERFILIAL"));

    appserver::CreateDatabase(Db()); // what the server does at start
    EXPECT_EQ(appserver::SchemaVersion(*session_, *target_.dialect), latest);
    // One row per version, so a step that was applied but not recorded would show.
    EXPECT_EQ(Versions().size(), static_cast<std::size_t>(latest));
    EXPECT_TRUE(Table("RESPCHAMADA"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FILIAL WHERE NMFILIAL = 'Recife'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM OPERADOR WHERE CDOPERADOR = 'ANA'"), 1);
    // The operators already there may go on working at every branch.
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM OPERFILIAL WHERE CDOPERADOR = 'ANA' AND CDFILIAL = '0001'"), 1);
}

TEST_P(MigrationsTest, StartingAgainChangesNothing) {
    LoadFixture(Db());
    const auto versions = Versions();
    const long long services = Count("SELECT COUNT(*) FROM SERVPLANO");
    auto again = appserver::MigrateSchema(*session_, *target_.dialect);
    EXPECT_EQ(again.from, appserver::LatestSchemaVersion());
    EXPECT_EQ(again.to, again.from);
    appserver::CreateDatabase(Db());
    EXPECT_EQ(Versions(), versions);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SERVPLANO"), services);
}

TEST_P(MigrationsTest, ANewerDatabaseIsRefusedByTheServer) {
    appserver::CreateDatabase(Db());
    // Only a row in SCHEMAVERSAO makes the database newer; its tables are those of the latest
    // version. If the latest is 5, the row says 6 and the message must name 6 and, as the version
    // known, 5.
    const int newer = appserver::LatestSchemaVersion() + 1;
    appserver::ExecSql(Db(), "INSERT INTO SCHEMAVERSAO (NRVERSAO, DTHRINC) VALUES (:v, :d)",
                       {newer, Day()});
    appserver::ServerOptions options;
    options.db = Db();
    options.threads = 1;
    options.logger = CapturedLog().logger;
    appserver::AppServer server(options);
    try {
        server.Start();
        // FAIL returns from the test and does not throw, so the handler below sees only what Start
        // threw.
        FAIL() << "a server started on a newer schema";
    } catch (const std::exception& e) {
        const std::string expected = "schema version " + std::to_string(newer) +
                                     ", newer than this server knows (" +
                                     std::to_string(newer - 1) + ")";
        EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
    // The refusal must not have changed the recorded version either.
    EXPECT_EQ(appserver::SchemaVersion(*session_, *target_.dialect), newer);
}

TEST_P(MigrationsTest, AFailingMigrationLeavesTheDatabaseAsItWas) {
    appserver::MigrateSchema(*session_, *target_.dialect, 1);
    appserver::ExecSql(Db(), "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')");
    // Migration 2 is sound and must still be undone, since the run counts as a whole. In migration
    // 3 the last statement fails on a table that does not exist, after a table was created and a
    // row changed, so both schema and data have to be rolled back.
    const std::vector<appserver::Migration> list = {
        {2, "a good table", {{"CREATE TABLE TESTEUM (A INTEGER)"}}},
        {3,
         "a table, a broken statement",
         {{"CREATE TABLE TESTEDOIS (A INTEGER)"},
          {"UPDATE FILIAL SET NMFILIAL = 'x'"},
          {"ALTER TABLE NAOEXISTE ADD COLUMN B INTEGER"}}},
    };
    try {
        appserver::MigrateSchema(*session_, *target_.dialect, list, 0);
        FAIL() << "the broken migration went through";
    } catch (const appserver::EStoreError& e) {
        EXPECT_NE(std::string(e.what()).find("Schema migration 3 (a table, a broken statement)"),
                  std::string::npos)
            << e.what();
    }
    // 1 and not 2: the version of the sound migration is gone together with its table.
    EXPECT_EQ(appserver::SchemaVersion(*session_, *target_.dialect), 1);
    EXPECT_FALSE(Table("TESTEUM"));
    EXPECT_FALSE(Table("TESTEDOIS"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM FILIAL WHERE NMFILIAL = 'Recife'"), 1);

    // A step for the other backend only is skipped.
    const std::string other = target_.dialect->name == "sqlite" ? "postgresql" : "sqlite";
    // The second member of a step names the backend it is for. The text is not SQL, so the run can
    // succeed only if the step is left out.
    const std::vector<appserver::Migration> dialects = {
        {2, "per backend", {{"CREATE TABLE TESTEUM (A INTEGER)"}, {"NOT SQL AT ALL", other}}}};
    // Version 2 can be applied now because the failed run left no record of it. The last argument
    // 0 sets no earlier stop: the list runs to its end, at 2.
    EXPECT_EQ(appserver::MigrateSchema(*session_, *target_.dialect, dialects, 0).to, 2);
    EXPECT_TRUE(Table("TESTEUM"));
}

// With a known table but no recorded version there is no telling what the database holds, so
// CreateDatabase must throw rather than treat it as new.
TEST_P(MigrationsTest, TablesWithoutAVersionAreRefused) {
    appserver::ExecSql(Db(), "CREATE TABLE PLANOVOO (A INTEGER)");
    EXPECT_THROW(appserver::CreateDatabase(Db()), Exception);
}

// A backend that is not available here is skipped in SetUp, with the reason, and does not fail.
INSTANTIATE_TEST_SUITE_P(Backends, MigrationsTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
