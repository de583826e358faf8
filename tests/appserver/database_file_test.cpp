// The SQLite file under a running server: deleted or replaced, each request says so instead
// of reading the unlinked file; a server started on a missing file says it created an empty
// database nobody can log in to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "appserver/database_file.h"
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

// The watch itself, on a file of its own: other names changing beside the file change
// nothing; the file deleted, replaced or its folder moved is said at the next check, the
// move of a folder further up (which the folder's news cannot tell) within a second.
TEST(DatabaseFileWatch, SaysWhatHappenedToTheFileAndNothingElse) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("ate_db_watch_" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path folder = root / "up" / "data";
    fs::create_directories(folder);
    const fs::path file = folder / "ate.db";
    auto make = [](const fs::path& p) { std::ofstream(p) << "x"; };
    const std::string deleted = "O arquivo do banco de dados " + file.string() +
                                " foi apagado enquanto o servidor rodava: restaure-o e "
                                "reinicie o servidor.";
    const std::string replaced = "O arquivo do banco de dados " + file.string() +
                                 " foi substituído enquanto o servidor rodava: reinicie o "
                                 "servidor para usá-lo.";
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string said; // "" when the file is still the one opened
        double wait = 0;  // seconds before the check
    };
    const std::vector<Case> cases = {
        {"a file beside it made and removed",
         [&] {
             make(folder / "ate.db-journal");
             fs::remove(folder / "ate.db-journal");
         },
         ""},
        {"deleted", [&] { fs::remove(file); }, deleted},
        {"replaced by a copy",
         [&] {
             fs::copy_file(file, folder / "copy");
             fs::rename(folder / "copy", file);
         },
         replaced},
        {"its folder moved", [&] { fs::rename(folder, root / "up" / "moved"); }, deleted},
        {"a folder further up moved", [&] { fs::rename(root / "up", root / "moved"); }, deleted,
         1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(folder);
        make(file);
        appserver::DatabaseFile watch("sqlite:" + file.string());
        EXPECT_TRUE(watch.Listening());
        EXPECT_EQ(watch.Check(), "");
        c.change();
        if (c.wait > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(c.wait));
        EXPECT_EQ(watch.Check(), c.said);
        EXPECT_EQ(watch.Check(), c.said); // and again: news once heard is not forgotten
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, DatabaseFileTest, ::testing::Values(std::string("sqlite")),
                         BackendName);

} // namespace
} // namespace testing_appserver
