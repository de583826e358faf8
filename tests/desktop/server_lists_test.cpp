// The screen's own lists after a login that names no database: the desktop reads them through
// the application server, in the login's session.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "desktop/main_window.h"
#include "desktop_fixture.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/clock.h"
#include "server_fixture.h"

namespace {

// Opens the plan screen in the main window after a login at the in-process server and uses its
// branch search. SetUp fixes the clock and resets the units before login and window; TearDown
// drops the window before the server its session uses.
class ServerListsTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        PlatformClock::Set(fixture::FixtureDay() + EncodeTime(8, 0));
        ResetUnitState();
        server = std::make_unique<TFixtureServer>();
        server->Login();
        window = ShowMainWindow();
    }
    void TearDown() override {
        DesktopTest::TearDown();
        window.reset();
        server.reset();
        PlatformClock::UseSystem();
    }
    std::unique_ptr<TFixtureServer> server;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(ServerListsTest, TheBranchSearchIsFilledByTheServer) {
    window->findChild<QAction*>("actAlteraPlano")->trigger();
    Settle();
    ASSERT_NE(frmAlteraPlano, nullptr) << player->Trace();
    TfrmAlteraPlano& frm = *frmAlteraPlano;

    // The choice is set before the click, as the click is what opens the list. Rows count from 0,
    // so 1 is 0002, Salvador.
    player->PickRow(1);
    QTest::mouseClick(WidgetOf<QWidget>(frm.btpFilial), Qt::LeftButton);
    Settle();
    EXPECT_EQ(player->Trace(), "Lista:Filial;");
    EXPECT_EQ(player->LastList(), "0001,Recife|0002,Salvador|");
    EXPECT_EQ(S(WidgetOf<QLineEdit>(frm.medFilial)->text()), "0002");
    EXPECT_EQ(S(WidgetOf<QLineEdit>(frm.edtFilial)->text()), "Salvador");
}

} // namespace
