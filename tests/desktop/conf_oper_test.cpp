// The supervisor's release dialog in Qt: the operator types a supervisor's code and password
// (shown as "*"), a wrong one keeps the dialog open with the password selected, the right one
// closes it with the release given.
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

#include "desktop_fixture.h"
#include "module/server/net_connection.h"
#include "operations/frm_conf_oper.h"
#include "platform/data/clock.h"
#include "server_fixture.h"

namespace {

using fixture::FixtureDay;

class ConfOperDesktopTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
        frmConfOper = nullptr;
        boIdCriado = false;
        server = std::make_unique<TFixtureServer>();
        server->Login();
        appserver::AddOperator(server->Db().Location(), "CARL", "Carla Mendes Rocha",
                               TFixtureServer::Password(), appserver::PasswordCost::Minimal, "01");
        server->Db().Exec("UPDATE PARAMCOMIS SET DTBLOQDEL = :d, CDGRUPOPALTDEL = '01' "
                          "WHERE CDFILIAL = '0001'",
                          {Variant::FromDateTime(FixtureDay())});
        const THostConfig config = server->Config();
        net.SetHost(config.serverHost);
        net.SetPort(config.serverPort);
        net.Connect();
    }
    void TearDown() override {
        DesktopTest::TearDown();
        server.reset();
        PlatformClock::UseSystem();
    }

    std::unique_ptr<TFixtureServer> server;
    TNetConnection net;
};

TEST_F(ConfOperDesktopTest, TheOperatorConfirmsWithTheSupervisorsPassword) {
    std::string seen;
    player->Click("OK"); // the wrong password's message
    QTimer::singleShot(50, [&] {
        TfrmConfOper& d = *frmConfOper;
        auto* code = WidgetOf<QLineEdit>(d.medCdOperador);
        auto* password = WidgetOf<QLineEdit>(d.edtSenha);
        auto* name = WidgetOf<QLineEdit>(d.edtNmOper);
        auto* confirm = WidgetOf<QToolButton>(d.sbtConfirma);
        if (!(code && password && name && confirm)) {
            ADD_FAILURE() << "widgets " << !!code << !!password << !!name << !!confirm;
            d.Close();
            return;
        }
        QWidget* window = Qt().WidgetOf(&d);
        seen += S(window->windowTitle()) + "|";
        code->setFocus();
        QTest::keyClicks(code, "CARL");
        QTest::keyClick(code, Qt::Key_Tab);
        QTest::keyClicks(password, "errada");
        seen += S(code->text()) + "|" + S(name->text()) + "|" + S(password->displayText()) + "|";
        if (const char* shots = std::getenv("ATE_SHOTS"))
            window->grab().save(QString::fromUtf8(shots) + "/conf_oper.png");
        QTest::mouseClick(confirm, Qt::LeftButton);
        Settle();
        // The message box has closed; the dialog is open with the password field focused and
        // its text selected.
        seen += std::string(window->isVisible() ? "open" : "closed") + "|" +
                std::to_string(d.edtSenha->SelStart()) + "," +
                std::to_string(d.edtSenha->SelLength()) + "|" +
                (window->focusWidget() == password ? "focused" : "") + "|";
        // The server makes a second try wait a second after a wrong password.
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0, 2));
        password->selectAll(); // the person retypes the whole password
        QTest::keyClicks(password, QString::fromStdString(TFixtureServer::Password()));
        QTest::mouseClick(confirm, Qt::LeftButton);
        if (frmConfOper && !frmConfOper->ModalDone()) {
            ADD_FAILURE() << "the dialog stayed open: " << player->Trace();
            frmConfOper->Close();
        }
    });
    bool confirmed = false;
    EXPECT_TRUE(Application->RunUserAction([&] {
        confirmed = CriaConfOper(
            "01", {&net, "0001", "0003", "1234", "01", Variant::FromDateTime(FixtureDay())});
    }));
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(seen, "Atendimento|CARL|Carla Mendes Rocha|******|open|0,6|focused|");
    EXPECT_NE(player->Trace().find("Senha inválida."), std::string::npos) << player->Trace();
}

} // namespace
