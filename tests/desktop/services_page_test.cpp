// The services page in the real window: the operator opens it on a loaded plan, sees the plan's
// services in the grid with its columns, and changes a service's proportion type in the strip's
// list; the requested quantity comes from the server and the derived ones follow.
#include <QComboBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "desktop/main_window.h"
#include "desktop_fixture.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/clock.h"
#include "platform/data/dataset.h"
#include "server_fixture.h"

namespace {

using fixture::FixtureDay;

// Loads a plan by typing its key into the real window, opens the services page and changes a
// service's proportion type through the combo. Each step is followed by Settle, so that the events
// it set off are handled before the next check. The checks compare the dataset's fields with what
// the grid displays. The window is destroyed before the server it works with.
class ServicesPageTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
        Screen->SetSize(1280, 1024);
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

TEST_F(ServicesPageTest, TheOperatorSwitchesAServicesProportionAndSeesTheQuantitiesFollow) {
    window->findChild<QAction*>("actAlteraPlano")->trigger();
    Settle();
    ASSERT_NE(frmAlteraPlano, nullptr) << player->Trace();
    TfrmAlteraPlano& frm = *frmAlteraPlano;
    // The key fields are filled in the order a person would, each one left again so that its exit
    // handling runs. The masked date takes bare digits.
    TypeAndLeave(frm.medFilial, "1");
    TypeAndLeave(frm.depPlanoVoo, "18122026");
    TypeAndLeave(frm.medSgCia, "g3");
    TypeAndLeave(frm.medNrVoo, "1234");
    QTest::keyClick(WidgetOf<QComboBox>(frm.cbbTrecho), Qt::Key_Tab);
    Settle();
    auto* pages = WidgetOf<QTabWidget>(frm.pgcPadrao);
    // Clicks the tab itself, so the page change goes through the same path as a person's click.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(1).center());
    Settle();
    ASSERT_EQ(frm.pgcPadrao->ActivePage(), frm.tshServico) << player->Trace();
    Shot("services-page");

    auto* grid = WidgetOf<QTableView>(frm.dbgServPlanoLog);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->columnCount(), 16);
    EXPECT_EQ(S(grid->model()->headerData(0, Qt::Horizontal).toString()), "Sit.");
    EXPECT_EQ(S(grid->model()->headerData(1, Qt::Horizontal).toString()), "Código");
    EXPECT_EQ(S(grid->model()->headerData(7, Qt::Horizontal).toString()), "Solicitada");
    EXPECT_EQ(S(grid->model()->headerData(13, Qt::Horizontal).toString()), "Preço Unit.");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(S(grid->model()->index(0, 1).data().toString()), "1.01.001");

    auto* list = WidgetOf<QComboBox>(frm.cbbProporcao);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(S(list->itemText(0)), "1 por Pax");
    EXPECT_EQ(list->currentIndex(), 0) << "the row's type";
    // Qt emits activated only for a person's choice, not for setCurrentIndex, so the test emits it
    // itself. Index 4 is stored as the code "5", and the requested quantity drops to 0.
    emit list->activated(4); // "Qtde. Fixa"
    Settle();
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(frm.cdsServPlano->FieldByName("IDTIPSCBOSP").AsString(), "5");
    EXPECT_EQ(frm.cdsServPlano->FieldByName("QTSESOLICSP").AsFloat(), 0);
    emit list->activated(0); // "1 por Pax": the server computes the class's 150
    Settle();
    EXPECT_EQ(player->Trace(), "");
    // The quantity was 0 just before, so the 150 can't be left over from the loaded row.
    EXPECT_EQ(frm.cdsServPlano->FieldByName("QTSESOLICSP").AsFloat(), 150);
    EXPECT_EQ(frm.cdsServPlano->FieldByName("QTATUAPRODSP").AsFloat(), 150);
    EXPECT_EQ(S(grid->model()->index(0, 7).data().toString()), "150.00");
    // Drops the row's unsaved edit before the window is torn down.
    frm.cdsServPlano->Cancel();
    Settle();
}

} // namespace
