// The host's login: its settings file, the session on the application server and the login
// context the screens read, and the dialog a person uses.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/login_dialog.h"
#include "desktop_fixture.h"
#include "module/host/login.h"
#include "module/server/net_connection.h"
#include "platform/data/exceptions.h"
#include "server_fixture.h"

namespace {

// Returns the whole file as one string. A file that can't be opened gives an empty string, so a
// check that some text is absent needs another check, beside it, that the file was really written.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own settings folder and an empty login context. The context is shared by the
// whole process, so it is cleared on both sides of a test; a session left there would otherwise
// show up in the next one.
class LoginTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // Process id and test name together keep runs side by side from sharing files. The folder
        // is only named and emptied here, not created: SaveHostConfig has to make it, and the
        // "ate" folder inside it, on the first save.
        dir = std::filesystem::temp_directory_path() /
              ("ate_login_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        SetLoginContext({});
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        SetLoginContext({});
        DesktopTest::TearDown();
    }
    // The path HostConfigPath must give when XDG_CONFIG_HOME is the test's folder. The dialog
    // tests pass it in directly and so leave the environment alone.
    std::string ConfigPath() const { return (dir / "ate" / "host.conf").string(); }
    std::filesystem::path dir;
};

TEST_F(LoginTest, TheSettingsFileLivesUnderTheUsersConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the text getenv pointed to. From here on the
    // pointer only tells whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(HostConfigPath(), ConfigPath());
    // A variable that was unset has to be removed again, as an empty value is not the same as
    // none.
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    // Host and port differ from the defaults checked at the end, so a field lost in saving or
    // loading can't pass unnoticed. The picture holds semicolons and ends in a blank: a loader
    // that split or trimmed values would change it.
    THostConfig config;
    config.operatorCode = "JOAO";
    config.branch = "0002";
    config.serverHost = "10.0.0.5";
    config.serverPort = 9100;
    config.branchLocked = true;
    config.servicePicture = "!9.99.999;1; ";
    SaveHostConfig(ConfigPath(), config);
    THostConfig back = LoadHostConfig(ConfigPath());
    EXPECT_EQ(back.operatorCode, "JOAO");
    EXPECT_EQ(back.branch, "0002");
    EXPECT_EQ(back.serverHost, "10.0.0.5");
    EXPECT_EQ(back.serverPort, 9100);
    EXPECT_TRUE(back.branchLocked);
    EXPECT_EQ(back.servicePicture, "!9.99.999;1; ");
    // No database is kept: the screens' queries run on the server. A location an earlier
    // version kept is left out, and goes at the next save.
    EXPECT_EQ(ReadFile(ConfigPath()).find("database"), std::string::npos);
    {
        // Written straight into the file, after the lines SaveHostConfig made. Loading has to pass
        // over the unknown key and still read the rest, which the port check below confirms.
        std::ofstream old(ConfigPath(), std::ios::app);
        old << "database=postgresql://ate:s3cr3t@db/ate\n";
    }
    // Saving writes the file anew from the loaded fields, so a line that has no field disappears.
    SaveHostConfig(ConfigPath(), LoadHostConfig(ConfigPath()));
    EXPECT_EQ(ReadFile(ConfigPath()).find("s3cr3t"), std::string::npos);
    EXPECT_EQ(LoadHostConfig(ConfigPath()).serverPort, 9100);
    // A missing file gives the defaults.
    THostConfig none = LoadHostConfig((dir / "missing.conf").string());
    EXPECT_EQ(none.serverHost, "127.0.0.1");
    EXPECT_EQ(none.serverPort, 8093);
}

TEST_F(LoginTest, ASessionFillsTheLoginContext) {
    TFixtureServer server;
    // Given in lower case and without zeros: the context must hold "ANA" for "ana" and "0001" for
    // "1".
    THostConfig config = server.Config("ana", "1");
    OpenHostSession(config, server.Password());
    const TLoginContext& login = LoginContext();
    EXPECT_EQ(Operador(), "ANA");
    EXPECT_EQ(FiliProc(), "0001");
    EXPECT_EQ(NomeFiliProc(), "Recife");
    EXPECT_FALSE(ModuFili());
    EXPECT_EQ(WebURL(), server.Server().Host());
    EXPECT_EQ(WebPort(), server.Server().Port());
    EXPECT_EQ(login.sessionToken.size(), 64u);
}

// A list of servers: the first that answers opens the session; the screens get the list, and
// the logout ends the session.
TEST_F(LoginTest, AListOfServersGoesOnPastOneThatIsDownAndTheLogoutEndsTheSession) {
    TFixtureServer server;
    THostConfig config = server.Config();
    const std::string up = server.Server().Host() + ":" + std::to_string(server.Server().Port());
    // Nothing listens on port 1, so the first entry fails and the second is tried. The blank after
    // the comma must not become part of the host.
    config.serverHost = "127.0.0.1:1, " + up;
    OpenHostSession(config, server.Password());
    // The context keeps the whole list, not just the server that answered; a new connection goes
    // through it again, and Where tells which entry it reached.
    EXPECT_EQ(WebURL(), config.serverHost);
    const std::string token = SessionToken();
    ASSERT_EQ(token.size(), 64u);
    TNetConnection net;
    net.SetHost(WebURL());
    net.SetPort(WebPort());
    net.Connect();
    EXPECT_EQ(net.Where(), up);
    // The same call succeeds before the logout, so the 401 afterwards comes from the ended session
    // and not from the call itself.
    EXPECT_NO_THROW(net.Call("GetParamComis", {"0001"}));

    CloseHostSession();
    EXPECT_EQ(SessionToken(), "");
    try {
        net.Call("GetParamComis", {"0001"});
        ADD_FAILURE() << "the session outlived the logout";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Status(), 401);
    }

    // The port of the second entry is the word "porta" and its host is "servidor", which is why
    // both words appear twice in the message: once as text, once as the value.
    config.serverHost = "127.0.0.1:1,servidor:porta";
    try {
        OpenHostSession(config, server.Password());
        ADD_FAILURE() << "a wrong entry was taken";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "A porta porta do servidor de aplicação servidor não é uma porta válida.");
    }
}

TEST_F(LoginTest, ARefusedLoginSaysWhyAndLeavesNoSession) {
    TFixtureServer server;
    struct Case {
        const char* what;
        THostConfig config;
        std::string password;
        std::string message;
    };
    // A copy of a working configuration with just the port changed, so the refusal can have no
    // other cause.
    THostConfig stopped = server.Config();
    stopped.serverPort = 1; // nothing listens there
    // A wrong password and an unknown operator must give the same message, so the answer doesn't
    // tell which of the two was wrong. Messages are matched as a part of the text; for the stopped
    // server only the address is required.
    const Case cases[] = {
        {"wrong password", server.Config(), "errada", "Operador ou senha inválidos."},
        {"unknown operator", server.Config("ZECA"), server.Password(),
         "Operador ou senha inválidos."},
        {"unknown branch", server.Config("ANA", "0099"), server.Password(),
         "Filial não cadastrada."},
        {"no operator", server.Config(""), server.Password(), "Informe o operador."},
        {"no server", stopped, server.Password(), "127.0.0.1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            OpenHostSession(c.config, c.password);
            ADD_FAILURE() << "the login was accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // SetUp emptied the context, so a token found here could only come from a login that was
        // refused.
        EXPECT_EQ(SessionToken(), "");
    }
}

TEST_F(LoginTest, TheDialogLogsInAndKeepsTheSettingsButNotThePassword) {
    TFixtureServer server;
    TLoginDialog dialog(ConfigPath());
    dialog.show();
    // Finds a field by its object name and gives null when there is none, which the check on
    // "edtBanco" relies on.
    auto field = [&](const char* name) { return dialog.findChild<QLineEdit*>(name); };
    field("edtServidor")->setText(Q(server.Server().Host()));
    dialog.findChild<QSpinBox*>("spnPorta")->setValue(server.Server().Port());
    // No database is asked for: the operator, password, branch and server are all it takes.
    EXPECT_EQ(field("edtBanco"), nullptr);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_EQ(S(label->text()).find("Banco de dados"), std::string::npos) << S(label->text());
    QTest::keyClicks(field("edtOperador"), "ana");
    QTest::keyClicks(field("edtFilial"), "1");
    QTest::keyClicks(field("edtSenha"), "errada");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnEntrar"), Qt::LeftButton);
    auto* error = dialog.findChild<QLabel*>("lblErro");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(S(error->text()), "Operador ou senha inválidos.");
    // The settings are written only after a session opens; a refused attempt leaves no file.
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));

    // Key clicks add to the text already there, so the refused password has to go first.
    field("edtSenha")->clear();
    QTest::keyClicks(field("edtSenha"), Q(server.Password()));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnEntrar"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Operador(), "ANA");
    EXPECT_EQ(FiliProc(), "0001");
    const std::string saved = ReadFile(ConfigPath());
    // The file gets the operator and branch as the session holds them, not as typed. The line end
    // in the searched text keeps a longer value from matching.
    EXPECT_NE(saved.find("operator=ANA\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("branch=0001\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("port=" + std::to_string(server.Server().Port()) + "\n"),
              std::string::npos);
    EXPECT_EQ(saved.find("database"), std::string::npos) << saved;
    EXPECT_EQ(saved.find(server.Password()), std::string::npos);
    EXPECT_EQ(saved.find("errada"), std::string::npos);
    EXPECT_TRUE(field("edtSenha")->text().isEmpty());

    // The next login starts from what was kept, the password field empty and focused.
    TLoginDialog next(ConfigPath());
    EXPECT_EQ(S(next.findChild<QLineEdit*>("edtOperador")->text()), "ANA");
    EXPECT_EQ(S(next.findChild<QLineEdit*>("edtFilial")->text()), "0001");
    EXPECT_EQ(next.findChild<QSpinBox*>("spnPorta")->value(), server.Server().Port());
}

} // namespace
