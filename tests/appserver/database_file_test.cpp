// The SQLite file under a running server: deleted or replaced, each request says so instead
// of reading the unlinked file; a server started on a missing file says it created an empty
// database nobody can log in to.
#include <gtest/gtest.h>

#include <filesystem>

#include "http_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

class DatabaseFileTest : public ServerTest {
protected:
    std::string Path() const { return Db().substr(7); } // after "sqlite:"
};

TEST_P(DatabaseFileTest, ADeletedOrReplacedFileIsReportedAtEachRequest) {
    StartServer();
    TestClient client(Port());
    std::string token = client.Login("ANA", FixturePassword(), "0001");
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(client.Rpc(token, "GetParamComis", {"0001"}).ok);

    std::filesystem::copy_file(Path(), Path() + ".copy");
    std::filesystem::remove(Path());
    RpcAnswer deleted = client.Rpc(token, "GetParamComis", {"0001"});
    EXPECT_EQ(deleted.status, 503u);
    EXPECT_EQ(deleted.error, "O arquivo do banco de dados " + Path() +
                                 " foi apagado enquanto o servidor rodava: restaure-o e reinicie "
                                 "o servidor.");
    client.Login("ANA", FixturePassword(), "0001");
    EXPECT_EQ(client.last.status, 503u);
    // Nor is the server fit for a balancer's calls.
    EXPECT_EQ(client.Send(http::verb::get, "/health", "").status, 503u);

    std::filesystem::rename(Path() + ".copy", Path());
    RpcAnswer replaced = client.Rpc(token, "GetParamComis", {"0001"});
    EXPECT_EQ(replaced.status, 503u);
    EXPECT_NE(replaced.error.find("foi substituído"), std::string::npos) << replaced.error;
}

TEST_P(DatabaseFileTest, AStartOnAMissingFileSaysNobodyCanLogIn) {
    std::string path = Path() + ".new.db";
    appserver::ServerOptions options;
    options.db = "sqlite:" + path;
    options.threads = 1;
    options.logger = log_.logger;
    {
        appserver::AppServer server(options);
        server.Start();
    }
    std::filesystem::remove(path);
    EXPECT_NE(log_.Text().find("was not there and was created empty; it has no operator: "
                               "nobody can log in"),
              std::string::npos)
        << log_.Text();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, DatabaseFileTest, ::testing::Values(std::string("sqlite")),
                         BackendName);

} // namespace
} // namespace testing_appserver
