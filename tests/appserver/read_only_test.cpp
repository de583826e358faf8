// A SQLite file the server may not write, or in a folder it may not write: served read-only.
// Reads and logins work, write calls are refused and write nothing, and a schema of another
// version than the server's is refused at start (it could not be migrated).
#include <gtest/gtest.h>
#include <soci/soci.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appserver/methods.h"
#include "appserver/migrations.h"
#include "appserver/store.h"
#include "http_client.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// GravaFilialTeste(CDFILIAL, NMFILIAL): renames the branch.
Variant GravaFilialTeste(appserver::CallContext& call) {
    // The call's arguments come as (CDFILIAL, NMFILIAL) but the statement uses :n first, so they
    // are passed in the order of the placeholders, not of the arguments.
    return call.db.Exec("UPDATE FILIAL SET NMFILIAL = :n WHERE CDFILIAL = :f",
                        {call.Text(1), call.Text(0)});
}

// Starts from the server's own registry, so that logins and reads behave as usual, and adds one
// small write method whose effect is easy to check in the file.
std::shared_ptr<const appserver::MethodRegistry> RegistryWithTestWrite() {
    auto registry = std::make_shared<appserver::MethodRegistry>(appserver::BuildRegistry());
    using appserver::ArgKind;
    // The true marks the method as one that writes; without it the call would not stand for the
    // write calls a read-only database must refuse.
    registry->Add({"GravaFilialTeste",
                   {{"CDFILIAL", ArgKind::Text}, {"NMFILIAL", ArgKind::Text}},
                   true,
                   &GravaFilialTeste});
    return registry;
}

// Reads in binary mode so that the comparison is byte for byte. A file that cannot be opened gives
// an empty string, not an error.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What may not be written: the file alone, or its folder too.
enum class Locked { File, FileAndFolder };

// A test calls NewDatabase, then Lock, then StartServer: the fixture has to be written before the
// modes are taken away, and the server has to find them already in force. Release undoes the three
// in reverse and copes with steps that were not reached.
class ReadOnlyDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() == 0) {
            GTEST_SKIP() << "Running as root, which writes a file whatever its mode: a read-only "
                            "database cannot be made here. Run the tests as another user.";
        }
    }
    // TearDown runs even when SetUp skipped the test, so Release must work with neither a server
    // nor a database.
    void TearDown() override { Release(); }

    // A new database with the fixture, made by the server's own set-up, still writable.
    void NewDatabase() {
        // Lets a test call this once per case: the previous case's server and file are gone before
        // the next database is made.
        Release();
        database_ = std::make_unique<TestDatabase>("sqlite");
        LoadFixture(Db());
        // Drops the seven characters that precede the path in the database's location; chmod and
        // FileBytes need the bare path.
        file_ = Db().substr(7);
        folder_ = std::filesystem::path(file_).parent_path().string();
    }
    // Stops the server, makes the file and its folder writable again and deletes them.
    void Release() {
        // The server is stopped before its database goes away, so that no connection of its own is
        // still using the file.
        if (server_)
            server_->Stop();
        server_.reset();
        if (database_) {
            // Deleting a file needs write permission on its folder, so the folder's mode is
            // restored before database_ is reset.
            chmod(folder_.c_str(), 0755);
            chmod(file_.c_str(), 0644);
        }
        database_.reset();
    }
    const std::string& Db() const { return database_->Location(); }

    void Lock(Locked what) {
        ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
        // With the folder closed too, SQLite cannot create its journal files beside the database,
        // which is a harder case than a file that is merely read-only.
        if (what == Locked::FileAndFolder) {
            ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
        }
    }
    void StartServer() {
        appserver::ServerOptions options;
        options.db = Db();
        options.threads = 2;
        options.registry = RegistryWithTestWrite();
        options.logger = log_.logger;
        server_ = std::make_unique<appserver::AppServer>(options);
        server_->Start();
    }
    // Reads through a session of its own, not through the server, so the result is what the file
    // holds and not what the server answers.
    std::string BranchName() {
        return appserver::QueryValue(*appserver::OpenSession(appserver::ParseDb(Db())),
                                     "SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = '0001'", {},
                                     FieldKind::Text)
            .AsString();
    }
    // The database as one of another version would be: its versions recorded up to `version`.
    void SetSchemaVersion(int version) {
        // Two steps cover both directions. With versions 1 to 5 recorded, asking for 4 deletes 5
        // and inserts nothing, as 4 exists; asking for 6 deletes nothing and adds 6 with version
        // 1's date. That row supplies the date, so the version must be at least 1.
        appserver::ExecSql(Db(), "DELETE FROM SCHEMAVERSAO WHERE NRVERSAO > :v", {version});
        appserver::ExecSql(Db(),
                           "INSERT INTO SCHEMAVERSAO (NRVERSAO, DTHRINC) SELECT :v, DTHRINC FROM "
                           "SCHEMAVERSAO WHERE NRVERSAO = 1 AND NOT EXISTS (SELECT 1 FROM "
                           "SCHEMAVERSAO WHERE NRVERSAO = :w)",
                           {version, version});
    }

    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<appserver::AppServer> server_;
    std::string file_, folder_;
    CapturedLog log_;
};

TEST_F(ReadOnlyDatabaseTest, ReadsAndLoginsAreServedAndWritesRefusedWithNothingWritten) {
    struct Case {
        const char* name;
        Locked locked;
    };
    const Case cases[] = {{"the file read-only", Locked::File},
                          {"the file and its folder read-only", Locked::FileAndFolder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDatabase();
        Lock(c.locked);
        // Taken after the lock and before the server starts, so that a change made during start-up
        // would show in the comparison at the end of the case.
        const std::string before = FileBytes(file_);
        ASSERT_NO_THROW(StartServer()) << log_.Text();
        EXPECT_NE(log_.Text().find("the database " + Db() + " is read-only"), std::string::npos)
            << log_.Text();

        TestClient client(server_->Port());
        const std::string token = client.Login("ANA", FixturePassword(), "0001");
        ASSERT_FALSE(token.empty()) << client.last.body;
        RpcAnswer read = client.Rpc(token, "GetParamComis", {"0001"});
        EXPECT_TRUE(read.ok) << read.status << " " << read.error;

        RpcAnswer write =
            client.Rpc(token, "GravaFilialTeste", {"0001", "Filial renomeada"}, "ro-1");
        // The refusal travels in the answer's body: the HTTP status stays 200 and ok is false.
        EXPECT_EQ(write.status, 200u);
        EXPECT_FALSE(write.ok);
        EXPECT_NE(write.error.find("o banco de dados " + Db() + " é somente leitura"),
                  std::string::npos)
            << write.error;
        EXPECT_NE(write.error.find("GravaFilialTeste não foi executado e nada foi gravado"),
                  std::string::npos)
            << write.error;
        EXPECT_EQ(BranchName(), "Filial Guarulhos");

        // The same read after the refusal: the connections still serve.
        EXPECT_TRUE(client.Rpc(token, "GetParamComis", {"0001"}).ok);
        // Stopped first, so that the comparison also covers whatever closing the connections might
        // do to the file.
        server_->Stop();
        EXPECT_EQ(FileBytes(file_), before);
    }
}

TEST_F(ReadOnlyDatabaseTest, AnotherSchemaVersionIsRefusedAtStartAndLeftAsItWas) {
    const int latest = appserver::LatestSchemaVersion();
    struct Case {
        const char* name;
        int version;
        const char* message;
    };
    const Case cases[] = {
        {"older", latest - 1, "older than this server's"},
        {"newer", latest + 1, "newer than this server knows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewDatabase();
        SetSchemaVersion(c.version);
        Lock(Locked::FileAndFolder);
        // A plain try is used instead of EXPECT_THROW because the text of the exception is checked
        // as well.
        try {
            StartServer();
            ADD_FAILURE() << "the server started on schema version " << c.version;
        } catch (const Exception& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("The database " + Db() + " is read-only"), std::string::npos)
                << message;
            // If the latest version were 5, the older case would expect "schema version 4, older
            // than this server's (5)".
            EXPECT_NE(message.find("schema version " + std::to_string(c.version) + ", " +
                                   c.message + " (" + std::to_string(latest) + ")"),
                      std::string::npos)
                << message;
        }
        // The version is read back from the file with a fresh session: a refused start must not
        // have migrated it or recorded another version.
        auto target = appserver::ParseDb(Db());
        EXPECT_EQ(appserver::SchemaVersion(*appserver::OpenSession(target), *target.dialect),
                  c.version);
    }
}

} // namespace
} // namespace testing_appserver
