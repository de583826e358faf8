// The plan's history window in the host: the main window's menu opens it, it takes the key of
// the alteration screen's header when the screen is open, and it shows what the application
// server recorded of writes made through the server, newest first, with the operator, the
// supervisor who released a locked plan and each changed value before and after; an empty
// history and a failing server say so, the busy animation shown and hidden each time.
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "appserver/branch_rights.h"
#include "contract/packets.h"
#include "desktop/history_window.h"
#include "desktop/main_window.h"
#include "desktop_fixture.h"
#include "module/frm_altera_plano.h"
#include "module/globals.h"
#include "module/server/net_connection.h"
#include "platform/data/clock.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "server_fixture.h"

namespace {

using fixture::FixtureDay;

// The Qt dialogs, noting each change of the busy animation ("+" shown, "-" hidden).
class TBusyNotingDialogs : public TQtDialogs {
public:
    void BusyChanged(bool busy, int kind) override {
        changes += busy ? "+" : "-";
        TQtDialogs::BusyChanged(busy, kind);
    }
    std::string changes;
};

class HistoryWindowTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        auto dialogs = std::make_unique<TBusyNotingDialogs>();
        busy = dialogs.get();
        SetDialogs(std::move(dialogs));
        // Before G3's limit hour, so that the forecast may change.
        PlatformClock::Set(FixtureDay() + EncodeTime(6, 0));
        Screen->SetSize(1280, 1024);
        ResetUnitState();
        server = std::make_unique<TFixtureServer>();
        server->Login();
        appserver::AddOperator(server->Db().Location(), "CARL", "Carla Mendes Rocha",
                               TFixtureServer::Password(), appserver::PasswordCost::Minimal, "01");
        for (const char* cls : {"01", "02"})
            server->Db().Exec("INSERT INTO CONFIGVOO VALUES ('0001', '0003', '1234', '01', :k, "
                              "500, 0)",
                              {cls});
        window = ShowMainWindow();
    }
    void TearDown() override {
        DesktopTest::TearDown();
        window.reset();
        server.reset();
        PlatformClock::UseSystem();
    }

    // The menu entry; the window it opened (or brought to the front).
    THistoryWindow& OpenHistory() {
        window->findChild<QAction*>("actHistPlano")->trigger();
        Settle();
        THistoryWindow* found = nullptr;
        for (QMdiSubWindow* sub : window->Mdi()->subWindowList())
            if (auto* history = dynamic_cast<THistoryWindow*>(sub->widget()))
                found = history;
        EXPECT_NE(found, nullptr) << player->Trace();
        return *found;
    }
    template <class W> static W* Part(THistoryWindow& w, const char* name) {
        W* part = w.findChild<W*>(name);
        EXPECT_NE(part, nullptr) << name;
        return part;
    }
    static std::string TextOf(THistoryWindow& w, const char* name) {
        if (auto* edit = w.findChild<QLineEdit*>(name))
            return S(edit->text());
        if (auto* label = w.findChild<QLabel*>(name))
            return S(label->text());
        if (auto* combo = w.findChild<QComboBox*>(name))
            return S(combo->currentText());
        if (auto* date = w.findChild<QDateEdit*>(name))
            return S(date->text());
        ADD_FAILURE() << "no field " << name;
        return {};
    }
    // The person clicks into a key field, types over what is there and leaves it with Tab.
    void Type(THistoryWindow& w, const char* name, const QString& text) {
        auto* field = Part<QWidget>(w, name);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
        Settle();
    }
    void TypeKey(THistoryWindow& w, const QString& branch, const QString& airline,
                 const QString& flight, const QString& segment) {
        Type(w, "edtHistFilial", branch);
        Type(w, "edtHistCia", airline);
        Type(w, "edtHistVoo", flight);
        auto* segments = Part<QComboBox>(w, "cbbHistTrecho");
        segments->setCurrentIndex(segments->findData(segment));
        Settle();
    }
    void Consult(THistoryWindow& w) {
        QTest::mouseClick(Part<QPushButton>(w, "btnHistConsultar"), Qt::LeftButton);
        Settle();
    }
    // The grid as "number,when,operator,released by,what|" per row, top to bottom.
    static std::string Grid(THistoryWindow& w) {
        QAbstractItemModel* model = w.findChild<QTableView*>("tblHistorico")->model();
        std::string text;
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c)
                text += (c ? "," : "") + S(model->index(r, c).data().toString());
            text += "|";
        }
        return text;
    }
    // The detail pane's rows as "title{field:before>after;...}" per changed row.
    static std::string Detail(THistoryWindow& w) {
        auto* tree = w.findChild<QTreeWidget*>("trvHistDetalhe");
        std::string text;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(i);
            text += S(row->text(0)) + "{";
            for (int c = 0; c < row->childCount(); ++c)
                text += S(row->child(c)->text(0)) + ":" + S(row->child(c)->text(1)) + ">" +
                        S(row->child(c)->text(2)) + ";";
            text += "}";
        }
        return text;
    }
    // The one changed row of the detail whose title starts with `title`, as "field:before>after;".
    static std::string DetailOf(THistoryWindow& w, const std::string& title) {
        const std::string detail = Detail(w);
        const std::size_t at = detail.find(title);
        if (at == std::string::npos)
            return "(no " + title + " in " + detail + ")";
        const std::size_t open = detail.find('{', at), close = detail.find('}', at);
        return detail.substr(open + 1, close - open - 1);
    }

    // A write of a class's passengers through the server, in the login's session, as the
    // forecast page makes it.
    void WritePassengers(const char* cls, double passengers) {
        TNetConnection net(nullptr, "netTeste");
        net.SetHost(server->Config().serverHost);
        net.SetPort(server->Config().serverPort);
        net.Connect();
        TClientDataSet forecast;
        forecast.SetData(net.Call(
            "GetPrevisaoPax", {"0001", "0003", "1234", "01", Variant::FromDateTime(FixtureDay())}));
        ASSERT_TRUE(forecast.Locate("CDCLASSE", Variant(cls)));
        forecast.Edit();
        forecast.FieldByName("QTTOTPAXAT").SetAsFloat(passengers);
        forecast.Post();
        Variant empty = "";
        net.Call("SetPrevisaoPax", {forecast.Delta(), &empty, "ANA"});
    }
    // The branch's billing period locked up to the plans' day, and CARL's release of G3 1234's
    // first segment for the login's session.
    void LockAndRelease() {
        server->Db().Exec("UPDATE PARAMCOMIS SET DTBLOQDEL = :d, CDGRUPOPALTDEL = '01' "
                          "WHERE CDFILIAL = '0001'",
                          {Variant::FromDateTime(FixtureDay())});
        TNetConnection net(nullptr, "netTeste");
        net.SetHost(server->Config().serverHost);
        net.SetPort(server->Config().serverPort);
        net.Connect();
        Variant answer =
            net.Call("ConfirmaOperador", {"CARL", TFixtureServer::Password(), "0001", "0003",
                                          "1234", "01", Variant::FromDateTime(FixtureDay())});
        ASSERT_EQ(answer[0].AsString(), "S");
    }
    // The two writes the tests read back: ANA's at 06:00 on an open period, then at 06:05 one
    // in the locked period that CARL released.
    void TwoWrites() {
        WritePassengers("01", 160);
        PlatformClock::Set(FixtureDay() + EncodeTime(6, 5));
        LockAndRelease();
        WritePassengers("02", 14);
    }

    TBusyNotingDialogs* busy = nullptr;
    std::unique_ptr<TFixtureServer> server;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(HistoryWindowTest, TheMenuEntryOpensOneWindowOnTheLoginBranchWithItsHelp) {
    QAction* entry = window->findChild<QAction*>("actHistPlano");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(S(entry->text()), "&Histórico do Plano");
    THistoryWindow& w = OpenHistory();
    ASSERT_EQ(window->Mdi()->subWindowList().size(), 1);
    QMdiSubWindow* sub = window->Mdi()->subWindowList().front();
    EXPECT_EQ(S(sub->windowTitle()), "Histórico do Plano");
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(window->Mdi()->activeSubWindow(), sub);
    EXPECT_EQ(TextOf(w, "edtHistFilial"), "0001");
    EXPECT_EQ(TextOf(w, "lblHistNomeFilial"), "Recife");
    EXPECT_EQ(TextOf(w, "dteHistData"), "18/12/2026");
    EXPECT_EQ(TextOf(w, "lblHistSituacao"), "Informe a chave do plano e clique em Consultar.");
    EXPECT_EQ(QApplication::focusWidget(), w.findChild<QWidget*>("edtHistCia"));
    EXPECT_EQ(Grid(w), "");
    EXPECT_EQ(busy->changes, "") << "nothing is read without a key";
    Shot("history-empty");

    // Again: the same window, brought to the front.
    OpenHistory();
    EXPECT_EQ(window->Mdi()->subWindowList().size(), 1);

    // Its help page, from the button and from F1.
    QTest::mouseClick(Part<QPushButton>(w, "btnHistAjuda"), Qt::LeftButton);
    Settle();
    auto* help = window->findChild<QTextBrowser*>("ateHelpBrowser");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(S(help->window()->windowTitle()), "Ajuda – Histórico do Plano");
    EXPECT_NE(S(help->toPlainText()).find("O vôo e os trechos vêm do cadastro"), std::string::npos);
    help->setSource(QUrl("index.html"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    w.findChild<QLineEdit*>("edtHistVoo")->setFocus();
    Settle();
    QTest::keyClick(w.findChild<QLineEdit*>("edtHistVoo"), Qt::Key_F1);
    Settle();
    EXPECT_EQ(S(help->source().toString()), "10100200.html");
    EXPECT_EQ(S(help->documentTitle()), "Histórico do Plano");
    help->window()->close();

    // Closed with its button, it goes from the MDI area.
    QTest::mouseClick(Part<QPushButton>(w, "btnHistFechar"), Qt::LeftButton);
    Settle();
    EXPECT_TRUE(window->Mdi()->subWindowList().isEmpty());
    EXPECT_EQ(player->Trace(), "");
}

TEST_F(HistoryWindowTest, TheOpenScreensHeaderGivesTheKeyAndItsHistoryIsRead) {
    window->findChild<QAction*>("actAlteraPlano")->trigger();
    Settle();
    ASSERT_NE(frmAlteraPlano, nullptr) << player->Trace();
    TfrmAlteraPlano& frm = *frmAlteraPlano;
    // Its header names no plan yet: what the person typed in the window stays.
    busy->changes.clear();
    THistoryWindow& w = OpenHistory();
    Type(w, "edtHistCia", "ad");
    EXPECT_EQ(TextOf(w, "lblHistNomeCia"), "Azul Linhas Aéreas");
    OpenHistory();
    EXPECT_EQ(TextOf(w, "edtHistCia"), "AD");
    EXPECT_EQ(busy->changes, "");

    frm.Show();
    Settle();
    TypeAndLeave(frm.medFilial, "1");
    TypeAndLeave(frm.depPlanoVoo, "18122026");
    TypeAndLeave(frm.medSgCia, "g3");
    TypeAndLeave(frm.medNrVoo, "2468");
    // The third segment: the same route as the first, told apart by its code.
    auto* segments = WidgetOf<QComboBox>(frm.cbbTrecho);
    ASSERT_EQ(segments->count(), 3);
    QTest::keyClick(segments, Qt::Key_Down);
    QTest::keyClick(segments, Qt::Key_Down);
    Settle();
    ASSERT_EQ(frm.cbbTrecho->ItemIndex(), 2);
    busy->changes.clear();

    OpenHistory();
    EXPECT_EQ(TextOf(w, "edtHistFilial"), "0001");
    EXPECT_EQ(TextOf(w, "dteHistData"), "18/12/2026");
    EXPECT_EQ(TextOf(w, "edtHistCia"), "G3");
    EXPECT_EQ(TextOf(w, "lblHistNomeCia"), "Gol Linhas Aéreas");
    EXPECT_EQ(TextOf(w, "edtHistVoo"), "2468");
    EXPECT_EQ(TextOf(w, "cbbHistTrecho"), "03  REC - SSA");
    // Read at once: no write was made to that plan.
    EXPECT_EQ(busy->changes, "+-");
    EXPECT_EQ(TextOf(w, "lblHistSituacao"),
              "Nenhuma alteração registrada para o plano G3 2468 trecho 03 de 18/12/2026.");
    EXPECT_EQ(Grid(w), "");
    EXPECT_EQ(player->Trace(), "");

    // Written meanwhile, and another plan chosen in the screen: the menu reads the header again.
    TwoWrites();
    TypeAndLeave(frm.medNrVoo, "1234");
    ASSERT_EQ(frm.cbbTrecho->ItemIndex(), 0);
    OpenHistory();
    EXPECT_EQ(TextOf(w, "cbbHistTrecho"), "01  REC - SSA");
    EXPECT_EQ(Grid(w), "2,18/12/2026 06:05:00,ANA,CARL,Previsão de pax|"
                       "1,18/12/2026 06:00:00,ANA,,Previsão de pax|");
    EXPECT_EQ(player->Trace(), "");
    Shot("history-prefilled");
}

TEST_F(HistoryWindowTest, WritesShowNewestFirstWithWhoReleasedAndTheValuesBeforeAndAfter) {
    TwoWrites();
    THistoryWindow& w = OpenHistory();
    TypeKey(w, "1", "g3", "1234", "01");
    EXPECT_EQ(TextOf(w, "lblHistNomeCia"), "Gol Linhas Aéreas");
    busy->changes.clear();
    Consult(w);
    EXPECT_EQ(player->Trace(), "");
    EXPECT_EQ(busy->changes, "+-");
    EXPECT_EQ(ShowAviDepth(), 0);
    EXPECT_EQ(TextOf(w, "lblHistSituacao"),
              "Plano G3 1234 trecho 01 de 18/12/2026: 2 alterações, a mais recente primeiro.");
    EXPECT_EQ(Grid(w), "2,18/12/2026 06:05:00,ANA,CARL,Previsão de pax|"
                       "1,18/12/2026 06:00:00,ANA,,Previsão de pax|");

    // The newest is shown: C's passengers, released by CARL in the locked period.
    EXPECT_EQ(w.CurrentEntry(), 0);
    EXPECT_EQ(TextOf(w, "lblHistResumo"), "Nº 2 em 18/12/2026 06:05:00 · Previsão de pax "
                                          "(SetPrevisaoPax) · por ANA, liberado pelo "
                                          "supervisor CARL");
    const std::string newest = DetailOf(w, "Previsão de pax · classe 02 — alterado");
    EXPECT_NE(newest.find("QTTOTPAXAT:12>14;"), std::string::npos) << newest;
    EXPECT_NE(newest.find("DTHRALTPP:"), std::string::npos) << newest;
    EXPECT_EQ(newest.find("CDCLASSE"), std::string::npos) << "unchanged columns are left out";
    EXPECT_EQ(Detail(w).find("classe 01"), std::string::npos) << Detail(w);
    Shot("history-newest");

    // The older one, clicked: Y's passengers, on an open period.
    auto* grid = Part<QTableView>(w, "tblHistorico");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 2)).center());
    Settle();
    EXPECT_EQ(w.CurrentEntry(), 1);
    EXPECT_EQ(TextOf(w, "lblHistResumo"), "Nº 1 em 18/12/2026 06:00:00 · Previsão de pax "
                                          "(SetPrevisaoPax) · por ANA; o plano não estava "
                                          "bloqueado");
    const std::string older = DetailOf(w, "Previsão de pax · classe 01 — alterado");
    EXPECT_NE(older.find("QTTOTPAXAT:150>160;"), std::string::npos) << older;
    EXPECT_EQ(Detail(w).find("classe 02"), std::string::npos) << Detail(w);
    Shot("history-older");

    // Read only: the grid takes no typing.
    QTest::keyClicks(grid, "99");
    Settle();
    EXPECT_EQ(Grid(w), "2,18/12/2026 06:05:00,ANA,CARL,Previsão de pax|"
                       "1,18/12/2026 06:00:00,ANA,,Previsão de pax|");

    // The plan gone from the store, its history is still there to read: the key names a
    // registered segment, not one of the day's plans.
    for (const char* table : {"SERVPLANO", "LOGPREVPAX", "PREVISAOPAX", "PLANOVOO"})
        server->Db().Exec(std::string("DELETE FROM ") + table +
                          " WHERE CDCIA = '0003' AND NRVOO = '1234' AND CDTRECHO = '01'");
    TypeKey(w, "1", "G3", "1234", "01");
    Consult(w);
    EXPECT_EQ(Grid(w), "2,18/12/2026 06:05:00,ANA,CARL,Previsão de pax|"
                       "1,18/12/2026 06:00:00,ANA,,Previsão de pax|");
    EXPECT_EQ(player->Trace(), "");
}

TEST_F(HistoryWindowTest, AnEmptyHistoryAWrongKeyAndAFailingServerSaySoAndLeaveNoRows) {
    WritePassengers("01", 160);
    // Flight 1234 is registered at branch 0002 too, where ANA may no longer work.
    server->Db().Exec("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDBASEORI, CDBASEDES) VALUES "
                      "('0002', '0003', '1234', 'SBSV', 'SBRF')");
    server->Db().Exec("INSERT INTO VOOTRECHO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDBASEORI, "
                      "CDBASEDES, IDABASATEN) VALUES ('0002', '0003', '1234', '01', 'SBSV', "
                      "'SBRF', '1')");
    appserver::SetOperatorBranches(server->Db().Location(), "ANA", {"0001"});
    THistoryWindow& w = OpenHistory();

    struct Case {
        const char* what;
        QString branch, airline, flight, segment;
        bool stopServer;
        std::string box;         // the error box, "" for none
        std::string situation;   // the line under the key
        const char* busyChanges; // of the consultation
        const char* focus;       // the field focused after it, nullptr: any
    };
    const std::string refused = appserver::BranchRefusal("ANA", "0002");
    const Case cases[] = {
        {"a plan never written", "1", "G3", "1234", "02", false, "",
         "Nenhuma alteração registrada para o plano G3 1234 trecho 02 de 18/12/2026.", "+-",
         nullptr},
        {"an unknown airline", "1", "ZZ", "1234", "", false, "Erro:Companhia não cadastrada.;", "",
         "", "edtHistCia"},
        {"a flight without segments", "1", "G3", "4444", "", false,
         "Erro:O vôo 4444 da companhia G3 não tem trechos cadastrados na filial 0001.;", "", "",
         "edtHistVoo"},
        // The key's names are read on the server too: its refusal comes before the history
        // is asked for.
        {"a branch the operator may not work at", "2", "G3", "1234", "01", false,
         "Erro:qryHistFilial: " + refused + ";", "", "", nullptr},
        {"the server stopped", "1", "G3", "1234", "01", true,
         "Erro:qryHistFilial: Não foi possível conectar ao servidor de aplicação em 127.0.0.1:" +
             std::to_string(server->Config().serverPort),
         "", "", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string shot = "history-case-" + std::to_string(n++);
        player->BeforeAnswer = [&](QWidget*) { Shot(shot + "-box"); };
        // The history of a written plan first, so that what the case leaves shows.
        TypeKey(w, "1", "G3", "1234", "01");
        Consult(w);
        ASSERT_EQ(Grid(w), "1,18/12/2026 06:00:00,ANA,,Previsão de pax|") << player->Trace();
        player->ClearTrace();
        // The stopped server: the same key consulted again.
        if (c.stopServer)
            server->Server().Stop();
        else
            TypeKey(w, c.branch, c.airline, c.flight, c.segment);
        if (!c.box.empty())
            player->Click("OK");
        busy->changes.clear();
        Consult(w);
        Shot(shot);
        EXPECT_EQ(player->Trace().substr(0, c.box.size()), c.box) << player->Trace();
        if (c.box.empty()) {
            EXPECT_EQ(player->Trace(), "");
        }
        EXPECT_EQ(TextOf(w, "lblHistSituacao"), c.situation);
        EXPECT_EQ(Grid(w), "");
        EXPECT_EQ(Detail(w), "");
        EXPECT_EQ(busy->changes, c.busyChanges);
        EXPECT_EQ(ShowAviDepth(), 0);
        EXPECT_FALSE(busy->Busy());
        if (c.focus) {
            EXPECT_EQ(QApplication::focusWidget(), w.findChild<QWidget*>(c.focus));
        }
    }
}

} // namespace
