// The store on every backend: the transaction guard, the screen's NVL query, date-times, bound
// parameters. NVL itself, locations, binding and column reading are the SQL layer's
// (tests/sql).
#include <gtest/gtest.h>
#include <soci/soci.h>

#include "appserver/schema.h"
#include "appserver/store.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::Exec;
using appserver::QueryValue;
using appserver::Transaction;

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        appserver::CreateDatabase(database_->Location());
        target_ = appserver::ParseDb(database_->Location());
        session_ = appserver::OpenSession(target_);
    }

    long long Branches() {
        return QueryValue(*session_, "SELECT COUNT(*) FROM FILIAL", {}, FieldKind::Integer)
            .AsInteger();
    }
    void AddBranch(const char* code) {
        Exec(*session_, "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (:c, :n)",
             {code, std::string("Filial ") + code});
    }

    std::unique_ptr<TestDatabase> database_;
    appserver::DbTarget target_;
    std::unique_ptr<soci::session> session_;
};

TEST_P(StoreTest, AWriteThatFailsMidwayLeavesNothingWritten) {
    const auto write = Transaction::Kind::Write;
    try {
        Transaction tx(*session_, *target_.dialect, write);
        AddBranch("0001");
        AddBranch("0002");
        AddBranch("0001"); // the key again: the database refuses it
        tx.Commit();
        FAIL() << "the duplicate key went through";
    } catch (const appserver::EStoreError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_EQ(Branches(), 0);

    { // an early return: the guard goes out of scope uncommitted
        Transaction tx(*session_, *target_.dialect, write);
        AddBranch("0003");
    }
    EXPECT_EQ(Branches(), 0);

    {
        Transaction tx(*session_, *target_.dialect, write);
        AddBranch("0004");
        tx.Commit();
    }
    EXPECT_EQ(Branches(), 1);
    // The session is usable after all of it: no transaction was left open.
    Transaction tx(*session_, *target_.dialect, Transaction::Kind::Read);
    tx.Commit();
}

// The branch query of the screen, in its Oracle text, on the schema the store creates.
TEST_P(StoreTest, BranchQueryListsEveryBranchForAnEmptyParameter) {
    AddBranch("0002");
    AddBranch("0001");
    const char* branches = "SELECT CDFILIAL,NMFILIAL FROM FILIAL WHERE CDFILIAL = "
                           "NVL(:P_CDFILIAL, CDFILIAL) ORDER BY CDFILIAL ";
    auto codes = [&](const Variant& p) {
        std::string out;
        for (const auto& row : appserver::QueryPacket(*session_, branches, {p},
                                                      {{"CDFILIAL", FieldKind::Text, 4},
                                                       {"NMFILIAL", FieldKind::Text, 30}})
                                   .rows) {
            out += row.values[0].AsString() + " ";
        }
        return out;
    };
    EXPECT_EQ(codes(""), "0001 0002 ");
    EXPECT_EQ(codes(Variant()), "0001 0002 ");
    EXPECT_EQ(codes("0002"), "0002 ");
    EXPECT_EQ(codes("0009"), "");
}

TEST_P(StoreTest, DateTimesAndTextsRoundTripAndParametersAreNeverSql) {
    AddBranch("0001");
    TDateTime moment = EncodeDate(2026, 12, 18) + EncodeTime(23, 59, 58);
    Exec(*session_, "UPDATE PARAMCOMIS SET DTBLOQDEL = :d", {Variant::FromDateTime(moment)});
    Exec(*session_,
         "INSERT INTO PARAMCOMIS (CDFILIAL, DTBLOQDEL, CDGRUPOPALTDEL) VALUES (:f, :d, :g)",
         {"0001", Variant::FromDateTime(moment), "01"});
    EXPECT_EQ(QueryValue(*session_, "SELECT DTBLOQDEL FROM PARAMCOMIS WHERE DTBLOQDEL = :d",
                         {Variant::FromDateTime(moment)}, FieldKind::DateTime),
              Variant::FromDateTime(moment));
    EXPECT_EQ(QueryValue(*session_, "SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :c", {"0001"},
                         FieldKind::Text),
              Variant("Filial 0001"));
    // A value that would change the statement if it were spliced in is just a value.
    EXPECT_TRUE(QueryValue(*session_, "SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :c",
                           {"0009' OR '1'='1"}, FieldKind::Text)
                    .IsNull());
    // A text longer than its field is refused, naming the column.
    try {
        appserver::QueryPacket(*session_, "SELECT NMFILIAL FROM FILIAL", {},
                               {{"NMFILIAL", FieldKind::Text, 3}});
        FAIL() << "an oversized text went through";
    } catch (const appserver::EStoreError& e) {
        EXPECT_NE(std::string(e.what()).find("NMFILIAL"), std::string::npos) << e.what();
    }
}

TEST_P(StoreTest, CreatingTheSchemaAgainChangesNothing) {
    AddBranch("0001");
    appserver::CreateDatabase(database_->Location());
    EXPECT_TRUE(appserver::HasSchema(*session_, *target_.dialect));
    EXPECT_EQ(Branches(), 1);
}

// A read transaction on a connection (where PostgreSQL sends its BEGIN only before a write):
// a write inside it is still undone by its rollback, and kept by its commit; reads alone end
// without a word to the database.
TEST_P(StoreTest, AReadTransactionKeepsAWriteInsideItAtomic) {
    appserver::Connection db(appserver::OpenSession(target_), *target_.dialect);
    const auto read = Transaction::Kind::Read;
    auto count = [&] {
        return db.Value("SELECT COUNT(*) FROM FILIAL", {}, FieldKind::Integer).AsInteger();
    };
    const char* insert = "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (:c, :n)";
    {
        Transaction tx(db, read);
        EXPECT_EQ(count(), 0);
        db.Exec(insert, {"0001", "Recife"});
        db.Exec(insert, {"0002", "Natal"});
        EXPECT_EQ(count(), 2); // its own writes, inside the transaction
        // Another connection does not see them before the commit.
        EXPECT_EQ(Branches(), 0);
        tx.Rollback();
    }
    EXPECT_EQ(count(), 0);
    {
        Transaction tx(db, read);
        db.Exec(insert, {"0003", "Maceió"});
        try {
            db.Exec(insert, {"0003", "Maceió"}); // the key again
            ADD_FAILURE() << "the duplicate key went through";
        } catch (const appserver::EStoreError&) {
        }
    } // the guard rolls back
    EXPECT_EQ(Branches(), 0);
    {
        Transaction tx(db, read);
        db.Exec(insert, {"0004", "Salvador"});
        tx.Commit();
    }
    EXPECT_EQ(Branches(), 1);
    for (int i = 0; i < 3; ++i) { // reads alone, committed and rolled back, again and again
        Transaction tx(db, read);
        EXPECT_EQ(count(), 1);
        if (i % 2)
            tx.Commit();
    }
    // The next write transaction is one of its own.
    {
        Transaction tx(db, Transaction::Kind::Write);
        db.Exec(insert, {"0005", "Aracaju"});
    }
    EXPECT_EQ(count(), 1);
}

// A read transaction whose connection the server dropped (PostgreSQL restarted, the backend
// ended): its read fails, and its rollback says the connection is lost, as a failed ROLLBACK
// would, so that the caller opens a new one.
TEST_P(StoreTest, ALostConnectionIsReportedByTheReadTransactionsRollback) {
    if (GetParam() != "postgresql")
        GTEST_SKIP() << "a file database has no connection to lose";
    appserver::Connection db(appserver::OpenSession(target_), *target_.dialect);
    const long long pid = db.Value("SELECT pg_backend_pid()", {}, FieldKind::Integer).AsInteger();
    QueryValue(*session_, "SELECT COUNT(*) FROM (SELECT pg_terminate_backend(:p)) AS t", {pid},
               FieldKind::Integer);
    Transaction tx(db, Transaction::Kind::Read);
    EXPECT_THROW(db.Value("SELECT COUNT(*) FROM FILIAL", {}, FieldKind::Integer),
                 appserver::EStoreError);
    EXPECT_THROW(tx.Rollback(), appserver::EStoreError);
    // A connection that works rolls back a read transaction without a word.
    appserver::Connection fresh(appserver::OpenSession(target_), *target_.dialect);
    Transaction ok(fresh, Transaction::Kind::Read);
    EXPECT_EQ(fresh.Value("SELECT COUNT(*) FROM FILIAL", {}, FieldKind::Integer), Variant(0LL));
    EXPECT_NO_THROW(ok.Rollback());
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
