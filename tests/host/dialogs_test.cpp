/*
 * Tests the dialog functions against scripted dialogs, which take their answers from a queue and
 * record what they were asked. It covers questions, choices with catalog buttons, aborting errors,
 * single and multiple lists and the busy animation. A dialog without a fitting answer raises
 * EHeadlessScriptError, so a test cannot pass over a question it did not foresee. One test runs
 * without the host fixture, partly in a separate process, because it needs a program where no
 * dialogs were installed.
 */
#include "host_fixture.h"

#include "module/host/messages.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/buttons.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_errors.h"

namespace {

class DialogsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The same catalog holds the questions and the captions of the buttons that the choice
        // test names by key.
        msg.LoadFromText("conf_cancel|Deseja cancelar todos os serviços da classe?\n"
                         "alt_config|Atualizar ou manter?\n"
                         "atualiza_config|Atualizar serviços\n"
                         "mant_config_atual|Manter serviços\n"
                         "btnCanc|Cancelar\n"
                         "classe_erro|Classe não cadastrada.\n");
    }
    TMessages msg{nullptr, "msgPadrao"};
};

TEST_F(DialogsTest, QuestionsAnswerYesOrNoAsScripted) {
    // Answers are used up in the order they are queued, so the first question gets Yes and the
    // second No.
    Dialogs_().AnswerYes();
    Dialogs_().AnswerNo();
    // 6 and 7 are the usual Windows results for Yes and No.
    EXPECT_EQ(msg.ShowMsg("conf_cancel", TMsgDlgType::mtConfirmation, mbYesNo), 6);
    EXPECT_EQ(msg.ShowMsg("conf_cancel", TMsgDlgType::mtConfirmation, mbYesNo), 7);
    EXPECT_EQ(Dialogs_().Trace(), "confirmation:Deseja cancelar todos os serviços da classe?=6;"
                                  "confirmation:Deseja cancelar todos os serviços da classe?=7;");
    EXPECT_EQ(Dialogs_().ShownDialogs()[0].buttons, (std::vector<std::string>{"Sim", "Não"}));
}

TEST_F(DialogsTest, ChoicesOfCatalogButtonsAnswerTenPlusTheIndex) {
    const std::vector<std::string> buttons = {"atualiza_config", "mant_config_atual", "btnCanc"};
    for (int index : {0, 1, 2}) {
        Dialogs_().AnswerButton(index);
        // Index 0 answers 10, 1 answers 11 and 2 answers 12, which keeps catalog buttons apart
        // from the standard results 6 and 7.
        EXPECT_EQ(msg.ShowMsgAlert("alt_config", TMsgDlgType::mtInformation, buttons), 10 + index);
    }
    EXPECT_EQ(Dialogs_().ShownDialogs()[0].buttons,
              (std::vector<std::string>{"Atualizar serviços", "Manter serviços", "Cancelar"}));
    // An answer that is not one of the buttons is a mistake in the test.
    Dialogs_().AnswerYes();
    EXPECT_THROW(msg.ShowMsgAlert("alt_config", TMsgDlgType::mtInformation, buttons),
                 EHeadlessScriptError);
}

TEST_F(DialogsTest, AQuestionNobodyScriptedFailsTheTestEvenInsideAUserAction) {
    EXPECT_THROW(msg.ShowMsg("conf_cancel", TMsgDlgType::mtConfirmation, mbYesNo),
                 EHeadlessScriptError);
    TForm form(nullptr, "frmTeste");
    TButton& button = form.Make<TButton>("btnAcao");
    button.SetParent(&form);
    button.OnClick = [this](TComponent*) {
        msg.ShowMsg("conf_cancel", TMsgDlgType::mtConfirmation, mbYesNo);
    };
    form.Show();
    // A user click normally turns an exception from a handler into a shown error. This one has to
    // pass through, or a forgotten answer would go unnoticed inside the click.
    EXPECT_THROW(button.UserClick(), EHeadlessScriptError);
    EXPECT_TRUE(HeadlessUI().ShownErrors().empty());
}

TEST_F(DialogsTest, MensErroShowsOnceAndAbortsSilently) {
    TForm form(nullptr, "frmTeste");
    TButton& button = form.Make<TButton>("btnAcao");
    button.SetParent(&form);
    bool after = false;
    button.OnClick = [&](TComponent*) {
        // Shows the text and then throws, so the assignment after it must not run and the click
        // answers false.
        MensErro(msg.Msg("classe_erro"));
        after = true;
    };
    form.Show();
    EXPECT_FALSE(button.UserClick());
    EXPECT_FALSE(after);
    EXPECT_EQ(Dialogs_().Trace(), "error:Classe não cadastrada.;");
    EXPECT_TRUE(HeadlessUI().ShownErrors().empty()); // the abort itself shows nothing
    // Unlike MensErro this one returns after showing, so the test goes on to the next line.
    MostraErro("só mostra");
    EXPECT_EQ(Dialogs_().Texts().back(), "só mostra");
}

// An aborting error passed a flag would read as one that may return; it does not compile, and
// a function that ends in MensErro needs no return after it.
template <class Flag>
concept MensErroTakesAFlag = requires(Flag flag) {
    MensErro(std::string(), flag);
};
static_assert(!MensErroTakesAFlag<bool>);
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wreturn-type"
// Without a return this compiles under the raised diagnostic only as long as MensErro is declared
// as not returning. Nothing calls it, hence maybe_unused.
[[maybe_unused]] int EndsInMensErro() {
    MensErro("sem retorno");
}
#pragma GCC diagnostic pop

// Run in a process of its own, where nothing has installed dialogs yet.
int DefaultDialogsAreNotScripted() {
    // Each outcome has its own number, 0 for the expected refusal, so the exit code of the child
    // process tells which step went wrong.
    if (dynamic_cast<TScriptedDialogs*>(&Dialogs()))
        return 3;
    try {
        MensErro("Vôo deve ser informado.");
    } catch (const EInvalidOperation& e) {
        // Being refused is not enough: the exception must also quote the message that could not be
        // shown.
        return std::string(e.what()).find("'Vôo deve ser informado.'") != std::string::npos ? 0
                                                                                           : 5;
    } catch (...) {
        return 4; // shown and aborted: a dialog implementation answered
    }
    return 6;
}

TEST(DefaultDialogsTest, AProgramThatInstalledNoDialogsHasEveryDialogRefused) {
    // In this style the child starts the test program afresh and runs just this test, so dialogs
    // installed by earlier tests in the parent are not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(DefaultDialogsAreNotScripted()), ::testing::ExitedWithCode(0), "");
    // Going back to none installed is the same.
    SetDialogs(nullptr);
    EXPECT_EQ(DefaultDialogsAreNotScripted(), 0);
    EXPECT_THROW(ScriptedDialogs(), EInvalidOperation);
    TListRequest request;
    request.heading = "Companhia(s)";
    EXPECT_THROW(Dialogs().PickRow(request), EInvalidOperation);
    // The busy notice is the exception: it asks nothing of the user, so it passes even with no
    // dialogs installed.
    EXPECT_NO_THROW(Dialogs().BusyChanged(true, 1));
}

class ListTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Hidden from the list's columns, yet still usable as the key field of the multiple list.
        cds.AddField("CDCIA", FieldKind::Text, 4).SetVisible(false);
        cds.AddField("SGCIA", FieldKind::Text, 5).SetDisplayLabel("Sigla");
        cds.AddField("NMCIA", FieldKind::Text, 50).SetDisplayLabel("Nome");
        DataPacket p;
        p.fields = cds.FieldDefs();
        // Tests pick by this order: row 2 is TAM and row 3 is AZU.
        for (auto [cd, sg, nm] :
             {std::tuple{"0001", "GLO", "Gol"}, {"0002", "TAM", "Latam"}, {"0003", "AZU", "Azul"}})
            p.rows.push_back(PacketRow{RowStatus::Unmodified, {cd, sg, nm}, {}});
        cds.SetData(p);
        dts.SetDataSet(&cds);
    }
    TClientDataSet cds{nullptr, "cdsCompanhia"};
    TDataSource dts{nullptr, "dtsCompanhia"};
};

TEST_F(ListTest, APickLeavesTheSetOnTheRowAndACancelAnswersFalse) {
    Dialogs_().PickRow(2);
    Dialogs_().PickWhere("SGCIA", "AZU");
    Dialogs_().CancelList();
    // The text is split at the bar: the part before it heads the list, the part after it is what
    // an empty list shows.
    EXPECT_TRUE(Pesquisar(dts, "Companhia(s)|Não há companhia.", false, true));
    EXPECT_EQ(cds.FieldByName("SGCIA").AsString(), "TAM");
    EXPECT_TRUE(Pesquisar(dts, "Companhia(s)|Não há companhia."));
    EXPECT_EQ(cds.FieldByName("SGCIA").AsString(), "AZU");
    EXPECT_FALSE(Pesquisar(dts, "Companhia(s)|Não há companhia."));
    // A pick by value is traced as the row it found, here 3, and a cancel as 0.
    EXPECT_EQ(Dialogs_().Trace(), "list:Companhia(s)[3]=2;list:Companhia(s)[3]=3;"
                                  "list:Companhia(s)[3]=0;");
    const auto& shown = Dialogs_().ShownDialogs()[0];
    EXPECT_EQ(shown.emptyText, "Não há companhia.");
    EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Sigla", "Nome"})); // visible fields
}

TEST_F(ListTest, AnEmptyListShowsItsTextAndCanOnlyBeLeft) {
    cds.EmptyDataSet();
    // There is no row 1 in an empty list, so this pick is a mistake in the script and throws. It
    // is used up all the same, since the next search gets the cancel.
    Dialogs_().PickRow(1);
    EXPECT_THROW(Pesquisar(dts, "Serviços do Plano de Vôo|Não há serviço cadastrado."),
                 EHeadlessScriptError);
    Dialogs_().CancelList();
    EXPECT_FALSE(Pesquisar(dts, "Serviços do Plano de Vôo|Não há serviço cadastrado."));
    EXPECT_EQ(Dialogs_().ShownDialogs().back().emptyText, "Não há serviço cadastrado.");
    EXPECT_EQ(Dialogs_().ShownDialogs().back().rows, 0);
}

TEST_F(ListTest, TheMultipleListReturnsTheChosenKeys) {
    Dialogs_().PickKeys({"0001", "0003"});
    Dialogs_().CancelList();
    // Starts with a text of its own, so the comparison shows that the keys replace it and are not
    // appended.
    std::string chosen = "antes";
    EXPECT_TRUE(PesquisaLista(dts, "CDCIA", "Companhia|Não há companhia.", chosen));
    // The keys come from the CDCIA field named in the call and are joined with commas.
    EXPECT_EQ(chosen, "0001,0003");
    EXPECT_FALSE(PesquisaLista(dts, "CDCIA", "Companhia|Não há companhia.", chosen));
    EXPECT_EQ(chosen, "0001,0003"); // a cancel changes nothing
}

TEST_F(DialogsTest, TheBusyAnimationNestsAndTellsTheDialogsOnce) {
    ActiveShowAvi(nullptr, 6);
    ActiveShowAvi(nullptr, 1);
    EXPECT_EQ(ShowAviDepth(), 2);
    DeactiveShowAvi();
    DeactiveShowAvi();
    DeactiveShowAvi(); // one too many stays at zero
    EXPECT_EQ(ShowAviDepth(), 0);
    // Two starts and three stops make one transition: neither the inner pair nor the surplus stop
    // is passed on to the dialogs.
    EXPECT_EQ(Dialogs_().BusyTransitions(), 1);
}

} // namespace
