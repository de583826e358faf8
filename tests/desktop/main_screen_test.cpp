// The host with the plan alteration package: the main window's menu loads the package and
// opens the main screen in the MDI area; the operator types the plan key in Qt and the
// forecast comes from the application server; the day's flights open a chosen plan.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <QGuiApplication>
#include <QScreen>

#include "desktop/login_dialog.h"
#include "desktop/main_window.h"
#include "desktop/package.h"
#include "desktop/screens/flights_screen.h"
#include "desktop_fixture.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/clock.h"
#include "platform/data/dataset.h"
#include "server_fixture.h"

namespace {

using fixture::FixtureDay;

// Runs the host against a fixture server with the clock stopped at 08:00 of the fixture day, so
// results that depend on the time repeat. The order counts: the session is opened before the main
// window, whose screens take branch and server from the login context.
class MainScreenTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
        // A fixed size makes the layout independent of the display the tests run on.
        Screen->SetSize(1280, 1024);
        // The package's unit state as right after it is loaded.
        ResetUnitState();
        server = std::make_unique<TFixtureServer>();
        server->Login();
        window = ShowMainWindow();
    }
    // The window goes before the server, so whatever it still does while closing finds the server
    // there. The clock is released last; left stopped, it would carry over into other tests of the
    // process.
    void TearDown() override {
        DesktopTest::TearDown();
        window.reset();
        server.reset();
        PlatformClock::UseSystem();
    }

    // Looks the action up by object name. A wrong name gives null, which the callers use without a
    // check.
    QAction* MenuEntry(const char* name) { return window->findChild<QAction*>(name); }
    // Opens the plan screen from the host's menu.
    TfrmAlteraPlano& OpenPlan() {
        // Triggering the action does what a click on the menu entry does. The form appears through
        // the package's global pointer once the pending events have run; if it doesn't, the trace
        // shows which message box came up instead.
        MenuEntry("actAlteraPlano")->trigger();
        Settle();
        EXPECT_NE(frmAlteraPlano, nullptr) << player->Trace();
        return *frmAlteraPlano;
    }
    // Gives the Qt widget behind a component, so that checks see what the person sees and not just
    // the component's own properties.
    template <class W> W* In(TComponent* c) { return WidgetOf<W>(c); }
    // Types into a field's widget and leaves it with Tab, as the person does.
    std::string Rows(QTableView* view, int columns) {
        // Cells are joined by commas and each row ends in a bar, as in "Y,150|C,12|"; an empty
        // table gives "". The text comes from the model, so rows scrolled out of view are
        // included.
        std::string text;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            for (int c = 0; c < columns; ++c)
                text += (c ? "," : "") + S(view->model()->index(r, c).data().toString());
            text += "|";
        }
        return text;
    }
    // Separators become "-" and the "&" of the shortcut letters stays, so the expected lists also
    // fix the grouping and the shortcuts.
    static std::vector<std::string> Texts(const QList<QAction*>& actions) {
        std::vector<std::string> texts;
        for (QAction* a : actions)
            texts.push_back(a->isSeparator() ? "-" : S(a->text()));
        return texts;
    }

    // Declared before the window because members are destroyed in reverse order: the window still
    // goes first if TearDown didn't reset them.
    std::unique_ptr<TFixtureServer> server;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(MainScreenTest, TheMenuEntryOpensTheScreenWithItsCaptionPagesMenusAndToolbar) {
    ASSERT_EQ(S(MenuEntry("actAlteraPlano")->text()), "Alteração do Plano de Vôo");
    TfrmAlteraPlano& frm = OpenPlan();
    EXPECT_EQ(player->Trace(), "");
    EXPECT_NE(TPackage::Get(PlanPackage).Path().find("/lib/libPKG_ATE01500.so"), std::string::npos);

    // Must stop the test on failure, as taking the front of an empty list is undefined.
    ASSERT_EQ(window->Mdi()->subWindowList().size(), 1);
    QMdiSubWindow* child = window->Mdi()->subWindowList().front();
    EXPECT_EQ(S(child->windowTitle()), "Alteração do Plano de Vôo");
    EXPECT_TRUE(child->isVisible());

    auto* pages = In<QTabWidget>(frm.pgcPadrao);
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(S(pages->tabText(0)), "Previsão de Pax");
    EXPECT_EQ(S(pages->tabText(1)), "Serviço");
    EXPECT_EQ(S(pages->tabText(2)), "Troca de Prefixo e Horário / Cancelamento");
    EXPECT_EQ(pages->currentIndex(), 0);

    // Searched inside the MDI child: the menu belongs to the plan screen, not to the main window.
    auto* bar = child->findChild<QMenuBar*>("mnuPrincipal");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Texts(bar->actions()), (std::vector<std::string>{"&Operação", "&Manutenção"}));
    // Only the first four entries are compared, so entries after the separator can change without
    // touching this test.
    std::vector<std::string> operation = Texts(bar->actions()[0]->menu()->actions());
    EXPECT_EQ(std::vector<std::string>(operation.begin(), operation.begin() + 4),
              (std::vector<std::string>{"&Previsão de Pax", "&Serviço",
                                        "&Troca de Prefixo e Horário/Cancelamento", "-"}));
    // Takes the last five entries: with nine, the indexes run from 4 to 8. Entries before them are
    // not compared.
    QList<QAction*> maintenance = bar->actions()[1]->menu()->actions();
    std::vector<std::string> tail;
    for (qsizetype i = maintenance.size() - 5; i < maintenance.size(); ++i)
        tail.push_back(maintenance[i]->isSeparator() ? "-" : S(maintenance[i]->text()));
    EXPECT_EQ(tail,
              (std::vector<std::string>{"-", "E&xcluir Vôo", "Cance&la Classe", "Cancela Se&rviço",
                                        "Re&gerar Serviços do Plano de Vôo"}));
    // The last four are the commands that the toolbar repeats as its first four buttons; no plan
    // is loaded yet, and both places must show them disabled.
    for (qsizetype i = maintenance.size() - 4; i < maintenance.size(); ++i)
        EXPECT_FALSE(maintenance[i]->isEnabled()) << S(maintenance[i]->text());

    // The toolbar: this screen's four buttons, disabled, with their hints, then print, help
    // and close, side by side; the screen code beside them.
    struct Tool {
        TControl* control;
        const char* hint;
        bool enabled;
    };
    const Tool tools[] = {{frm.sbtExcluiVoo, "Excluir Vôo", false},
                          {frm.sbtCancelClass, "Cancelar Classe", false},
                          {frm.sbtCancelServ, "Cancelar Serviço", false},
                          {frm.sbtRegeraPlano, "Regerar Serviços do Plano de Vôo", false},
                          {frm.sbtImprimir, "Imprimir", true},
                          {frm.sbtAjuda, "Ajuda", true},
                          {frm.sbtFechar, "Fechar", true}};
    // Starts below zero so that a button at x = 0 passes; from then on each button must begin to
    // the right of the one before, which makes the table's order the order on screen.
    int left = -1;
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.hint);
        auto* button = In<QToolButton>(t.control);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(S(button->toolTip()), t.hint);
        // A picture of the icon theme, not a text glyph.
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // An icon can be non-null and still have no picture to draw, so the pixmap itself is
        // requested too.
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull());
        EXPECT_EQ(button->isEnabled(), t.enabled);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->size(), QSize(21, 21));
        EXPECT_GT(button->x(), left);
        left = button->x();
    }
    EXPECT_EQ(S(In<QLabel>(frm.lblTela)->text()), "ATE01500");
    EXPECT_FALSE(In<QWidget>(frm.panNavigator)->isVisible());

    // The header: the login branch and its name, the airline field focused.
    EXPECT_EQ(S(In<QLineEdit>(frm.medFilial)->text()), "0001");
    // The name follows from the branch code and can't be edited. With the branch filled in from
    // the login, the first thing left to type is the airline.
    EXPECT_EQ(S(In<QLineEdit>(frm.edtFilial)->text()), "Recife");
    EXPECT_FALSE(In<QLineEdit>(frm.edtFilial)->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), In<QWidget>(frm.medSgCia));
    EXPECT_EQ(In<QLineEdit>(frm.medSgCia)->palette().color(QPalette::Base), ToQColor(clInfoBk));
}

TEST_F(MainScreenTest, CheckBoxesShowTheirWholeTextInsideTheirGroupsFrame) {
    TfrmAlteraPlano& frm = OpenPlan();
    // The check boxes are on the third page; until it is shown they are not visible and have no
    // final layout.
    frm.MostraPagina(frm.tshTrocaPref);
    Settle();
    auto* group = In<QWidget>(frm.grbCaracteristica);
    ASSERT_NE(group, nullptr);
    // The height of one text line stands for the strip the group's title takes up, so a box that
    // starts higher would overlap it.
    const int title = group->fontMetrics().height();
    for (TControl* control : std::initializer_list<TControl*>{frm.chbAbast, frm.chbAtend}) {
        SCOPED_TRACE(control->Name());
        auto* box = In<QCheckBox>(control);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        // The box and the whole caption, in the font shown.
        EXPECT_GE(box->width(), box->sizeHint().width()) << S(box->text());
        EXPECT_GE(box->height(), box->sizeHint().height());
        // Below the group's title and inside its border.
        EXPECT_GT(box->y(), title);
        EXPECT_LE(box->geometry().bottom(), group->height());
    }
    // A bigger font still shows the whole text.
    frm.chbAbast->Font().SetSize(frm.chbAbast->Font().Size() * 2);
    frm.chbAbast->SetCaption("Abastecimento.");
    frm.chbAbast->SetCaption("Abastecimento");
    Settle();
    auto* box = In<QCheckBox>(frm.chbAbast);
    // Proves that the new size reached the widget. Without it the width check would also pass with
    // the old font.
    EXPECT_GT(box->font().pointSize(), group->font().pointSize());
    EXPECT_GE(box->width(), box->sizeHint().width());
}

TEST_F(MainScreenTest, TypingTheKeyAndLeavingTheHeaderFillsTheForecast) {
    TfrmAlteraPlano& frm = OpenPlan();
    // Each field completes what was typed when it is left: "1" becomes "0001", and the eight
    // digits of the date get their slashes.
    TypeAndLeave(frm.medFilial, "1");
    EXPECT_EQ(S(In<QLineEdit>(frm.medFilial)->text()), "0001");
    TypeAndLeave(frm.depPlanoVoo, "18122026");
    EXPECT_EQ(S(In<QLineEdit>(frm.depPlanoVoo)->text()), "18/12/2026");
    TypeAndLeave(frm.medSgCia, "g3");
    TypeAndLeave(frm.medNrVoo, "1234");
    // The segments are loaded once the flight is left, with the first one chosen and the focus on
    // the list. The count must hold before entries are read by index.
    auto* segments = In<QComboBox>(frm.cbbTrecho);
    ASSERT_EQ(segments->count(), 3);
    EXPECT_EQ(S(segments->itemText(0)), "REC - SSA");
    EXPECT_EQ(S(segments->itemText(2)), "FOR - GRU");
    EXPECT_EQ(segments->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(segments));
    auto* forecast = In<QTableView>(frm.dbgPadrao);
    EXPECT_EQ(forecast->model()->rowCount(), 0); // nothing until the header is left

    // Leaving the last header field is what loads the forecast; up to here the table had to stay
    // empty.
    QTest::keyClick(segments, Qt::Key_Tab); // out of the header
    Settle();
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(S(forecast->model()->headerData(0, Qt::Horizontal).toString()), "Classe");
    EXPECT_EQ(Rows(forecast, 2), "Y,150|C,12|");
    // Situation 1 (pending): airline, flight and segment in blue.
    EXPECT_EQ(In<QLineEdit>(frm.medSgCia)->palette().color(QPalette::Text), QColor(0, 0, 255));
    EXPECT_EQ(In<QLineEdit>(frm.medNrVoo)->palette().color(QPalette::Text), QColor(0, 0, 255));
    // The forecast paints: the current row's first cell in the highlight.
    QImage image = forecast->viewport()->grab().toImage();
    QRect cell = forecast->visualRect(forecast->model()->index(0, 1));
    EXPECT_NE(image.pixelColor(cell.right() - 2, cell.top() + 1), QColor(0, 0, 0, 0));
}

TEST_F(MainScreenTest, AValidationErrorShowsAnErrorBoxAndKeepsTheFocus) {
    TfrmAlteraPlano& frm = OpenPlan();
    // For each case, "typed" is refused with the message in "seen", and "fixed" is then accepted
    // by the same field.
    struct Case {
        const char* what;
        TWinControl* field;
        QString typed, fixed;
        std::string seen;
    };
    const Case cases[] = {
        {"unknown branch", frm.medFilial, "9", "1", "Erro:Filial não cadastrada.;"},
        {"unknown airline", frm.medSgCia, "ZZ", "G3",
         "Erro:Companhia não cadastrada ou que não possui plano de vôo gerado para a data "
         "informada.;"},
        {"unknown flight", frm.medNrVoo, "9999", "1234",
         "Erro:Vôo não cadastrado para a companhia informada.;"},
    };
    // Comes first because airlines are checked against the plans of the date given. The cases then
    // follow the order of the header, each leaving a valid value that the next one needs.
    TypeAndLeave(frm.depPlanoVoo, "18122026");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->ClearTrace();
        // The answer is prepared before the typing, since the error box holds up the program
        // inside TypeAndLeave until it is answered.
        player->Click("OK");
        TypeAndLeave(c.field, c.typed);
        EXPECT_EQ(player->Trace(), c.seen);
        // The form's own idea of the active control and Qt's focus are kept apart, so both are
        // compared.
        EXPECT_EQ(frm.ActiveControl(), c.field);
        EXPECT_EQ(QApplication::focusWidget(), In<QWidget>(c.field));
        // Fixed, the field lets the focus go.
        TypeAndLeave(c.field, c.fixed);
        // An unchanged trace means that no second box appeared, neither for the corrected value
        // nor for the refused one again.
        EXPECT_EQ(player->Trace(), c.seen);
        EXPECT_NE(frm.ActiveControl(), c.field);
    }
    // A key typed in the flight field with no airline is refused with its message, and the
    // focus goes to the airline.
    TypeAndLeave(frm.medSgCia, "");
    player->ClearTrace();
    player->Click("OK");
    // Clicks and types without TypeAndLeave, because the refusal comes with the key itself and not
    // when the field is left. The key must not stay in the field, and the focus jumps back to the
    // airline.
    QTest::mouseClick(In<QWidget>(frm.medNrVoo), Qt::LeftButton);
    QTest::keyClicks(In<QWidget>(frm.medNrVoo), "1");
    Settle();
    EXPECT_EQ(player->Trace(), "Erro:Companhia deve ser informada.;");
    EXPECT_EQ(frm.medNrVoo->Text(), "");
    EXPECT_EQ(frm.ActiveControl(), frm.medSgCia);
    EXPECT_EQ(QApplication::focusWidget(), In<QWidget>(frm.medSgCia));
}

TEST_F(MainScreenTest, TheDaysFlightsOpenThePlanOfTheChosenFlight) {
    MenuEntry("actVoosDia")->trigger();
    Settle();
    // The cast gives null if another form is active, for example when the screen did not open.
    auto* flights = dynamic_cast<TfrmVoosDia*>(Screen->ActiveForm());
    ASSERT_NE(flights, nullptr) << player->Trace();
    EXPECT_EQ(flights->medFilial->Text(), "0001");
    EXPECT_EQ(flights->edtFilial->Text(), "Recife");
    EXPECT_EQ(flights->depProxData->Date(), FixtureDay());
    auto* production = In<QTableView>(flights->dbgVooProd);
    // Seven segments in order of date, airline, flight and segment. Segment 03 of flight 1234 is
    // missing here because it has been served; it is the one row of the next list.
    EXPECT_EQ(Rows(production, 6), "18/12/2026,AD,4321,01,REC,SSA|"
                                   "18/12/2026,G3,1234,01,REC,SSA|"
                                   "18/12/2026,G3,1234,02,SSA,FOR|"
                                   "18/12/2026,G3,2468,01,REC,SSA|"
                                   "18/12/2026,G3,2468,02,SSA,REC|"
                                   "18/12/2026,G3,2468,03,REC,SSA|"
                                   "18/12/2026,G3,5678,01,REC,SSA|");
    auto* served = In<QTableView>(flights->dbgVoo_Atendidos);
    EXPECT_EQ(Rows(served, 6), "18/12/2026,G3,1234,03,FOR,GRU|");
    EXPECT_EQ(flights->cdsVoo_Gerados->RecordCount(), 5);

    // The list the person chose from gives the flight and the segment whose plan loads; each
    // case reopens the screen closed by the one before.
    struct Case {
        // Page and row count from zero: row 6 of the production list is its seventh and last, G3
        // 5678. The generated list has the same flight in row 3, so both must load the same
        // forecast and colour. The served case must load segment 03, "FOR - GRU", and not the
        // first segment of flight 1234.
        const char* what;
        int page, row;
        const char *flight, *segment, *forecast;
        QColor colour;
    };
    const Case cases[] = {
        {"in production", 0, 6, "5678", "REC - SSA", "Y,90|", QColor(0, 255, 255)},
        {"served", 1, 0, "1234", "FOR - GRU", "Y,100|", QColor(0, 128, 0)},
        {"generated (context ATE01500)", 2, 3, "5678", "REC - SSA", "Y,90|", QColor(0, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The production list stays on G3 5678: only the served list's own row may count.
        QTabBar* tabs = In<QTabWidget>(flights->pgcVoos)->tabBar();
        // Clicks the tab as a person would; the button further down works from the list on the
        // page shown.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.page).center());
        QTableView* list = c.page == 0   ? production
                           : c.page == 1 ? served
                                         : In<QTableView>(flights->dbgVoo_Gerados);
        // A click on a cell of the row makes it the current one, and the button takes the flight
        // and segment from there.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(c.row, 1)).center());
        QTest::mouseClick(In<QWidget>(flights->sbtAlterarPlano), Qt::LeftButton);
        Settle();
        ASSERT_NE(frmAlteraPlano, nullptr) << player->Trace();
        TfrmAlteraPlano& frm = *frmAlteraPlano;
        EXPECT_EQ(player->Trace(), "");
        EXPECT_EQ(S(In<QLineEdit>(frm.medSgCia)->text()), "G3");
        EXPECT_EQ(S(In<QLineEdit>(frm.medNrVoo)->text()), c.flight);
        EXPECT_EQ(S(In<QLineEdit>(frm.depPlanoVoo)->text()), "18/12/2026");
        EXPECT_EQ(S(In<QComboBox>(frm.cbbTrecho)->currentText()), c.segment);
        EXPECT_EQ(Rows(In<QTableView>(frm.dbgPadrao), 2), c.forecast);
        EXPECT_EQ(In<QLineEdit>(frm.medSgCia)->palette().color(QPalette::Text), c.colour);
        // Closed: the next case opens it again.
        frm.UserClose();
        Application->FreeReleasedForms();
        Settle();
        ASSERT_EQ(frmAlteraPlano, nullptr);
    }
}

// Pictures of the login, the main screen with a loaded plan and an error box, for people to
// look at: only when ATE_SCREENSHOT_DIR names a folder (run under a display, e.g. Xvfb with
// QT_QPA_PLATFORM=xcb).
TEST_F(MainScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("ATE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "screenshots of the window: set ATE_SCREENSHOT_DIR to a folder";
    // Takes the whole screen, not one window, so the error box and the main window come out
    // together. The wait gives the window system time to paint. A failed ASSERT leaves only this
    // lambda, and the test goes on.
    auto shoot = [&](const char* name) {
        QTest::qWait(400);
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        QString path = dir + "/" + name + ".png";
        ASSERT_TRUE(shot.save(path)) << S(path);
        EXPECT_GT(shot.width(), 100);
    };

    // Hidden so that the picture shows the login dialog without the main window behind it.
    window->hide();
    {
        std::string config = S(dir) + "/host.conf";
        // Written first so that the dialog opens with its fields already filled. The file stays in
        // the chosen folder beside the pictures.
        SaveHostConfig(config, server->Config());
        TLoginDialog login(config);
        login.findChild<QLineEdit*>("edtSenha")->setText("segredo");
        login.show();
        login.activateWindow();
        shoot("login");
    }
    window->show();
    window->activateWindow();
    // Showing a window is asynchronous on a real display, and the focus steps below need it
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    MenuEntry("actVoosDia")->trigger();
    Settle();
    shoot("flights");
    auto* flights = dynamic_cast<TfrmVoosDia*>(Screen->ActiveForm());
    ASSERT_NE(flights, nullptr);
    auto* production = In<QTableView>(flights->dbgVooProd);
    // Row 1 is the second one, G3 1234 with segment 01, the plan whose forecast has two classes.
    QTest::mouseClick(production->viewport(), Qt::LeftButton, {},
                      production->visualRect(production->model()->index(1, 1)).center());
    QTest::mouseClick(In<QWidget>(flights->sbtAlterarPlano), Qt::LeftButton);
    Settle();
    ASSERT_NE(frmAlteraPlano, nullptr) << player->Trace();
    shoot("main-screen");

    // Runs while the error box is open and before OK is pressed, the only moment at which it can
    // be photographed.
    player->BeforeAnswer = [&](QWidget*) { shoot("error-box"); };
    player->Click("OK");
    TypeAndLeave(frmAlteraPlano->medSgCia, "ZZ");
    // The hook refers to local variables of this test, so it must be gone before they are, as the
    // player is used again when the fixture is taken down.
    player->BeforeAnswer = nullptr;
    EXPECT_NE(player->Trace().find("Erro:"), std::string::npos);
}

} // namespace
