// The flight page in the real window: the operator sees the flight data of the chosen
// segment, changes its times and posts them with the toolbar's confirm, and cancels the flight
// with charge, the header's colour following the situation.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "appserver/store.h"
#include "desktop/main_window.h"
#include "desktop_fixture.h"
#include "flight/frm_troca_equip.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "platform/data/clock.h"
#include "server_fixture.h"

namespace {

using fixture::FixtureDay;

// Drives the plan screen inside the host's main window with real key presses and clicks, against a
// server running in the test process. SetUp starts the server, logs in, adds the aircraft rows and
// then shows the window; OpenFlightPage() types the plan's key and turns to the flight page. The
// tests edit fields and press the toolbar's confirm, then check both the widgets and, through
// Stored(), the row in the database. Message boxes are answered by steps queued beforehand in the
// player, while the equipment change dialog is handled by a timer of its own test.
class FlightDesktopTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // A fixed time of day, 8:00 on the fixture's day, keeps the result from depending on when
        // the test runs.
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
        Screen->SetSize(1280, 1024);
        ResetUnitState();
        server = std::make_unique<TFixtureServer>();
        server->Login();
        // G3's aircraft at the branch: the equipment the plans fly with and its prefix.
        server->Db().Exec("INSERT INTO EQUIPCIA VALUES ('0001', '0003', '0001')");
        // Ties the prefix PR-GUA to equipment 0001, which the page then shows as B738.
        server->Db().Exec("INSERT INTO PREFIXOCIA VALUES ('0001', '0003', 'PR-GUA', '0001')");
        window = ShowMainWindow();
    }
    void TearDown() override {
        // The base goes first: it deletes the open forms while the main window they live in and
        // the server they talk to still exist.
        DesktopTest::TearDown();
        window.reset();
        server.reset();
        PlatformClock::UseSystem();
    }
    // Gives null when the component's widget is not a W, so the type named must match the Qt
    // widget really used.
    template <class W> W* In(TComponent* c) { return WidgetOf<W>(c); }
    // The plan screen on G3 1234's first segment, its flight page shown.
    TfrmAlteraPlano& OpenFlightPage() {
        window->findChild<QAction*>("actAlteraPlano")->trigger();
        Settle();
        EXPECT_NE(frmAlteraPlano, nullptr) << player->Trace();
        TfrmAlteraPlano& frm = *frmAlteraPlano;
        // Each key field is left with Tab before the next is typed, so its exit handling has run
        // by then. The date is typed as bare digits, day first: 18122026 is 18/12/2026.
        TypeAndLeave(frm.medFilial, "1");
        TypeAndLeave(frm.depPlanoVoo, "18122026");
        TypeAndLeave(frm.medSgCia, "g3");
        TypeAndLeave(frm.medNrVoo, "1234");
        // The combo is left as it stands, which accepts the segment it already shows.
        QTest::keyClick(In<QComboBox>(frm.cbbTrecho), Qt::Key_Tab);
        Settle();
        QTabBar* tabs = In<QTabWidget>(frm.pgcPadrao)->tabBar();
        // Tabs count from 0, so this is the third one, clicked at its centre as a person would.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        Settle();
        return frm;
    }
    // The argument goes into the SELECT as it is, so it can be an expression, such as several
    // columns joined with ||. A missing row and a null value both give "".
    std::string Stored(const std::string& column) {
        // Opens a session of its own on the server's database, so the answer is what was stored
        // and not what the form holds.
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
    // The button of the situation the flight is already in is checked but cannot be pressed.
    EXPECT_FALSE(In<QRadioButton>(frm.rdbPendente)->isEnabled());

    TypeAndLeave(frm.dbeKdtPouso, "0800");
    TypeAndLeave(frm.dbekdtDeco, "0900");
    TypeAndLeave(frm.dbeDeco, "1015");
    EXPECT_FALSE(In<QRadioButton>(frm.rdbCancCob)->isEnabled()); // editing
    QTest::mouseClick(In<QToolButton>(frm.sbtConfirmar), Qt::LeftButton);
    Settle();
    EXPECT_EQ(player->Trace(), "");
    // The three columns joined in the order asked: 1015 from dbeDeco, 0800 from dbeKdtPouso and
    // 0900 from dbekdtDeco.
    EXPECT_EQ(Stored("HRPREVDECPV || QTHRKDTCARPV || QTHRKDTDESPV"), "101508000900");
    // Once the edit is posted, the situation can be changed again.
    EXPECT_TRUE(In<QRadioButton>(frm.rdbCancCob)->isEnabled());

    // Both answers are queued before the click, because the click does not return until the
    // question and the success message after it are closed.
    player->Click("Sim");
    player->Click("OK");
    QTest::mouseClick(In<QRadioButton>(frm.rdbCancCob), Qt::LeftButton);
    Settle();
    Shot("flight-page");
    EXPECT_EQ(Stored("IDSITABASPV"), "4");
    EXPECT_TRUE(In<QRadioButton>(frm.rdbCancCob)->isChecked());
    EXPECT_NE(player->Trace().find("Cancelamento efetuado com sucesso."), std::string::npos)
        << player->Trace();
    // Cancelled with charge: the header in aqua.
    EXPECT_EQ(In<QLineEdit>(frm.medSgCia)->palette().color(QPalette::Text), QColor(0, 255, 255));
}

TEST_F(FlightDesktopTest, TheOperatorComparesTheServicesSideBySideAndConfirms) {
    // Thirty days before the fixture's day, so the price table and the service's composition have
    // already begun by then.
    const Variant monthAgo = Variant::FromDateTime(FixtureDay() - 30);
    // Builds a second aircraft, PR-GUB of type A320, and one service, S001, configured for that
    // prefix in class 02. Later rows use codes of earlier ones, so the order matters.
    for (const char* sql : {
             "INSERT INTO EQUIPAMENTO VALUES ('0002', 'A320', 'Airbus A320')",
             "INSERT INTO EQUIPCIA VALUES ('0001', '0003', '0002')",
             "INSERT INTO PREFIXOCIA VALUES ('0001', '0003', 'PR-GUB', '0002')",
             "INSERT INTO SETOR VALUES ('0005', 'Cozinha')",
             "UPDATE SERVICO SET CDSETOR = '0005'",
             "INSERT INTO CICLO VALUES ('0001', 'VERÃO', '255')",
             "INSERT INTO CICLOCIA (CDCIA, CDCICLO, NRSEQCC) VALUES ('0003', '0001', 1)",
             "INSERT INTO ITTABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NRSEQPRECO, CDSERVICO, "
             "VRPRURESE, IDTPPRECO) VALUES ('0001', '0003', '001', '1', 'S001', 12, '1')",
             "INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, "
             "CDEQUIP, CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV, QTSESTBY) VALUES ('0001', "
             "'0003', '2', '', '', 'PR-GUB', '', '02', '0001', 'S001', '1', 1)",
         }) {
        // True when the statement starts with this text. The price item belongs to table 001, so
        // the table's own row goes in just before it; that one has dates to bind, which the plain
        // list cannot carry.
        if (std::string(sql).rfind("INSERT INTO ITTABPRECOSE", 0) == 0)
            server->Db().Exec("INSERT INTO TABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, "
                              "DTINIVIGTAB, DTINCTAB) VALUES ('0001', '0003', '001', :d, :e)",
                              {monthAgo, monthAgo});
        server->Db().Exec(sql);
    }
    server->Db().Exec("INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, "
                      "CDSETOR, DTINIVIGCOMP) VALUES ('S001', 1, 'Preparo', 1, '0005', :d)",
                      {monthAgo});
    TfrmAlteraPlano& frm = OpenFlightPage();
    TypeAndLeave(frm.dbeKdtPouso, "0800");
    TypeAndLeave(frm.dbekdtDeco, "0900");
    TypeAndLeave(frm.dbeSgPrefixo, "PR-GUB");
    // Only the prefix was typed; the equipment follows from it, PR-GUB being of equipment 0002,
    // the A320.
    EXPECT_EQ(S(In<QLineEdit>(frm.edtSgEquip)->text()), "A320");

    // These steps answer the message boxes before and after the equipment dialog. The dialog
    // itself uses up no step, since the player merely notes a window that is neither a message box
    // nor a list.
    player->Click("Atualizar serviços");
    player->Click("OK"); // "Atualização realizada com sucesso."
    std::string seen;
    QTimer poll;
    poll.setInterval(20);
    // The confirm click below blocks while the dialog is open, so the dialog has to be read and
    // answered from a timer that ticks in its event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmTrocaEquip* dialog = frm.frmTrocaEquip;
        QWidget* window = dialog ? Qt().WidgetOf(dialog) : nullptr;
        // Waits for the dialog to be visible and to have set boActive; until then each tick just
        // returns.
        if (!window || !window->isVisible() || !dialog->boActive)
            return;
        // Stopped before the click, so that a tick during the events it sets off cannot run this
        // again.
        poll.stop();
        auto* before = WidgetOf<QTableView>(dialog->dbgServAnt);
        auto* after = WidgetOf<QTableView>(dialog->dbgNovoServ);
        // Column 1 of the first row is the service's name in both grids. Their left edges are
        // mapped to the same window so that they can be compared.
        seen = S(window->windowTitle()) + "|" + S(before->model()->index(0, 1).data().toString()) +
               "|" + S(after->model()->index(0, 1).data().toString()) + "|" +
               (before->mapTo(window, QPoint(0, 0)).x() < after->mapTo(window, QPoint(0, 0)).x()
                    ? "side by side"
                    : "not side by side");
        QTest::mouseClick(WidgetOf<QToolButton>(dialog->sbtConfirma), Qt::LeftButton);
    });
    poll.start();
    QTest::mouseClick(In<QToolButton>(frm.sbtConfirmar), Qt::LeftButton);
    Settle();
    // Ends the polling if the dialog did not appear; `seen` is then empty and the check below
    // fails with the trace.
    poll.stop();
    EXPECT_EQ(seen, "Troca de Equipamento/Prefixo|Refeição quente|Refeição quente|side by side")
        << player->Trace();
    EXPECT_EQ(Stored("SGPREFIXO"), "PR-GUB");
    // The plan now holds just the service configured for the new prefix, in class 02.
    EXPECT_EQ(frm.cdsServPlano->RecordCount(), 1);
    EXPECT_EQ(frm.cdsServPlano->FieldByName("CDCLASSE").AsString(), "02");
}

} // namespace
