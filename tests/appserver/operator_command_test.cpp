// The operator command: operators added, disabled, given a new password and grouped from the
// console, as the login then sees them; and the check that keeps a database nobody can log in
// to from being created.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "appserver/operator_command.h"
#include "http_client.h"
#include "platform/data/exceptions.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

using appserver::PasswordCost;
using appserver::RunOperatorCommand;

// Runs the command in-process on the database the started server works on, so a test changes
// operators through Run and sees the effect through a real login. What the last Run printed, and
// the prompts it showed, stay in the members until the next Run clears them.
class OperatorCommandTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // server would be started for a backend that is being skipped.
        if (IsSkipped())
            return;
        StartServer();
    }
    // Runs the command with `secrets` as what the operator types at each prompt.
    int Run(const std::vector<std::string>& words, std::vector<std::string> secrets = {}) {
        // Each run starts with empty streams and prompts, so an expectation can't match text left
        // by an earlier one. A test has to look at out_ before it calls Run again.
        out_.str("");
        err_.str("");
        prompts_.clear();
        // Hands out the secrets in order, one per prompt, from Run's own copy of the list. When
        // they run out it throws, which is how a case with no secrets plays a console that can't
        // be read.
        auto reader = [&](const std::string& prompt) {
            prompts_.push_back(prompt);
            if (secrets.empty())
                throw Exception("No password could be read from the terminal.");
            std::string next = secrets.front();
            secrets.erase(secrets.begin());
            return next;
        };
        return RunOperatorCommand(words, Db(), reader, out_, err_, PasswordCost::Minimal);
    }
    unsigned LoginStatus(const std::string& code, const std::string& password) {
        // A new client for each attempt, so nothing from an earlier login can influence this one.
        TestClient client(Port());
        client.Login(code, password, "0001");
        return client.last.status;
    }
    std::ostringstream out_, err_;
    std::vector<std::string> prompts_;
};

TEST_P(OperatorCommandTest, AnAddedOperatorLogsInUntilDisabledAndAgainWithANewPassword) {
    ASSERT_EQ(
        Run({"add", "MARIA", "--name", "Maria Souza", "--group", "01"}, {"s3nha-boa", "s3nha-boa"}),
        0)
        << err_.str();
    // One prompt for the password and one for its repetition.
    EXPECT_EQ(prompts_.size(), 2u);
    EXPECT_EQ(LoginStatus("MARIA", "s3nha-boa"), 200u);
    ASSERT_EQ(Run({"list"}), 0) << err_.str();
    // A listed operator is one line of tab-separated code, name, state and groups. With the
    // newline in the searched text the groups have to end there: "01,02" would not match.
    EXPECT_NE(out_.str().find("MARIA\tMaria Souza\tenabled\t01\n"), std::string::npos)
        << out_.str();

    ASSERT_EQ(Run({"disable", "MARIA"}), 0) << err_.str();
    EXPECT_EQ(LoginStatus("MARIA", "s3nha-boa"), 401u);
    ASSERT_EQ(Run({"disable", "MARIA"}), 0) << err_.str(); // twice is once
    ASSERT_EQ(Run({"list"}), 0);
    EXPECT_NE(out_.str().find("MARIA\tMaria Souza\tdisabled\t01\n"), std::string::npos)
        << out_.str();

    // No enabling command is run, so it is the new password that lets the disabled operator in
    // again.
    ASSERT_EQ(Run({"password", "MARIA"}, {"outra-senha", "outra-senha"}), 0) << err_.str();
    EXPECT_EQ(LoginStatus("MARIA", "s3nha-boa"), 401u);
    EXPECT_EQ(LoginStatus("MARIA", "outra-senha"), 200u);
    EXPECT_EQ(LoginStatus("ANA", FixturePassword()), 200u); // the others untouched
}

TEST_P(OperatorCommandTest, GroupMembershipsAreAddedAndRemoved) {
    ASSERT_EQ(Run({"group", "add", "ANA", "07"}), 0) << err_.str();
    ASSERT_EQ(Run({"group", "add", "ANA", "08"}), 0) << err_.str();
    ASSERT_EQ(Run({"list"}), 0);
    // Several groups share the last column, joined by commas without spaces.
    EXPECT_NE(out_.str().find("ANA\tAna Lima\tenabled\t07,08\n"), std::string::npos) << out_.str();
    ASSERT_EQ(Run({"group", "remove", "ANA", "07"}), 0) << err_.str();
    ASSERT_EQ(Run({"list"}), 0);
    EXPECT_NE(out_.str().find("ANA\tAna Lima\tenabled\t08\n"), std::string::npos) << out_.str();
}

TEST_P(OperatorCommandTest, RefusalsChangeNothing) {
    // `secrets` answers the prompts and `said` is a piece of the expected error text. Status 2
    // stands for a command line that is itself wrong (no command, an unknown one, a password given
    // as an option), status 1 for a well-formed request that is refused.
    struct Case {
        const char* what;
        std::vector<std::string> words, secrets;
        int status;
        const char* said;
    };
    // The cases run in order on one database, so a refusal that did leave something behind could
    // also upset a later case. ANA and ZEZE get two equal passwords, so a mismatch can't be what
    // refuses them.
    const Case cases[] = {
        {"passwords differ", {"add", "BETO"}, {"um", "dois"}, 1, "differ"},
        {"empty password", {"add", "BETO"}, {"", ""}, 1, "empty password"},
        {"no terminal", {"add", "BETO"}, {}, 1, "No password could be read"},
        {"password on the command line", {"add", "BETO", "--password", "x"}, {}, 2, "never given"},
        {"existing operator", {"add", "ANA"}, {"x", "x"}, 1, "exists already"},
        {"unknown operator", {"password", "ZEZE"}, {"x", "x"}, 1, "no operator ZEZE"},
        {"disable unknown", {"disable", "ZEZE"}, {}, 1, "no operator ZEZE"},
        {"group too long", {"group", "add", "ANA", "123"}, {}, 1, "one or two characters"},
        {"no command", {}, {}, 2, "say what to do"},
        {"unknown command", {"delete", "ANA"}, {}, 2, "unknown operator command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.words, c.secrets), c.status);
        EXPECT_NE(err_.str().find(c.said), std::string::npos) << err_.str();
    }
    // "um" is the first password typed for BETO in the case where the two differ, so this login
    // would succeed if it had been stored before the comparison.
    EXPECT_EQ(LoginStatus("BETO", "um"), 401u);
    EXPECT_EQ(LoginStatus("ANA", FixturePassword()), 200u);
    // A 401 can't tell a missing operator from a disabled one; the list shows that no row was
    // left.
    ASSERT_EQ(Run({"list"}), 0);
    EXPECT_EQ(out_.str().find("BETO"), std::string::npos) << out_.str();
}

TEST_P(OperatorCommandTest, ADatabaseWithoutAnEnabledOperatorIsSaidToBeUnusable) {
    // An empty answer means somebody can log in. The fixture has two enabled operators, ANA and
    // JOAO: with one disabled the answer stays empty, with both it becomes a reason.
    EXPECT_EQ(appserver::WhyNobodyCanLogIn(Db()), "");
    ASSERT_EQ(Run({"disable", "ANA"}), 0);
    EXPECT_EQ(appserver::WhyNobodyCanLogIn(Db()), "");
    ASSERT_EQ(Run({"disable", "JOAO"}), 0);
    const std::string why = appserver::WhyNobodyCanLogIn(Db());
    EXPECT_NE(why.find("no enabled operator"), std::string::npos) << why;
    EXPECT_NE(why.find("operator add"), std::string::npos) << why;
}

// Stands outside the fixture because it needs a path with no database behind it, and so no server
// and no prepared data.
TEST(OperatorCommandFreshDb, AMissingDatabaseIsNotCreatedUntilAnOperatorIsAdded) {
    // The process id keeps runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("ate-operator-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "ate.db").string();
    const std::string db = "sqlite:" + file;
    const std::string why = appserver::WhyNobodyCanLogIn(db);
    EXPECT_NE(why.find("does not exist yet"), std::string::npos) << why;
    EXPECT_NE(why.find("ate-appserver --db " + db + " operator add"), std::string::npos) << why;
    // SQLite normally creates a missing file when it opens it, so this fails if the check opens
    // the database before looking for the file.
    EXPECT_FALSE(std::filesystem::exists(file));

    std::ostringstream out, err;
    // Gives the same answer at each prompt, so the repetition matches.
    auto reader = [](const std::string&) { return std::string("primeira"); };
    // Adding the first operator creates the database too; the name and the group may be left out.
    ASSERT_EQ(RunOperatorCommand({"add", "CHEFE"}, db, reader, out, err, PasswordCost::Minimal), 0)
        << err.str();
    EXPECT_EQ(appserver::WhyNobodyCanLogIn(db), "");
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Backends, OperatorCommandTest, ::testing::ValuesIn(Backends()),
                         BackendName);

} // namespace
} // namespace testing_appserver
