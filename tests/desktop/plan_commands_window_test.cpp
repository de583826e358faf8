// The screen's commands in the real window, on the demo data: which menu entries, toolbar
// buttons, pages and header fields Qt shows enabled on each page, browsing, inserting and
// editing; the flight's plan deleted through the toolbar with its question answered in the
// message box; a plan's services regenerated and the services grid rebuilt; a refusal of
// either shown in its box; verify reading the active page again; and the toolbar's pictures,
// each command its own, greyed when the command is off.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "demo_server_fixture.h"
#include "desktop/adapters.h"
#include "desktop/main_window.h"
#include "desktop_fixture.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "operations/frm_conf_oper.h"
#include "platform/data/clock.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"

namespace {

// Drives the plan screen as an operator would, with real mouse and key events on the Qt widgets,
// against a demo server and main window built anew for each case. A case types a plan's key
// through Open, moves with ShowPage, ClickRow and Click, then compares what came of it. Message
// boxes are answered by the player, whose answers are queued before the command is triggered and
// whose trace tells which boxes appeared. Enabled and Rows turn the widgets' state into short
// strings, so that a whole screen is checked by one comparison, and the server is queried directly
// to see what was really stored.
class PlanCommandsWindowTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // The clock stands at 8:00 of the demo day before the server and the window are built, so
        // day offsets such as D-1 and D+2 are past or future by the same measure in the data and
        // on the screen. TearDown gives the system clock back.
        PlatformClock::Set(TDemoServer::Day() + EncodeTime(8, 0));
        Screen->SetSize(1280, 1024);
        ResetUnitState();
        server = std::make_unique<TDemoServer>();
        server->Login();
        window = ShowMainWindow();
    }
    void TearDown() override {
        // A case that stopped halfway through an insertion or alteration leaves a set in editing;
        // it is cancelled here before the base class tears the screen down. The form pointer is
        // null when the case did not get as far as Open.
        if (frmAlteraPlano) {
            for (TClientDataSet* cds : {frmAlteraPlano->cdsPrevisaoPax,
                                        frmAlteraPlano->cdsServPlano, frmAlteraPlano->cdsPlanoVoo})
                if (cds->Active() && cds->Editing())
                    cds->Cancel();
        }
        // The base teardown runs while the window and the server still exist; then the window
        // goes, and the server it worked against last.
        DesktopTest::TearDown();
        window.reset();
        server.reset();
        PlatformClock::UseSystem();
    }

public: // the case tables drive the window through these
    template <class W> W* In(TComponent* c) { return WidgetOf<W>(c); }
    // The result is null when the entry's adapter is not a menu item's. Enabled reports that as a
    // failure of the command concerned.
    QAction* ActionOf(TMenuItem* entry) {
        auto* adapter = dynamic_cast<TMenuItemAdapter*>(Qt().AdapterOf(entry));
        return adapter ? adapter->Action() : nullptr;
    }
    // The plan screen (opened from the host's menu when it is not open) on the plan of the
    // key typed in its header, the header left for the grid.
    TfrmAlteraPlano& Open(const char* airline, const char* flight, int day,
                          const char* branch = "1") {
        // The screen is created by the first call and reused by later ones, so a case that loops
        // over several flights retypes the header of the same open form.
        if (!frmAlteraPlano) {
            window->findChild<QAction*>("actAlteraPlano")->trigger();
            Settle();
        }
        EXPECT_NE(frmAlteraPlano, nullptr) << player->Trace();
        TfrmAlteraPlano& frm = *frmAlteraPlano;
        TypeAndLeave(frm.medFilial, branch);
        // The date is typed as bare digits, without separators. The field shows it with slashes:
        // the deletion case reads the same day back as dd/mm/yyyy.
        TypeAndLeave(frm.depPlanoVoo,
                     QString::fromStdString(FormatDateTime("ddmmyyyy", TDemoServer::Day(day))));
        TypeAndLeave(frm.medSgCia, airline);
        TypeAndLeave(frm.medNrVoo, flight);
        // No segment is chosen here: Tab is pressed on the combo as it stands, which takes the
        // focus out of the header with whatever segment the flight brought.
        QTest::keyClick(In<QComboBox>(frm.cbbTrecho), Qt::Key_Tab);
        Settle();
        return frm;
    }
    // A disabled tab does not react to the click, so asking for a page the screen has closed fails
    // at the assertion below. That assertion ends this helper alone; the calling case goes on.
    void ShowPage(TfrmAlteraPlano& frm, int page) {
        QTabBar* tabs = In<QTabWidget>(frm.pgcPadrao)->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        Settle();
        ASSERT_EQ(frm.pgcPadrao->ActivePageIndex(), page) << player->Trace();
    }
    void Click(TComponent* button) {
        QTest::mouseClick(In<QToolButton>(button), Qt::LeftButton);
        Settle();
    }
    // The operator clicks a row of a grid.
    void ClickRow(QTableView* grid, int row) {
        // The click goes to the viewport because that is the widget which receives a table's mouse
        // events, and visualRect is given in its coordinates. Column 1 is the cell aimed at, so
        // the model needs at least two columns and the row must be in view.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 1)).center());
        Settle();
    }
    // With ATE_SHOTS set: one widget enlarged `scale` times, as <name>.png (small icons seen).
    static void ShotOf(QWidget* widget, const std::string& name, int scale = 4) {
        const char* folder = std::getenv("ATE_SHOTS");
        if (!folder || !widget)
            return;
        QPixmap picture = widget->grab();
        // Fast transformation repeats pixels instead of blending them, so an icon of 16 pixels
        // becomes a sharp one of 64 at the default scale.
        picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png");
    }
    // Writes the chosen columns of the rows as text, commas between columns and a bar after each
    // row: columns 0 and 1 may give "Y,70|". It reads the model and not the painted cells, so rows
    // scrolled out of view count too, and an empty grid gives an empty string.
    static std::string Rows(QTableView* view, std::vector<int> columns) {
        std::string text;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            for (std::size_t c = 0; c < columns.size(); ++c)
                text += (c ? "," : "") +
                        S(view->model()->index(r, columns[c]).data().toString().trimmed());
            text += "|";
        }
        return text;
    }

    // What Qt shows enabled: "tabs:012 items:012 include,alter,..." as the rule's table writes
    // it. Every toolbar button is checked against its menu entry on the way.
    std::string Enabled(TfrmAlteraPlano& frm) {
        auto* tabs = In<QTabWidget>(frm.pgcPadrao);
        std::string text = "tabs:";
        // The digits are page indexes: "tabs:02" would mean that the first and third tabs are
        // enabled and the second is not.
        for (int i = 0; i < 3; ++i)
            text += tabs->isTabEnabled(i) ? std::to_string(i) : "";
        text += " items:";
        int i = 0;
        // The entries are listed in the order of their pages, so their digits can be compared with
        // those of the tabs.
        for (TMenuItem* item : {frm.mnuPrevPax, frm.mnuServico, frm.mnuTrocaPref}) {
            text += ActionOf(item)->isEnabled() ? std::to_string(i) : "";
            ++i;
        }
        text += " ";
        // The order of this table is the order of the names in the result. The expected strings of
        // the cases are written in it, so moving an entry breaks them even when the screen is
        // right.
        const std::pair<TMenuItem*, const char*> commands[] = {
            {frm.mnuIncluir, "include"},
            {frm.mnuAlterar, "alter"},
            {frm.mnuExcluir, "delete"},
            {frm.mnuLocalizar, "locate"},
            {frm.mnuConfirmar, "confirm"},
            {frm.mnuCancelar, "cancel"},
            {frm.mnuVerificar, "verify"},
            {frm.mnuCancelClass, "cancelClass"},
            {frm.mnuCancelServ, "cancelServ"},
            {frm.mnuExcluiVoo, "deleteFlight"},
            {frm.mnuRegerarPlanodeVoo, "regenerate"}};
        for (const auto& [entry, name] : commands) {
            QAction* action = ActionOf(entry);
            auto* button = In<QToolButton>(frm.ButtonOf(entry));
            if (!action || !button) {
                // The failure is recorded and the loop goes on, so one missing control does not
                // hide the state of the remaining commands.
                ADD_FAILURE() << name << ": no menu entry or toolbar button in Qt";
                continue;
            }
            EXPECT_EQ(button->isEnabled(), action->isEnabled())
                << name << ": the toolbar button does not follow its menu entry";
            if (action->isEnabled())
                text += std::string(name) + ",";
        }
        if (In<QWidget>(frm.panPlaVooCia)->isEnabled())
            text += "header,";
        // The branch is told apart from the rest of the header because the host can fix it: the
        // header is then enabled while "branch," is missing. Its search button has to be in the
        // same state as the field.
        const bool branch = In<QWidget>(frm.medFilial)->isEnabled();
        EXPECT_EQ(In<QWidget>(frm.btpFilial)->isEnabled(), branch) << "the branch's search button";
        if (branch)
            text += "branch,";
        return text;
    }

    std::unique_ptr<TDemoServer> server;
    std::unique_ptr<TMainWindow> window;
};

// The plan's services as the store holds them, in the grid's order: "code,class,requested|".
std::string StoredServices(const TDemoServer& server, const char* flight, int day) {
    // The left join keeps services whose class has no row in CLASSECIA. The %g format drops
    // trailing zeros, so a quantity of 11.00 is written as 11, the form the regeneration case
    // gives to the grid's figures before comparing.
    const std::string rows = server.List(
        "SELECT SV.CDARVSERV || ',' || C.SGCLASSE || ',' || printf('%g', S.QTSESOLICSP) || '|' "
        "FROM SERVPLANO S JOIN SERVICO SV ON SV.CDSERVICO = S.CDSERVICO LEFT JOIN CLASSECIA C "
        "ON C.CDCIA = S.CDCIA AND C.CDCLASSE = S.CDCLASSE WHERE S.CDFILIAL = '0001' AND "
        "S.CDCIA = '0001' AND S.NRVOO = :n AND S.CDTRECHO = '01' AND S.DTHRPLAVOOPV = :d "
        "ORDER BY S.NRITEMPLANSP",
        {Variant(flight), Variant::FromDateTime(TDemoServer::Day(day))});
    std::string text;
    // Each row already ends in a bar, so a comma that comes right after one is dropped: "a|,b|"
    // becomes "a|b|", the form in which the grid's rows are written.
    for (char c : rows)
        if (c != ',' || text.empty() || text.back() != '|')
            text += c;
    return text;
}

TEST_F(PlanCommandsWindowTest, TheCommandsFollowTheRuleOnEachPageBrowsingInsertingAndEditing) {
    // AVL 3202 of D: class C cancelled with its services, Y and the crews as planned.
    TfrmAlteraPlano& frm = Open("AVL", "3202", 0);
    ASSERT_EQ(player->Trace(), "");
    auto* forecast = In<QTableView>(frm.dbgPadrao);
    auto* services = In<QTableView>(frm.dbgServPlanoLog);
    // The steps below click rows by number, so the order is pinned first: row 0 has to be the
    // cancelled class C and row 1 class Y.
    ASSERT_EQ(Rows(forecast, {0}), "C|Y|TEC|COM|EXT|");
    Shot("commands-forecast");
    ShotOf(In<QWidget>(frm.panMenu), "commands-toolbar-forecast");

    // One step of a continuous session: it starts from the state the step before it left behind. A
    // step with no act just shows its page and checks what is enabled there.
    struct Step {
        const char* what;
        int page;
        std::function<void(PlanCommandsWindowTest&, TfrmAlteraPlano&)> act;
        const char* enabled;
    };
    // Builds the action of clicking a row. The grid and the row number are captured by value, so
    // the action stays valid after this helper has returned.
    auto row = [](QTableView* grid, int r) {
        return [grid, r](PlanCommandsWindowTest& t, TfrmAlteraPlano&) { t.ClickRow(grid, r); };
    };
    // Takes the button as a pointer to a member of the base form and applies it to the plan screen
    // when the step runs, so the table can name buttons without holding the form.
    auto button = [](TButtonFlat* TfrmPadraoGrid::*b) {
        return [b](PlanCommandsWindowTest& t, TfrmAlteraPlano& f) { t.Click(f.*b); };
    };
    // The order matters. An insertion or alteration leaves just its own tab enabled, so each one
    // is followed by its cancellation before a step moves to another page.
    const Step steps[] = {
        {"forecast, the cancelled class C: no alter, no class cancellation", 0, row(forecast, 0),
         "tabs:012 items:012 include,delete,locate,verify,deleteFlight,regenerate,header,branch,"},
        {"forecast, class Y as planned", 0, row(forecast, 1),
         "tabs:012 items:012 include,alter,delete,locate,verify,cancelClass,deleteFlight,"
         "regenerate,header,branch,"},
        {"forecast, a class being included: only its page, no header, no plan-wide commands", 0,
         button(&TfrmPadraoGrid::sbtIncluir), "tabs:0 items:0 confirm,cancel,"},
        {"forecast, the inclusion cancelled", 0, button(&TfrmPadraoGrid::sbtCancelar),
         "tabs:012 items:012 include,alter,delete,locate,verify,cancelClass,deleteFlight,"
         "regenerate,header,branch,"},
        {"forecast, class Y being altered", 0, button(&TfrmPadraoGrid::sbtAlterar),
         "tabs:0 items:0 confirm,cancel,"},
        {"forecast, the alteration cancelled", 0, button(&TfrmPadraoGrid::sbtCancelar),
         "tabs:012 items:012 include,alter,delete,locate,verify,cancelClass,deleteFlight,"
         "regenerate,header,branch,"},
        {"services, a cancelled service of C: no alter, no service cancellation, never delete", 1,
         row(services, 0),
         "tabs:012 items:012 include,locate,verify,deleteFlight,regenerate,header,branch,"},
        {"services, a pending service of Y", 1, row(services, 4),
         "tabs:012 items:012 include,alter,locate,verify,cancelServ,deleteFlight,regenerate,"
         "header,branch,"},
        {"services, a service being altered", 1, button(&TfrmPadraoGrid::sbtAlterar),
         "tabs:1 items:1 confirm,cancel,"},
        {"services, the alteration cancelled", 1, button(&TfrmPadraoGrid::sbtCancelar),
         "tabs:012 items:012 include,alter,locate,verify,cancelServ,deleteFlight,regenerate,"
         "header,branch,"},
        {"services, a service being included", 1, button(&TfrmPadraoGrid::sbtIncluir),
         "tabs:1 items:1 confirm,cancel,"},
        {"services, the inclusion cancelled", 1, button(&TfrmPadraoGrid::sbtCancelar),
         "tabs:012 items:012 include,alter,locate,verify,cancelServ,deleteFlight,regenerate,"
         "header,branch,"},
        {"flight: no include, delete, locate or cancellations", 2, nullptr,
         "tabs:012 items:012 alter,verify,deleteFlight,regenerate,header,branch,"},
        {"flight being altered", 2, button(&TfrmPadraoGrid::sbtAlterar),
         "tabs:2 items:2 confirm,cancel,"},
        {"flight, the alteration cancelled", 2, button(&TfrmPadraoGrid::sbtCancelar),
         "tabs:012 items:012 alter,verify,deleteFlight,regenerate,header,branch,"},
    };
    int page = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The tab is clicked only when the page changes, so the steps that insert, alter or cancel
        // are checked on the page as the previous step left it.
        if (s.page != page) {
            ShowPage(frm, s.page);
            page = s.page;
        }
        if (s.act)
            s.act(*this, frm);
        EXPECT_EQ(player->Trace(), "");
        EXPECT_EQ(Enabled(frm), s.enabled);
        // The step is a reference into the array, so the subtraction gives its index; the pictures
        // are numbered from commands-0 to commands-14 in the table's order.
        const std::string name = std::string("commands-") + std::to_string(&s - steps);
        Shot(name);
        ShotOf(In<QWidget>(frm.panMenu), name + "-toolbar");
    }
}

// How far a button's disabled picture is from its enabled one: the mean colour distance over
// the icon's drawn pixels (0 the same picture, 255 black against white).
double DisabledDistance(const QIcon& icon) {
    const QImage normal =
        icon.pixmap(QSize(16, 16), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    // Brought to the size of the enabled picture, because the loop reads both images at the same
    // coordinates and must not leave either one.
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32)
                                .scaled(normal.size());
    double distance = 0, weight = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x) {
            const QColor a = normal.pixelColor(x, y), b = disabled.pixelColor(x, y);
            // The enabled picture's opacity is the weight, so the transparent background counts
            // for nothing and a half-transparent edge pixel counts half.
            const double w = a.alphaF();
            // The largest difference among the three channels is taken. Red (200,0,0) against grey
            // (120,120,120) differs by 80, 120 and 120, so the pixel's distance is 120.
            const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                    std::abs(a.blue() - b.blue())});
            distance += w * d;
            weight += w;
        }
    // An icon with no visible pixel has no weight to divide by; it gives 0, which fails the
    // caller's threshold as a picture that does not change.
    return weight > 0 ? distance / weight : 0;
}

TEST_F(PlanCommandsWindowTest, EachToolbarButtonShowsWhetherItIsEnabledAndNoTwoLookAlike) {
    TfrmAlteraPlano& frm = Open("AVL", "3477", 0);
    ASSERT_EQ(player->Trace(), "");
    ShotOf(In<QWidget>(frm.panMenu), "toolbar-enabled");
    std::vector<std::pair<std::string, QImage>> seen;
    for (QToolButton* button : In<QWidget>(frm.panMenu)->findChildren<QToolButton*>()) {
        const std::string hint = S(button->toolTip());
        SCOPED_TRACE(hint);
        ASSERT_FALSE(button->icon().isNull());
        // Greyed when disabled clearly enough to be told from enabled at a glance.
        const double distance = DisabledDistance(button->icon());
        EXPECT_GT(distance, 40.0);
        const QImage picture = button->icon().pixmap(QSize(16, 16)).toImage();
        // The picture is compared with those already met, so each pair of buttons is compared
        // once, and the hint kept beside the image names the other button of a failing pair.
        for (const auto& [other, image] : seen)
            EXPECT_FALSE(picture == image) << "the same picture as " << other;
        seen.emplace_back(hint, picture);
    }
    // Guards the loop itself: with no buttons found, the checks above would pass without having
    // looked at anything.
    EXPECT_EQ(seen.size(), 14u);
}

TEST_F(PlanCommandsWindowTest, WithTheForecastEmptyThePagesAndTheRegenerationAreOff) {
    // The rows are removed before the screen is opened, so the plan is read for the first time
    // with no forecast and no services while its PLANOVOO row stays. Table names cannot be bound
    // as parameters, hence the concatenation; the day is bound.
    for (const char* table : {"SERVPLANO", "PREVISAOPAX"})
        server->Exec(std::string("DELETE FROM ") + table +
                         " WHERE CDCIA = '0001' AND NRVOO = '3477' AND DTHRPLAVOOPV = :d",
                     {Variant::FromDateTime(TDemoServer::Day(2))});
    TfrmAlteraPlano& frm = Open("AVL", "3477", 2);
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(In<QTableView>(frm.dbgPadrao)->model()->rowCount(), 0);
    // Flight deletion on, regeneration off; the services and flight pages closed.
    EXPECT_EQ(Enabled(frm), "tabs:0 items:0 include,verify,deleteFlight,header,branch,");
}

TEST_F(PlanCommandsWindowTest, WhenTheHostFixesTheBranchItsFieldStaysOff) {
    // The session is opened again with the branch locked before Open creates the plan screen, so
    // the form meets the setting from its start.
    THostConfig config = server->Config();
    config.branchLocked = true;
    OpenHostSession(config, fixture::FixtureDb::Password());
    TfrmAlteraPlano& frm = Open("AVL", "3477", 0);
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(Enabled(frm), "tabs:012 items:012 include,alter,delete,locate,verify,cancelClass,"
                            "deleteFlight,regenerate,header,");
}

TEST_F(PlanCommandsWindowTest, TheFlightsPlanIsDeletedThroughTheToolbarAndTheHeaderStartsAgain) {
    // From each page, on AVL 3477 of D+1, D+2 and D+3.
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE("deleted from page " + std::to_string(page));
        const int dayOffset = 1 + page;
        TfrmAlteraPlano& frm = Open("AVL", "3477", dayOffset);
        ASSERT_EQ(player->Trace(), "");
        ShowPage(frm, page);
        const Variant day = Variant::FromDateTime(TDemoServer::Day(dayOffset));
        auto stored = [&](const char* table) {
            return server->List(std::string("SELECT CDCLASSE FROM ") + table +
                                    " WHERE CDCIA = '0001' AND NRVOO = '3477' AND "
                                    "DTHRPLAVOOPV = :d",
                                {day});
        };
        // Without this check the empty answers after the deletion would prove nothing, as a plan
        // that had no rows to begin with gives the same empty string.
        ASSERT_NE(stored("PREVISAOPAX"), "");
        ShotOf(In<QWidget>(frm.panMenu), "delete-toolbar-before-" + std::to_string(page));
        int box = 0;
        // The hook photographs each box before it is answered: box 0 is the question and box 1 the
        // success message. It holds references to locals of this round, so it is cleared once the
        // command has finished.
        player->BeforeAnswer = [&](QWidget*) {
            Shot("delete-box-" + std::to_string(page) + "-" + std::to_string(box++));
        };
        // Both answers are queued before the click, because the command opens its boxes while the
        // click is still being handled and waits there for them.
        player->Click("Sim");
        player->Click("OK");
        Click(frm.sbtExcluiVoo);
        player->BeforeAnswer = nullptr;
        EXPECT_EQ(player->Trace(), "Confirmação:Atenção!!! Esta opção irá excluir todo o plano "
                                   "do vôo informado. Confirma a exclusão?;"
                                   "Informação:Exclusão realizada com sucesso.;");
        Shot("delete-after-" + std::to_string(page));
        EXPECT_EQ(ShowAviDepth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor left on";
        // The plan is gone from the store, its history kept with the deletion last.
        EXPECT_EQ(server->List("SELECT NRVOO FROM PLANOVOO WHERE CDCIA = '0001' AND NRVOO = "
                               "'3477' AND DTHRPLAVOOPV = :d",
                               {day}),
                  "");
        EXPECT_EQ(stored("PREVISAOPAX"), "");
        EXPECT_EQ(stored("SERVPLANO"), "");
        EXPECT_EQ(server->List("SELECT NMMETODO FROM HISTPLANO WHERE CDCIA = '0001' AND NRVOO = "
                               "'3477' AND DTHRPLAVOOPV = :d ORDER BY NRSEQHIST DESC LIMIT 1",
                               {day}),
                  "DelPlanoVoo");
        // The header back at the airline: flight and segments empty, the date focused, the day
        // kept; nothing of the deleted plan shown or offered.
        EXPECT_EQ(S(In<QLineEdit>(frm.medSgCia)->text()), "");
        EXPECT_EQ(S(In<QLineEdit>(frm.medNrVoo)->text()), "");
        EXPECT_EQ(In<QComboBox>(frm.cbbTrecho)->count(), 0);
        EXPECT_EQ(QApplication::focusWidget(), In<QWidget>(frm.depPlanoVoo));
        EXPECT_EQ(S(In<QLineEdit>(frm.depPlanoVoo)->text()),
                  FormatDateTime("dd/mm/yyyy", TDemoServer::Day(dayOffset)));
        // A closed set and an open one with no rows are equally good here; what must not remain is
        // a row of the deleted plan.
        for (TClientDataSet* cds : {frm.cdsPrevisaoPax, frm.cdsServPlano, frm.cdsPlanoVoo})
            EXPECT_TRUE(!cds->Active() || cds->IsEmpty()) << cds->Name() << " still holds rows";
        EXPECT_EQ(Enabled(frm), "tabs:0 items: header,branch,");
        // The trace keeps growing until it is cleared; left as it is, the next round's check for
        // an empty trace after Open would fail.
        player->ClearTrace();
    }
}

TEST_F(PlanCommandsWindowTest, ARefusedDeletionShowsItsMessageAndKeepsThePlan) {
    struct Case {
        const char *what, *flight;
        int day;
        std::vector<const char*> answers;
        // The texts show when a refusal comes. With the breakdown generated or on a past day the
        // error appears without any question, so a single OK is queued; with a delivery issued the
        // question is asked first and the error follows the answer Sim.
        std::string seen;
        const char* before = nullptr; // what the store is made to hold first
    };
    const std::string question = "Confirmação:Atenção!!! Esta opção irá excluir todo o plano do "
                                 "vôo informado. Confirma a exclusão?;";
    const Case cases[] = {
        {"a delivery issued: the server refuses",
         "3609",
         0,
         {"Sim", "OK"},
         question + "Erro:Exclusão não permitida. Já foram emitidos deliverys para alguns "
                    "serviços deste vôo.;"},
        {"the breakdown generated",
         "3150",
         0,
         {"OK"},
         "Erro:Exclusão não permitida. Breakdown já gerado para este vôo.;"},
        {"a plan of a past day (its breakdown not generated)",
         "3477",
         -1,
         {"OK"},
         "Erro:Exclusão não permitida. A data do plano de vôo é menor do que a data atual.;",
         "UPDATE PLANOVOO SET IDBREAKGERA = '1' WHERE CDCIA = '0001' AND NRVOO = '3477' AND "
         "DTHRPLAVOOPV = :d"},
        {"the question answered No", "3477", 1, {"Não"}, question},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Variant day = Variant::FromDateTime(TDemoServer::Day(c.day));
        // The past-day plan is changed before it is opened, so that its refusal is the one about
        // the date and not the one about the breakdown.
        if (c.before)
            server->Exec(c.before, {day});
        TfrmAlteraPlano& frm = Open("AVL", c.flight, c.day);
        ASSERT_EQ(player->Trace(), "");
        const std::string sql = "SELECT CDCLASSE || ':' || QTTOTPAXAT FROM PREVISAOPAX WHERE "
                                "CDCIA = '0001' AND NRVOO = :n AND CDTRECHO = '01' AND "
                                "DTHRPLAVOOPV = :d ORDER BY CDCLASSE";
        // Both the stored rows and the grid's are kept from before the command: a refusal has to
        // leave the server's data and the operator's view as they were.
        const std::string before = server->List(sql, {Variant(c.flight), day});
        const std::string forecast = Rows(In<QTableView>(frm.dbgPadrao), {0, 1});
        for (const char* answer : c.answers)
            player->Click(answer);
        // The day is shifted by one in the picture's name to avoid a minus sign: the two cases of
        // flight 3477, on D-1 and D+1, become 3477-0 and 3477-2.
        player->BeforeAnswer = [&](QWidget*) {
            Shot(std::string("delete-refused-") + c.flight + "-" + std::to_string(c.day + 1));
        };
        // Through the menu entry this time: it does what the button does.
        ActionOf(frm.mnuExcluiVoo)->trigger();
        // Triggering the action directly does not settle the window as the Click helper does, so
        // it is done here before anything is read.
        Settle();
        player->BeforeAnswer = nullptr;
        EXPECT_EQ(player->Trace(), c.seen);
        EXPECT_EQ(server->List(sql, {Variant(c.flight), day}), before);
        EXPECT_EQ(S(In<QLineEdit>(frm.medNrVoo)->text()), c.flight) << "the key stays";
        EXPECT_EQ(Rows(In<QTableView>(frm.dbgPadrao), {0, 1}), forecast);
        EXPECT_EQ(ShowAviDepth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor left on";
        player->ClearTrace();
    }
}

TEST_F(PlanCommandsWindowTest, RegeneratingRebuildsTheServicesGrid) {
    TfrmAlteraPlano& frm = Open("AVL", "3477", 0);
    ShowPage(frm, 1);
    auto* grid = In<QTableView>(frm.dbgServPlanoLog);
    // Column 2 holds the item numbers. They differ after a regeneration even if the services come
    // out the same, which tells rebuilt rows from rows merely left on the screen.
    const std::string itemsBefore = Rows(grid, {2});
    ASSERT_NE(itemsBefore, "");
    int box = 0;
    player->BeforeAnswer = [&](QWidget*) { Shot("regenerate-box-" + std::to_string(box++)); };
    player->Click("Sim");
    player->Click("OK");
    Click(frm.sbtRegeraPlano);
    player->BeforeAnswer = nullptr;
    EXPECT_EQ(player->Trace(), "Confirmação:Confirma a regeração do plano de vôo?;"
                               "Informação:Regeração concluída com sucesso.;");
    Shot("regenerate-after");
    EXPECT_EQ(ShowAviDepth(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor left on";
    // The grid shows the services the server rebuilt: new items, the store's rows.
    EXPECT_NE(Rows(grid, {2}), itemsBefore);
    // Written in the form of StoredServices: code, class and quantity. The quantity goes through a
    // number and back so that a shown "11.00" becomes "11", as the query's format writes it.
    std::string shown;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        shown += S(grid->model()->index(r, 1).data().toString()) + "," +
                 S(grid->model()->index(r, 5).data().toString()) + "," +
                 S(QString::number(grid->model()->index(r, 7).data().toString().toDouble())) + "|";
    EXPECT_EQ(shown, StoredServices(*server, "3477", 0));
    EXPECT_EQ(Enabled(frm), "tabs:012 items:012 include,alter,locate,verify,cancelServ,"
                            "deleteFlight,regenerate,header,branch,");
}

TEST_F(PlanCommandsWindowTest, ARefusedRegenerationShowsTheServersMessageAndKeepsTheServices) {
    struct Case {
        const char *what, *airline, *flight;
        int day;
        std::string seen;
    };
    // Unlike some refused deletions, these refusals all come after the question has been answered
    // Sim, so the question opens each expected trace and the table holds just the error.
    const Case cases[] = {
        {"deliveries issued", "AVL", "3609", 0,
         "Erro:Atenção! Re-geração do plano de vôo não permitida. Existem deliveries já "
         "emitidos para este vôo.;"},
        {"passengers of a class not informed, the service named", "AVL", "3605", 0,
         "Erro:Geração interrompida. O serviço '10050' do vôo pertence a classe mas a "
         "quantidade de passageiros desta classe não foi informada. Verifique a previsão de "
         "passageiros informada para esta classe e tente novamente.;"},
        // The form of this refusal carries 20 characters of the airline's name.
        {"two price tables, the airline named", "TSA", "2710", 3,
         "Erro:Geração interrompida. Existe mais de uma tabela 'ativa no momento para a "
         "companhia 'Transportes Aéreos S''. Verifique a validade das tabelas de "
         "preço existentes e tente novamente.;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmAlteraPlano& frm = Open(c.airline, c.flight, c.day);
        ASSERT_EQ(player->Trace(), "");
        ShowPage(frm, 1);
        auto* grid = In<QTableView>(frm.dbgServPlanoLog);
        // The item numbers in column 2 are part of the comparison, so services that were deleted
        // and built again with equal contents would still be noticed.
        const std::string before = Rows(grid, {1, 2, 5, 7});
        player->Click("Sim");
        player->Click("OK");
        player->BeforeAnswer = [&](QWidget*) {
            Shot(std::string("regenerate-refused-") + c.flight);
        };
        ActionOf(frm.mnuRegerarPlanodeVoo)->trigger(); // the menu entry, as the button
        Settle();
        player->BeforeAnswer = nullptr;
        EXPECT_EQ(player->Trace(), "Confirmação:Confirma a regeração do plano de vôo?;" + c.seen);
        EXPECT_EQ(Rows(grid, {1, 2, 5, 7}), before);
        EXPECT_EQ(ShowAviDepth(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor left on";
        player->ClearTrace();
        // Back to the forecast, so the next flight is opened from the same page as the first one
        // was.
        ShowPage(frm, 0);
    }
}

TEST_F(PlanCommandsWindowTest, RegeneratingALockedPlanAsksTheSupervisorFirst) {
    // AVL 3150 of D-2 lies in the locked billing period; CARL may release it. Its deliveries
    // were issued, so the server then refuses the regeneration.
    frmConfOper = nullptr;
    boIdCriado = false;
    TfrmAlteraPlano& frm = Open("AVL", "3150", -2);
    ASSERT_EQ(player->Trace(), "");
    ShowPage(frm, 1);
    auto* grid = In<QTableView>(frm.dbgServPlanoLog);
    const std::string before = Rows(grid, {1, 2, 5, 7});
    std::string release;
    // The click on the regenerate button does not return while the release dialog waits for its
    // operator, so the dialog is filled in from a timer that fires meanwhile, every 20
    // milliseconds.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmConfOper* dialog = frmConfOper;
        QWidget* window = dialog ? Qt().WidgetOf(dialog) : nullptr;
        auto* code = dialog ? WidgetOf<QLineEdit>(dialog->medCdOperador) : nullptr;
        // The dialog may not exist yet, or exist without being visible; the tick then does nothing
        // and the next one looks again.
        if (!window || !window->isVisible() || !code)
            return;
        // Stopped before any key is typed, so that a tick arriving while the keys are handled
        // cannot fill the dialog in a second time.
        poll.stop();
        Shot("regenerate-locked-release");
        code->setFocus();
        QTest::keyClicks(code, "CARL");
        // Leaving the code field comes before the name is read below: the case expects CARL to
        // have been turned into the operator's full name by then.
        QTest::keyClick(code, Qt::Key_Tab);
        auto* password = WidgetOf<QLineEdit>(dialog->edtSenha);
        QTest::keyClicks(password, QString::fromStdString(fixture::FixtureDb::Password()));
        // Title and name are copied before the confirming click, since the dialog may be closed
        // once that click is handled.
        release =
            S(window->windowTitle()) + "|" + S(WidgetOf<QLineEdit>(dialog->edtNmOper)->text());
        QTest::mouseClick(WidgetOf<QToolButton>(dialog->sbtConfirma), Qt::LeftButton);
    });
    player->Click("Sim");
    player->Click("OK");
    poll.start();
    Click(frm.sbtRegeraPlano);
    // If the dialog did not appear, the timer is still running here. The release text is then
    // empty and the next check fails, printing the boxes that did appear.
    poll.stop();
    EXPECT_EQ(release, "Atendimento|Carla Mendes Rocha") << player->Trace();
    // The release dialog was answered above (the player notes it when it sees it first), the
    // boxes by the player.
    std::string trace = player->Trace();
    // The timer and the player both watch for the dialog, so its entry is in the trace on some
    // runs and not on others. It is removed when present, which leaves the boxes to be compared
    // exactly.
    if (const auto at = trace.find("Janela:Atendimento;"); at != std::string::npos)
        trace.erase(at, std::string("Janela:Atendimento;").size());
    EXPECT_EQ(trace, "Confirmação:Confirma a regeração do plano de vôo?;"
                     "Erro:Atenção! Re-geração do plano de vôo não permitida. Existem "
                     "deliveries já emitidos para este vôo.;");
    EXPECT_EQ(Rows(grid, {1, 2, 5, 7}), before);
    EXPECT_EQ(ShowAviDepth(), 0);
}

TEST_F(PlanCommandsWindowTest, VerifyReadsTheActivePageAgainAndOnlyIt) {
    TfrmAlteraPlano& frm = Open("AVL", "3477", 0);
    ASSERT_EQ(player->Trace(), "");
    const Variant day = Variant::FromDateTime(TDemoServer::Day());
    const std::string key = " WHERE CDCIA = '0001' AND NRVOO = '3477' AND DTHRPLAVOOPV = :d";
    // What each set holds (the page's grid on a hidden page may show another set).
    auto holds = [](TClientDataSet* cds, std::vector<const char*> names) {
        std::string text;
        for (int r = 1; r <= cds->RowsShown(); ++r) {
            for (const char* name : names)
                for (int i = 0; i < cds->FieldCount(); ++i)
                    if (cds->Fields(i).FieldName() == name)
                        text += cds->ShownValue(r, i).AsString() + ",";
            text += "|";
        }
        return text;
    };
    // The three texts stand in page order, so the index of a page is also the index of its set in
    // the comparison below.
    auto sets = [&] {
        return std::vector<std::string>{holds(frm.cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}),
                                        holds(frm.cdsServPlano, {"NRITEMPLANSP", "QTSESOLICSP"}),
                                        holds(frm.cdsPlanoVoo, {"HRPREVDECPV"})};
    };
    struct Step {
        int page;
        const char* shown; // what the page's own control shows after verify
    };
    // The values follow from the updates below, with n the page number: 70 + 0 passengers on page
    // 0, a quantity of 10 + 1 shown as 11.00 on page 1, and '225' followed by 2 shown as 22:52 on
    // page 2.
    const Step steps[] = {{0, "Y,70"}, {1, "11.00"}, {2, "22:52"}};
    for (const Step& s : steps) {
        SCOPED_TRACE("verify on page " + std::to_string(s.page));
        ShowPage(frm, s.page);
        // Taken after the page is shown, so that whatever the change of page itself reads is not
        // mistaken for the work of verify.
        const std::vector<std::string> before = sets();
        // Another operator's changes behind the screen: Y's passengers, the first service's
        // quantity and the take-off time.
        const int n = s.page;
        // All three tables are changed in each round, with values that depend on n. A verify that
        // also read a hidden page's set again would therefore show up as a difference in it.
        server->Exec("UPDATE PREVISAOPAX SET QTTOTPAXAT = " + std::to_string(70 + n) + key +
                         " AND CDCLASSE = '0004'",
                     {day});
        server->Exec("UPDATE SERVPLANO SET QTSESOLICSP = " + std::to_string(10 + n) + key +
                         " AND NRITEMPLANSP = 1",
                     {day});
        server->Exec("UPDATE PLANOVOO SET HRPREVDECPV = '225" + std::to_string(n) + "'" + key,
                     {day});
        Click(frm.sbtVerificar);
        EXPECT_EQ(player->Trace(), "");
        EXPECT_EQ(frm.pgcPadrao->ActivePageIndex(), s.page);
        EXPECT_EQ(ShowAviDepth(), 0);
        const std::vector<std::string> after = sets();
        for (int page = 0; page < 3; ++page)
            if (page == s.page)
                EXPECT_NE(after[page], before[page]) << "the page's set read again";
            else
                EXPECT_EQ(after[page], before[page]) << "page " << page << " untouched";
        std::string shown;
        if (s.page == 0) {
            auto* grid = In<QTableView>(frm.dbgPadrao);
            shown = Rows(grid, {0, 1});
            // Cuts class Y's row out of the grid's text: four characters from "Y,", which is the
            // class, the comma and a total of two digits, as in "Y,70".
            shown = shown.substr(shown.find("Y,"), 4);
        } else if (s.page == 1) {
            shown = S(In<QTableView>(frm.dbgServPlanoLog)->model()->index(0, 7).data().toString());
        } else {
            shown = S(In<QLineEdit>(frm.dbeDeco)->text());
        }
        EXPECT_EQ(shown, s.shown);
        Shot("verify-" + std::to_string(s.page));
    }
}

} // namespace
