// The forecast page in the real window: the operator changes a class's passengers in the grid
// and posts, sees the log, adds a class, cancels one (painted red) and deletes it, with the
// toolbar's buttons and the Qt message boxes.
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "desktop/main_window.h"
#include "desktop_fixture.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/clock.h"
#include "platform/data/dataset.h"
#include "server_fixture.h"

namespace {

using fixture::FixtureDay;

class ForecastWindowTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
        Screen->SetSize(1280, 1024);
        ResetUnitState();
        server = std::make_unique<TFixtureServer>();
        server->Login();
        // Before the airline's limit, with room in every class.
        PlatformClock::Set(FixtureDay() + EncodeTime(6, 0));
        for (const char* cls : {"01", "02", "03"})
            server->Db().Exec("INSERT INTO CONFIGVOO VALUES ('0001', '0003', '1234', '01', :k, "
                              "500, 0)",
                              {cls});
        server->Db().Exec("INSERT INTO CLASSECIA VALUES ('0003', '03', 'F', 'Primeira', '1')");
        // C has a service of its own, so that cancelling the class shows.
        server->Db().Exec("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                          "DTHRPLAVOOPV, NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, "
                          "IDTIPSCBOSP) VALUES ('0001', '0003', '1234', '01', :d, 2, '02', "
                          "'S001', '1', '1')",
                          {Variant::FromDateTime(FixtureDay())});
        window = ShowMainWindow();
    }
    void TearDown() override {
        DesktopTest::TearDown();
        window.reset();
        server.reset();
        PlatformClock::UseSystem();
    }
    template <class W> W* In(TComponent* c) { return WidgetOf<W>(c); }
    std::string Rows(QTableView* view, int columns) {
        std::string text;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            for (int c = 0; c < columns; ++c)
                text += (c ? "," : "") + S(view->model()->index(r, c).data().toString());
            text += "|";
        }
        return text;
    }
    void ClickCell(QTableView* view, int row, int col) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, col)).center());
        Settle();
    }
    void Press(TControl* button) {
        auto* b = In<QToolButton>(button);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        b->click();
        Settle();
    }
    // Whether the cell shows some pure red pixel (the text of a cancelled class).
    static bool RedIn(QTableView* view, int row, int col) {
        QImage image = view->viewport()->grab().toImage();
        QRect cell = view->visualRect(view->model()->index(row, col));
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (image.pixelColor(x, y) == QColor(255, 0, 0))
                    return true;
        return false;
    }

    std::unique_ptr<TFixtureServer> server;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(ForecastWindowTest, AnOperatorChangesAddsCancelsAndDeletesClasses) {
    window->findChild<QAction*>("actAlteraPlano")->trigger();
    Settle();
    ASSERT_NE(frmAlteraPlano, nullptr) << player->Trace();
    TfrmAlteraPlano& frm = *frmAlteraPlano;
    TypeAndLeave(frm.medFilial, "1");
    TypeAndLeave(frm.depPlanoVoo, "18122026");
    TypeAndLeave(frm.medSgCia, "g3");
    TypeAndLeave(frm.medNrVoo, "1234");
    QTest::keyClick(In<QWidget>(frm.cbbTrecho), Qt::Key_Tab);
    Settle();
    auto* grid = In<QTableView>(frm.dbgPadrao);
    auto* log = In<QTableView>(frm.dbgLogPrevPax);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(S(log->model()->headerData(0, Qt::Horizontal).toString()), "Qtde Pax");
    EXPECT_EQ(Rows(grid, 2), "Y,150|C,12|");

    // Y's passengers: typed into the cell and confirmed with the toolbar.
    ClickCell(grid, 0, 1);
    QTest::keyClicks(grid, "160");
    QTest::keyClick(grid, Qt::Key_Return);
    Settle();
    Press(frm.sbtConfirmar);
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(Rows(grid, 2), "Y,160|C,12|");
    EXPECT_EQ(frm.cdsPrevisaoPax->ChangeCount(), 0);
    ClickCell(grid, 1, 0);
    ClickCell(grid, 0, 0);
    EXPECT_EQ(Rows(log, 1), "160|");

    // A new class F with 8 passengers.
    Press(frm.sbtIncluir);
    QTest::keyClicks(grid, "F");
    QTest::keyClick(grid, Qt::Key_Tab);
    Settle();
    QTest::keyClicks(grid, "8");
    QTest::keyClick(grid, Qt::Key_Return);
    Settle();
    Press(frm.sbtConfirmar);
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(Rows(grid, 2), "Y,160|C,12|F,8|");

    // Cancelling C: its row turns red and the command goes off for it.
    ClickCell(grid, 1, 0);
    player->Click("Sim");
    Press(frm.sbtCancelClass);
    EXPECT_NE(player->Trace().find("Deseja cancelar todos os serviços da classe?"),
              std::string::npos)
        << player->Trace();
    ASSERT_TRUE(frm.cdsPrevisaoPax->Locate("CDCLASSE", "02"));
    Settle();
    EXPECT_EQ(frm.cdsPrevisaoPax->FieldByName("STSERVICO").AsString(), "Ca");
    EXPECT_TRUE(RedIn(grid, 1, 1));
    EXPECT_FALSE(RedIn(grid, 0, 1));
    EXPECT_FALSE(In<QToolButton>(frm.sbtCancelClass)->isEnabled());

    // Deleting C.
    player->ClearTrace();
    player->Click("Sim");
    Press(frm.sbtExcluir);
    EXPECT_NE(player->Trace().find("Confirma exclusão desta classe"), std::string::npos)
        << player->Trace();
    EXPECT_EQ(Rows(grid, 2), "Y,160|F,8|");
    EXPECT_EQ(player->Pending(), 0);
}

} // namespace
