// The flight page in the real window: the operator sees the flight data of the chosen
// segment, changes its times and posts them with the toolbar's confirm, and cancels the flight
// with charge, the header's colour following the situation.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "appserver/store.h"
#include "desktop/main_window.h"
#include "desktop_fixture.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/clock.h"
#include "server_fixture.h"

namespace {

using fixture::FixtureDay;

class FlightDesktopTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
        Screen->SetSize(1280, 1024);
        ResetUnitState();
        server = std::make_unique<TFixtureServer>();
        server->Login();
        // G3's aircraft at the branch: the equipment the plans fly with and its prefix.
        server->Db().Exec("INSERT INTO EQUIPCIA VALUES ('0001', '0003', '0001')");
        server->Db().Exec("INSERT INTO PREFIXOCIA VALUES ('0001', '0003', 'PR-GUA', '0001')");
        window = std::make_unique<TMainWindow>(Qt());
        Qt().SetMdiArea(window->Mdi());
        Qt().SetMainWindow(window.get());
        window->resize(1100, 760);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Settle();
    }
    void TearDown() override {
        DesktopTest::TearDown();
        window.reset();
        server.reset();
        PlatformClock::UseSystem();
    }
    template <class W> W* In(TComponent* c) { return WidgetOf<W>(c); }
    void TypeAndLeave(TComponent* field, const QString& text) {
        QWidget* w = In<QWidget>(field);
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Tab);
        Settle();
    }
    // The plan screen on G3 1234's first segment, its flight page shown.
    TfrmAlteraPlano& OpenFlightPage() {
        window->findChild<QAction*>("actAlteraPlano")->trigger();
        Settle();
        EXPECT_NE(frmAlteraPlano, nullptr) << player->Trace();
        TfrmAlteraPlano& frm = *frmAlteraPlano;
        TypeAndLeave(frm.medFilial, "1");
        TypeAndLeave(frm.depPlanoVoo, "18122026");
        TypeAndLeave(frm.medSgCia, "g3");
        TypeAndLeave(frm.medNrVoo, "1234");
        QTest::keyClick(In<QComboBox>(frm.cbbTrecho), Qt::Key_Tab);
        Settle();
        QTabBar* tabs = In<QTabWidget>(frm.pgcPadrao)->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        Settle();
        return frm;
    }
    std::string Stored(const std::string& column) {
        auto session = appserver::OpenSession(appserver::ParseDb(server->Db().Location()));
        DataPacket p = appserver::QueryPacket(*session,
                                              "SELECT " + column +
                                                  " FROM PLANOVOO WHERE CDCIA = '0003' AND "
                                                  "NRVOO = '1234' AND CDTRECHO = '01'",
                                              {}, {{"X", FieldKind::Text, 0}});
        return p.rows.empty() || p.rows[0].values[0].IsNull() ? "" : p.rows[0].values[0].AsString();
    }

    std::unique_ptr<TFixtureServer> server;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(FlightDesktopTest, TheOperatorChangesTheTimesAndCancelsTheFlightWithCharge) {
    TfrmAlteraPlano& frm = OpenFlightPage();
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(S(In<QLineEdit>(frm.edtSgEquip)->text()), "B738");
    EXPECT_EQ(S(In<QLineEdit>(frm.dbeSgPrefixo)->text()), "PR-GUA");
    EXPECT_TRUE(In<QRadioButton>(frm.rdbPendente)->isChecked());
    EXPECT_FALSE(In<QRadioButton>(frm.rdbPendente)->isEnabled());

    TypeAndLeave(frm.dbeKdtPouso, "0800");
    TypeAndLeave(frm.dbekdtDeco, "0900");
    TypeAndLeave(frm.dbeDeco, "1015");
    EXPECT_FALSE(In<QRadioButton>(frm.rdbCancCob)->isEnabled()); // editing
    QTest::mouseClick(In<QToolButton>(frm.sbtConfirmar), Qt::LeftButton);
    Settle();
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(Stored("HRPREVDECPV || QTHRKDTCARPV || QTHRKDTDESPV"), "101508000900");
    EXPECT_TRUE(In<QRadioButton>(frm.rdbCancCob)->isEnabled());

    player->Click("Sim");
    player->Click("OK");
    QTest::mouseClick(In<QRadioButton>(frm.rdbCancCob), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Stored("IDSITABASPV"), "4");
    EXPECT_TRUE(In<QRadioButton>(frm.rdbCancCob)->isChecked());
    EXPECT_NE(player->Trace().find("Cancelamento efetuado com sucesso."), std::string::npos)
        << player->Trace();
    // Cancelled with charge: the header in aqua.
    EXPECT_EQ(In<QLineEdit>(frm.medSgCia)->palette().color(QPalette::Text), QColor(0, 255, 255));
}

} // namespace
