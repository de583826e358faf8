// The host's dialogs in Qt: questions with standard or catalog captions, error boxes, search
// lists over a data set, the multiple-choice list and the busy cursor.
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include "desktop/search_text.h"
#include "desktop_fixture.h"
#include "module/host/messages.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"

namespace {

// Queues the answer to a Qt dialog and then makes the host call that shows it, since that call
// returns only after the dialog has closed. Meanwhile the player's timer ticks inside the dialog's
// event loop, notes what is shown and presses the button or picks the row. The tests compare the
// call's result with the player's trace, and the list tests also check the record or keys left
// behind. Help windows are not modal, so their test needs no queued answer: it finds the window
// itself and closes it.
class DialogsTest : public DesktopTest {
protected:
    void SetUp() override {
        // The base goes first because it installs the widget set and the dialogs and creates the
        // player the tests script.
        DesktopTest::SetUp();
        // One entry a line, the key before the first bar. The text of "cia" holds a second bar:
        // the search list takes the part before it as its title and the part after it as the text
        // for an empty list.
        msg.LoadFromText("conf_cancela|Confirma o cancelamento do vôo?\n"
                         "alt_config|Deseja atualizar os serviços?\n"
                         "atualiza_config|Atualizar serviços\n"
                         "btnCanc|Cancelar\n"
                         "manter|Manter configuração\n"
                         "cia|Companhia(s)|Não há companhia cadastrada com plano de vôo.\n");
        // The order of these fields is the order of the list's columns, so a row reads
        // "0001,AVL,AeroVale" in LastList().
        cds.AddField("CDCIA", FieldKind::Text, 4).SetDisplayLabel("Código");
        cds.AddField("SGCIA", FieldKind::Text, 5).SetDisplayLabel("Sigla");
        cds.AddField("NMCIA", FieldKind::Text, 50).SetDisplayLabel("Nome");
        source.SetDataSet(&cds);
    }
    // Takes 0 to 3 rows, the length of the two name arrays. With 0 the set has its fields but no
    // record, which is what the empty-list test needs.
    void Load(int rows) {
        DataPacket p;
        // The packet takes its fields from the set, so the three values of each row must follow
        // the order of the AddField calls.
        p.fields = cds.FieldDefs();
        const char* const sg[] = {"AVL", "TSA", "LAT"};
        const char* const nm[] = {"AeroVale", "Serra Azul", "Atlântico"};
        for (int i = 0; i < rows; ++i)
            p.rows.push_back(
                PacketRow{RowStatus::Unmodified,
                          {Variant("000" + std::to_string(i + 1)), Variant(sg[i]), Variant(nm[i])},
                          {}});
        cds.SetData(p);
    }
    TMessages msg{nullptr, "msgPadrao"};
    TClientDataSet cds;
    // Declared after the set it points to, so it is destroyed before it.
    TDataSource source;
};

TEST_F(DialogsTest, MessagesAnswerWithTheButtonPressed) {
    struct Case {
        const char* what;
        // Kept as a function so that the box opens only when the loop calls it, after the click
        // has been queued.
        std::function<int()> show;
        const char* press;
        int answer;
        const char* seen;
    };
    // In the catalog case the buttons are given by message keys and the answer counts from
    // idFirstButton: "manter" is the second key, so its button gives idFirstButton + 1.
    const Case cases[] = {
        {"question, yes",
         [&] { return msg.ShowMsg("conf_cancela", TMsgDlgType::mtConfirmation, mbYesNo); }, "Sim",
         idYes, "Confirmação:Confirma o cancelamento do vôo?;"},
        {"question, no",
         [&] { return msg.ShowMsg("conf_cancela", TMsgDlgType::mtConfirmation, mbYesNo); }, "Não",
         idNo, "Confirmação:Confirma o cancelamento do vôo?;"},
        {"catalog captions, second",
         [&] {
             return msg.ShowMsgAlert("alt_config", TMsgDlgType::mtWarning,
                                     {"atualiza_config", "manter", "btnCanc"});
         },
         "Manter configuração", idFirstButton + 1, "Atenção:Deseja atualizar os serviços?;"},
        {"information",
         [&] { return msg.ShowMsg("conf_cancela", TMsgDlgType::mtInformation, mbOK); }, "OK", idOK,
         "Informação:Confirma o cancelamento do vôo?;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The player serves the whole loop and its trace grows with each box, so it is emptied to
        // compare one case at a time.
        player->ClearTrace();
        player->Click(c.press);
        EXPECT_EQ(c.show(), c.answer);
        EXPECT_EQ(player->Trace(), c.seen);
    }
}

TEST_F(DialogsTest, AnErrorIsShownOnceAndAbortsTheAction) {
    player->Click("OK");
    // The box is shown and answered inside MensErro; EAbort leaves it afterwards, so the caller's
    // remaining steps are skipped.
    EXPECT_THROW(MensErro("Vôo deve ser informado."), EAbort);
    EXPECT_EQ(player->Trace(), "Erro:Vôo deve ser informado.;");
    // An error that reaches the application is shown the same way.
    player->Click("OK");
    // The exception stops at RunUserAction, which shows its text, so the test carries on after the
    // call.
    Application->RunUserAction([] { throw Exception("ORA-20001: Erro do banco de dados: x"); });
    // The trace was not cleared, so it holds both boxes; showing either error twice would add an
    // entry and fail here.
    EXPECT_EQ(player->Trace(),
              "Erro:Vôo deve ser informado.;Erro:ORA-20001: Erro do banco de dados: x;");
}

TEST_F(DialogsTest, TheSearchListPutsTheSetOnThePickedRow) {
    Load(3);
    // The player counts rows from 0 and RecNo() from 1, so picking row 1 leaves the set on record
    // 2, TSA.
    player->PickRow(1);
    EXPECT_TRUE(Pesquisar(source, msg.Msg("cia")));
    EXPECT_EQ(player->Trace(), "Lista:Companhia(s);");
    EXPECT_EQ(player->LastList(), "0001,AVL,AeroVale|0002,TSA,Serra Azul|0003,LAT,Atlântico|");
    EXPECT_EQ(cds.RecNo(), 2);
    // Cancelling must give false and leave the set where the earlier choice put it.
    player->CancelList();
    EXPECT_FALSE(Pesquisar(source, msg.Msg("cia")));
    EXPECT_EQ(cds.RecNo(), 2);
}

TEST_F(DialogsTest, TypingInTheSearchListFindsTheTextInAnyColumnCaseAndAccentsAside) {
    Load(3);
    struct Case {
        const char* typed;
        int row; // the row selected, -1: the selection stays on the set's row
    };
    // The text may stand anywhere in a column: "ÂNTICO" is found inside "Atlântico" (row 2) and
    // "0001" in the code column (row 0). "xyz" is in no row, so the selection stays on row 0,
    // where First() put the set.
    const Case cases[] = {
        {"serra", 1}, {"AZUL", 1},   {"atlantico", 2}, {"lat", 2},
        {"0001", 0},  {"ÂNTICO", 2}, {"xyz", 0},       {"avl", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Neither a row nor the -1 of an invalid index, so a hook that did not run, or did not
        // find its widgets, shows up as -2.
        int selected = -2;
        // Runs when the list is on screen and before the player cancels it, the moment at which
        // the selection made by the typed text can be read.
        player->BeforeAnswer = [&](QWidget* dialog) {
            auto* find = dialog->findChild<QLineEdit*>("ateListFind");
            auto* table = dialog->findChild<QTableView*>("ateListTable");
            if (!find || !table)
                return;
            find->setText(QString::fromUtf8(c.typed)); // as typed, accents included
            selected = table->currentIndex().row();
        };
        cds.First();
        player->CancelList();
        EXPECT_FALSE(Pesquisar(source, msg.Msg("cia")));
        EXPECT_EQ(selected, c.row);
    }
    // The hook holds references to variables of the loop, which are gone by now, so it must not
    // stay for another dialog.
    player->BeforeAnswer = nullptr;
    EXPECT_TRUE(MatchesSearch(QString::fromUtf8("Serra Linhas Aéreas"), "serra"));
    EXPECT_TRUE(MatchesSearch(QString::fromUtf8("Serra Linhas Aéreas"), "AEREAS"));
    EXPECT_FALSE(MatchesSearch("Serra", ""));
}

TEST_F(DialogsTest, AnEmptyListShowsItsText) {
    Load(0);
    // An empty list still opens as a dialog and waits, so it needs an answer too.
    player->CancelList();
    EXPECT_FALSE(Pesquisar(source, msg.Msg("cia")));
    EXPECT_EQ(player->LastList(), "empty:Não há companhia cadastrada com plano de vôo.");
}

TEST_F(DialogsTest, TheMultipleChoiceListGivesTheKeysOfTheRowsChecked) {
    Load(3);
    // A starting value that is no key, to show that confirming replaces the text instead of adding
    // to it.
    std::string chosen = "old";
    player->PickRows({0, 2});
    EXPECT_TRUE(PesquisaLista(source, "CDCIA", "Companhias|Nenhuma companhia.", chosen));
    // Rows 0 and 2 are checked, so the CDCIA values of the first and third records come back
    // joined by a comma.
    EXPECT_EQ(chosen, "0001,0003");
    player->CancelList();
    EXPECT_FALSE(PesquisaLista(source, "CDCIA", "Companhias|Nenhuma companhia.", chosen));
    EXPECT_EQ(chosen, "0001,0003");
}

TEST_F(DialogsTest, TheBusyAnimationIsAWaitCursorWhileItLasts) {
    // The base SetUp has closed any animation still counted as running, so the test starts with no
    // override cursor.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    ActiveShowAvi(nullptr, 6);
    // A second start nests in the first: the wait cursor must outlast the first DeactiveShowAvi
    // and go with the second.
    ActiveShowAvi(nullptr, 1);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // A question in between shows the normal cursor and gives the busy one back.
    player->Click("Sim");
    msg.ShowMsg("conf_cancela", TMsgDlgType::mtConfirmation, mbYesNo);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    DeactiveShowAvi();
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    DeactiveShowAvi();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

// The help window of the topic asked for, found among the top-level windows.
QTextBrowser* HelpShown() {
    // Takes the first visible match, so a test must close one help window before it asks for
    // another. Gives null when none is shown.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ateHelp" && w->isVisible())
            return w->findChild<QTextBrowser*>("ateHelpBrowser");
    return nullptr;
}

TEST_F(DialogsTest, HelpShowsThePortuguesePageOfEachScreenAndDialog) {
    struct Case {
        int context;
        const char *title, *contains;
    };
    // The last context has no page of its own and gets the general notice, which is why the check
    // for "Mensagens comuns" leaves 42 out.
    const Case cases[] = {
        {10101500, "Ajuda – Alteração do Plano de Vôo", "Cabeçalho: a chave do plano"},
        {10101503, "Ajuda – Atendimento: liberação por supervisor", "Confirmar"},
        {10100100, "Ajuda – Vôos do Dia", "Alterar plano"},
        {42, "Ajuda – Ajuda", "Ainda não há uma página de ajuda para esta tela"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        Dialogs().ShowHelp("Atehelp.hlp", c.context);
        QTextBrowser* browser = HelpShown();
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(S(browser->window()->windowTitle()), c.title);
        const std::string text = S(browser->toPlainText());
        EXPECT_NE(text.find(c.contains), std::string::npos) << text;
        if (c.context != 42) {
            EXPECT_NE(text.find("Mensagens comuns"), std::string::npos) << text;
        }
        EXPECT_EQ(player->Trace(), ""); // not modal: the screen stays usable
        // Closed here so that HelpShown() finds the next topic's window and not this one.
        browser->window()->close();
    }
}

} // namespace
