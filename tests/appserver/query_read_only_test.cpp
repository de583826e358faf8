// AbreConsulta runs its statements read-only on every backend, whatever they say: a statement
// that would write is refused by the database and writes nothing, and the connection writes
// again for the next call that may.
#include <gtest/gtest.h>

#include "appserver/methods_query.h"
#include "appserver/store.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

class QueryReadOnlyTest : public ::testing::TestWithParam<std::string> {};

TEST_P(QueryReadOnlyTest, AStatementThatWouldWriteWritesNothing) {
    if (std::string why = Unavailable(GetParam()); !why.empty())
        GTEST_SKIP() << why;
    TestDatabase database(GetParam());
    appserver::CreateDatabase(database.Location());
    appserver::ExecSql(database.Location(),
                       "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0001', 'Recife')");
    appserver::Store store(database.Location(), 1);
    auto lease = store.Acquire();
    auto branches = [&] {
        appserver::Transaction tx(*lease, appserver::Transaction::Kind::Read);
        return lease->Value("SELECT COUNT(*) FROM FILIAL", {}, FieldKind::Integer).AsInteger();
    };

    const std::string who = "ANA", branch = "0001";
    const char* writes[] = {
        "DELETE FROM FILIAL WHERE NMFILIAL = :P_X",
        "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0002', :P_X)",
        "UPDATE FILIAL SET NMFILIAL = :P_X",
    };
    for (const char* text : writes) {
        SCOPED_TRACE(text);
        const appserver::ShippedStatement statement =
            appserver::MakeStatement("test", contract::SqlText::Default, text, {});
        std::vector<Variant> args;
        appserver::CallContext call{*lease, who, branch, 0, args};
        appserver::Transaction tx(*lease, appserver::Transaction::Kind::Read);
        EXPECT_THROW(appserver::RunStatement(call, statement,
                                             VariantArray{VariantArray{"P_X", "Recife"}}, {}),
                     appserver::EStoreError);
    }
    EXPECT_EQ(branches(), 1);

    // The connection is the store's again: a write call on it writes.
    {
        appserver::Transaction tx(*lease, appserver::Transaction::Kind::Write);
        lease->Exec("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('0002', 'Salvador')", {});
        tx.Commit();
    }
    EXPECT_EQ(branches(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryReadOnlyTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
