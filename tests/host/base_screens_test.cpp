/*
 * Drives a grid maintenance screen and modal routine and report dialogs without a real window,
 * through user-level calls such as UserClick, UserKey and UserType. After each action the tests
 * read back the dataset state, the menu and button states, or what the scripted dialogs recorded.
 * Answers to questions and lists have to be queued in Dialogs_() before the click that opens them,
 * and the action for a modal form in HeadlessUI() before ShowModal. The grid tests share a screen
 * and a two-row dataset built anew for each test; the dialog tests create their own forms and
 * differ in who frees them.
 */
#include "host_fixture.h"

#include "module/host/frm_dados_ger_rel.h"
#include "module/host/frm_padrao_grid.h"
#include "module/host/frm_roti_geral.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/edit.h"

namespace {

// A maintenance screen over a small set of classes.
class PadraoGridTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        screen = &CreateForm<TfrmPadraoGrid>(nullptr, "frmTeste");
        cds = &screen->Make<TClientDataSet>("cdsClasses");
        cds->AddField("SGCLASSE", FieldKind::Text, 5);
        cds->AddField("QTTOTPAXAT", FieldKind::Number);
        DataPacket p;
        // The packet takes the dataset's own field definitions, so the values of a row must stand
        // in the order of the AddField calls: class first, then passenger count.
        p.fields = cds->FieldDefs();
        // The order of the rows matters to the tests below: Y is record 1 and C is record 2.
        for (auto [cls, pax] : {std::pair{"Y", 100.0}, {"C", 20.0}})
            p.rows.push_back(PacketRow{RowStatus::Unmodified, {cls, pax}, {}});
        cds->SetData(p);
        screen->dtsPadrao->SetDataSet(cds);
        // The column order matters too: Return in SGCLASSE is expected to land on QTTOTPAXAT.
        screen->dbgPadrao->Columns().Add().SetFieldName("SGCLASSE");
        screen->dbgPadrao->Columns().Add().SetFieldName("QTTOTPAXAT");
        screen->SetHelpFile("Atehelp.hlp");
        screen->SetHelpContext(10101500);
        screen->Show();
    }
    void TearDown() override {
        // The screen was created with a null owner, so the fixture has to delete it. The dataset
        // was made through the screen and is not deleted separately.
        delete screen;
        HostTest::TearDown();
    }
    // "IAEL CnV": include, alter, delete, locate, confirm, cancel, verify; '-' when off.
    std::string Commands() const {
        std::string out;
        // Each call also asserts that the menu entry and its toolbar button agree, so reading the
        // commands checks that both stay in step.
        auto mark = [&](TMenuItem* entry, char c) {
            EXPECT_EQ(entry->Enabled(), screen->ButtonOf(entry)->Enabled()) << entry->Name();
            out += entry->Enabled() ? c : '-';
        };
        mark(screen->mnuIncluir, 'I');
        mark(screen->mnuAlterar, 'A');
        mark(screen->mnuExcluir, 'E');
        mark(screen->mnuLocalizar, 'L');
        mark(screen->mnuConfirmar, 'C');
        mark(screen->mnuCancelar, 'N');
        mark(screen->mnuVerificar, 'V');
        return out;
    }
    TfrmPadraoGrid* screen;
    TClientDataSet* cds;
};

TEST_F(PadraoGridTest, CommandsFollowTheStateOfTheirDataSource) {
    // With rows and nothing pending, all is on except confirm and cancel, the fifth and sixth
    // places.
    EXPECT_EQ(Commands(), "IAEL--V");
    screen->sbtAlterar->UserClick();
    EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
    // A pending edit turns the picture round: only confirm and cancel are left until one of them
    // ends it.
    EXPECT_EQ(Commands(), "----CN-");
    screen->sbtCancelar->UserClick();
    EXPECT_EQ(Commands(), "IAEL--V");
    cds->EmptyDataSet();
    screen->dtsPadrao->SetDataSet(nullptr);
    screen->dtsPadrao->SetDataSet(cds);
    // The set is attached anew, now without rows. Alter, delete and locate need a row and go off;
    // include and verify do not.
    EXPECT_EQ(Commands(), "I-----V");
    screen->dtsPadrao->SetDataSet(nullptr);
    EXPECT_EQ(Commands(), "-------");
}

TEST_F(PadraoGridTest, AScreensOwnButtonsGoBeforePrintHelpAndCloseAndFollowTheirEntries) {
    TMenuItem* first = &screen->Make<TMenuItem>("mnuPrimeiro");
    TMenuItem* second = &screen->Make<TMenuItem>("mnuSegundo");
    // Switched off before its button exists, so that the later check on b shows a new button
    // taking the state its entry already has.
    second->SetEnabled(false);
    screen->mnuManutencao->Add(first);
    screen->mnuManutencao->Add(second);
    std::string clicked;
    first->OnClick = [&](TComponent*) { clicked += "first;"; };
    TButtonFlat* a = screen->AddToolButton("sbtPrimeiro2", "Primeiro comando", first);
    TButtonFlat* b = screen->AddToolButton("sbtSegundo", "Segundo comando", second);
    std::string order;
    // Starts below zero so that a first control placed at 0 still counts as being further right.
    int left = -1;
    // The names are gathered in child order while Left must grow strictly, so the order string
    // below is also the order seen from left to right.
    for (TControl* c : screen->panMenu->ChildControls()) {
        order += c->Name() + ";";
        EXPECT_GT(c->Left(), left) << c->Name();
        left = c->Left();
    }
    EXPECT_EQ(order, "sbtIncluir;sbtAlterar;sbtExcluir;sbtLocalizar;sbtConfirmar;sbtCancelar;"
                     "sbtVerificar;sbtPrimeiro2;sbtSegundo;sbtImprimir;sbtAjuda;sbtFechar;"
                     "lblTela;");
    EXPECT_EQ(a->Hint(), "Primeiro comando");
    EXPECT_EQ(a->Width(), 21);
    // A step of 22 with buttons 21 wide leaves a gap of one between neighbours. The print button,
    // there from the start, has to be moved right to make room.
    EXPECT_EQ(screen->sbtImprimir->Left(), b->Left() + 22);
    // The toolbar ends at the right edge of the label, which stays the last control however many
    // buttons are added.
    EXPECT_EQ(screen->ToolbarEnd(), screen->lblTela->Left() + screen->lblTela->Width());
    // Each does what its entry does and takes its entry's state.
    EXPECT_TRUE(a->Enabled());
    EXPECT_FALSE(b->Enabled());
    EXPECT_TRUE(a->UserClick());
    EXPECT_EQ(clicked, "first;");
    // The state is changed through the screen, and both the entry and its button are expected to
    // follow.
    screen->SetCommandEnabled(first, false);
    EXPECT_FALSE(a->Enabled());
    EXPECT_FALSE(first->Enabled());
    // A handler given to the entry later is the one the button runs.
    second->OnClick = [&](TComponent*) { clicked += "second;"; };
    screen->SetCommandEnabled(second, true);
    EXPECT_TRUE(b->UserClick());
    EXPECT_EQ(clicked, "first;second;");
}

TEST_F(PadraoGridTest, IncludeTypedIntoTheGridAndConfirmPosts) {
    std::string events;
    cds->AfterInsert = [&](TClientDataSet&) { events += "AfterInsert;"; };
    cds->AfterPost = [&](TClientDataSet&) { events += "AfterPost;"; };
    screen->mnuIncluir->UserClick();
    screen->sbtIncluirClick(nullptr); // a second include keeps the pending row
    EXPECT_EQ(cds->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(screen->dbgPadrao->Focused());
    screen->dbgPadrao->UserEditCell("SGCLASSE", "F");
    screen->dbgPadrao->UserKey(VK_RETURN); // the base moves on to the next column
    EXPECT_EQ(screen->dbgPadrao->SelectedField()->FieldName(), "QTTOTPAXAT");
    // No Return follows the 8, so the value has to reach the row through the typing and the
    // confirm alone.
    screen->dbgPadrao->UserType("8");
    screen->sbtConfirmar->UserClick();
    // A single AfterInsert for two includes shows that the second one started no new row.
    EXPECT_EQ(events, "AfterInsert;AfterPost;");
    EXPECT_EQ(cds->RecordCount(), 3);
    EXPECT_EQ(cds->FieldByName("SGCLASSE").AsString(), "F");
    EXPECT_EQ(cds->FieldByName("QTTOTPAXAT").AsFloat(), 8);
}

TEST_F(PadraoGridTest, DeleteAsksTheStandardQuestionFirst) {
    // The answer must be queued before the click, because the question is asked while the click
    // runs. After No both rows are still there.
    Dialogs_().AnswerNo();
    screen->sbtExcluir->UserClick();
    EXPECT_EQ(cds->RecordCount(), 2);
    Dialogs_().AnswerYes();
    screen->mnuExcluir->UserClick();
    EXPECT_EQ(cds->RecordCount(), 1);
    // The same text twice: the toolbar button and the menu entry each asked once, and the refused
    // deletion counts as well.
    EXPECT_EQ(Dialogs_().Texts(),
              (std::vector<std::string>(2, "Confirma a exclusão do registro?")));
}

TEST_F(PadraoGridTest, ARefusedPostKeepsTheRowInEditAndShowsTheError) {
    // The exception stops the post. It does not come out of UserClick but ends up among the shown
    // errors, and the row stays in edit so that the user can correct it.
    cds->BeforePost = [](TClientDataSet&) {
        throw Exception("Quantidade de pax deve ser informada.");
    };
    screen->sbtAlterar->UserClick();
    screen->sbtConfirmar->UserClick();
    EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
    EXPECT_EQ(HeadlessUI().ShownErrors(),
              (std::vector<std::string>{"Quantidade de pax deve ser informada."}));
    // The refusing handler is dropped and the edit cancelled, so the screen is not torn down with
    // a pending row.
    cds->BeforePost = nullptr;
    screen->sbtCancelar->UserClick();
}

TEST_F(PadraoGridTest, NavigatorLocateHelpAndClose) {
    screen->sbtUltimo->UserClick();
    EXPECT_EQ(cds->RecNo(), 2);
    screen->sbtAnterior->UserClick();
    EXPECT_EQ(cds->RecNo(), 1);
    // The pick is by field value, not by position; with the cursor on record 1, finding C has to
    // move it to record 2.
    Dialogs_().PickWhere("SGCLASSE", "C");
    screen->sbtLocalizar->UserClick();
    EXPECT_EQ(cds->RecNo(), 2);
    screen->sbtAjuda->UserClick();
    EXPECT_EQ(Dialogs_().ShownDialogs().back().kind, "help");
    EXPECT_EQ(Dialogs_().ShownDialogs().back().text, "Atehelp.hlp");
    EXPECT_EQ(Dialogs_().ShownDialogs().back().helpContext, 10101500);
    EXPECT_EQ(StripHotKey(screen->mnuManutencao->Caption()), "Manutenção");
}

// A routine dialog with one field.
struct Dialog : TfrmRotiGeral {
    // Both edits get the dialog as parent, the first one before the second, and the Return test
    // expects the focus to move in that order.
    Dialog(TComponent* owner, std::string name) : TfrmRotiGeral(owner, std::move(name)) {
        first = &Make<TEdit>("edtPrimeiro");
        first->SetParent(this);
        second = &Make<TEdit>("edtSegundo");
        second->SetParent(this);
        SetScreenCode("ATE01503");
    }
    TEdit *first, *second;
};

class RotiGeralTest : public HostTest {};

TEST_F(RotiGeralTest, ConfirmAndCancelCloseTheDialogWithTheirResults) {
    // Each case pairs one way of leaving the dialog with its modal result. Closing the window
    // counts as a cancel, and plain Return is not listed because it only moves the focus.
    struct Case {
        const char* what;
        std::function<void(Dialog&)> act;
        int result;
    } cases[] = {
        {"confirm button", [](Dialog& d) { d.sbtConfirma->UserClick(); }, mrOk},
        {"cancel button", [](Dialog& d) { d.sbtCancel->UserClick(); }, mrCancel},
        {"Ctrl+Enter", [](Dialog& d) { d.first->UserKey(VK_RETURN, ssCtrl); }, mrOk},
        {"Esc", [](Dialog& d) { d.first->UserKey(VK_ESCAPE); }, mrCancel},
        {"closing the window", [](Dialog& d) { d.UserClose(); }, mrCancel},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case, since closing one releases it.
        auto& dialog = CreateForm<Dialog>(nullptr, "frmConfOper");
        bool destroyed = false;
        dialog.OnDestroy = [&](TComponent*) { destroyed = true; };
        // Queued before ShowModal, which runs it while the dialog is open. The cast holds because
        // the form shown is the Dialog created just above.
        HeadlessUI().QueueModal([&](TForm& f) { c.act(static_cast<Dialog&>(f)); });
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.what;
        // The dialog can still be read here because its release is deferred. The next call
        // destroys it, and the reference must not be used after that.
        EXPECT_EQ(dialog.ScreenCode(), "ATE01503");
        Application->FreeReleasedForms();
        EXPECT_TRUE(destroyed) << c.what << ": the base close step releases the dialog";
    }
}

TEST_F(RotiGeralTest, EnterMovesToTheNextField) {
    auto& dialog = CreateForm<Dialog>(nullptr, "frmConfOper");
    // This dialog is shown without ShowModal and never closed, so the close step does not release
    // it and the pointer has to own it.
    std::unique_ptr<TForm> owned(&dialog);
    dialog.SetActiveControl(dialog.first);
    dialog.Show();
    dialog.first->UserType("42");
    dialog.first->UserKey(VK_RETURN);
    EXPECT_TRUE(dialog.second->Focused());
    EXPECT_EQ(dialog.first->Text(), "42");
}

struct Report : TfrmDadosGerRel {
    Report(TComponent* owner, std::string name) : TfrmDadosGerRel(owner, std::move(name)) {
        SetReportCode("Ate015");
    }
    // Sets three values, but the request carries only names that AddReport declared: CA and
    // P_CDFILIAL arrive, NAO_DECLARADO is dropped.
    void rpddPadraoBeforeGetQueryParams(TReportParams& p) override {
        p.Set("P_CDFILIAL", "0001");
        p.Set("CA", 3);
        p.Set("NAO_DECLARADO", 1);
    }
};

TEST_F(RotiGeralTest, ReportCommandsHandTheChosenReportAndItsDeclaredParameters) {
    auto& report = CreateForm<Report>(nullptr, "frmRelVooCan");
    std::unique_ptr<TForm> owned(&report);
    report.Show();
    // No report has been added yet, so the command ends in an error text and no request is made.
    report.sbtPrint->UserClick();
    EXPECT_EQ(Dialogs_().Trace(), "error:Não há relatório cadastrado para esta tela.;");
    report.AddReport("Plano de Vôo Cancelado", {"P_CDFILIAL", "CA", "SE"});
    report.sbtPreview->UserClick();
    const TReportRequest& request = Dialogs_().ShownDialogs().back().report;
    EXPECT_EQ(request.command, "preview");
    EXPECT_EQ(request.reportCode, "Ate015");
    EXPECT_EQ(request.reportName, "Plano de Vôo Cancelado");
    // SE is declared but was given no value, and it is left out of the map rather than sent empty.
    EXPECT_EQ(request.parameters,
              (std::map<std::string, Variant>{{"CA", 3}, {"P_CDFILIAL", "0001"}}));
}

} // namespace
