/*
 * Drives forms, modal dialogs, activation and error reporting on the headless UI, so no real
 * window is needed. The tests build on the form that the fixture creates before each one, and act
 * through the same calls a person's clicks and keys would make. Handlers append to the shared
 * trace or set local variables, and the expectations read the order of events from those. A modal
 * run needs a callback queued beforehand, because that callback plays the person while ShowModal
 * is still running.
 */
#include "ui_test_fixture.h"

#include "platform/ui/buttons.h"
#include "platform/ui/edit.h"
#include "platform/ui/ui_errors.h"

namespace {

class FormsTest : public UiTest {};

// A dialog with a password edit and OK / Cancel buttons.
struct PasswordDialog : TForm {
    // The modal results are what end ShowModal: a click on ok makes it return mrOk, one on cancel
    // mrCancel.
    PasswordDialog(TComponent* owner, std::string name) : TForm(owner, std::move(name)) {
        password = &Make<TEdit>("edtSenha");
        password->SetParent(this);
        ok = &Make<TButton>("btnOk");
        ok->SetParent(this);
        ok->SetModalResult(mrOk);
        cancel = &Make<TButton>("btnCancel");
        cancel->SetParent(this);
        cancel->SetModalResult(mrCancel);
        cancel->SetCancel(true);
    }
    TEdit* password;
    TButton *ok, *cancel;
};

TEST_F(FormsTest, AModalHandlerPlaysThePersonAndTheResultComesBack) {
    auto& dialog = CreateForm<PasswordDialog>(nullptr, "frmConfOper");
    // The form was created without an owner and comes back as a reference, so the test takes over
    // its deletion.
    std::unique_ptr<TForm> owned(&dialog);
    dialog.OnClose = [this](TComponent*, TCloseAction&) { trace += "Close;"; };
    dialog.OnActivate = [this](TComponent*) { trace += "Activate;"; };
    form->OnActivate = [this](TComponent*) { trace += "Main:Activate;"; };
    form->OnDeactivate = [this](TComponent*) { trace += "Main:Deactivate;"; };
    form->Show();
    // Show has already written Main:Activate; and only the events of the modal run should be
    // compared.
    trace.clear();

    // Runs inside the ShowModal call below. The click closes the dialog and reactivates the main
    // form before UserClick returns, which is why closed; comes last in the expected trace.
    HeadlessUI().QueueModal([this](TForm& f) {
        auto& d = static_cast<PasswordDialog&>(f);
        d.password->UserType("segredo");
        d.ok->UserClick();
        trace += f.Visible() ? "still shown;" : "closed;";
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(trace, "Main:Deactivate;Activate;Close;Main:Activate;closed;");
    EXPECT_EQ(dialog.password->Text(), "segredo");
    EXPECT_FALSE(dialog.Visible());
    EXPECT_EQ(Screen->ActiveForm(), form.get());

    // Esc clicks the cancel button.
    HeadlessUI().QueueModal([](TForm& f) { f.ActiveControl()->UserKey(VK_ESCAPE); });
    // The first run only hid the dialog, so the same object can be shown again, with a callback of
    // its own.
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
}

TEST_F(FormsTest, AModalFormNobodyScriptedFailsTheTest) {
    TForm dialog(nullptr, "frmTrocaEquip");
    // With nothing queued no one could close the dialog, so ShowModal throws instead of waiting,
    // and leaves the form hidden.
    EXPECT_THROW(dialog.ShowModal(), EHeadlessScriptError);
    EXPECT_FALSE(dialog.Visible());
    HeadlessUI().QueueModal([](TForm&) {}); // leaves it open
    EXPECT_THROW(dialog.ShowModal(), EHeadlessScriptError);
    // Even from inside a user action the failure is not turned into a shown error.
    TButton& open = Add<TButton>("btnAbrir");
    open.OnClick = [&](TComponent*) { dialog.ShowModal(); };
    form->Show();
    EXPECT_THROW(open.UserClick(), EHeadlessScriptError);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(FormsTest, CloseQueryCanRefuseAndCloseActionsDecideWhatHappens) {
    bool allow = false;
    TCloseAction action = TCloseAction::caHide;
    // Both handlers capture by reference, so setting allow to true changes the next Close without
    // assigning the handler again. The first Close is refused and never hides the form; the second
    // goes through with caHide.
    form->OnCloseQuery = [&](TComponent*, bool& canClose) { canClose = allow; };
    form->OnClose = [&](TComponent*, TCloseAction& a) { a = action; };
    form->Show();
    form->Close();
    EXPECT_TRUE(form->Visible());
    allow = true;
    form->Close();
    EXPECT_FALSE(form->Visible());

    // An MDI child minimizes by default; caFree destroys the form after the action.
    auto* child = new TForm(nullptr, "frmAlteraPlano");
    // The child has no owner and is not deleted here. The caFree close below ends its life, so the
    // pointer must not be used after that click.
    child->SetFormStyle(TFormStyle::fsMDIChild);
    child->Show();
    child->Close();
    EXPECT_EQ(child->WindowState(), TWindowState::wsMinimized);
    bool destroyed = false;
    child->OnDestroy = [&](TComponent*) { destroyed = true; };
    child->OnClose = [](TComponent*, TCloseAction& a) { a = TCloseAction::caFree; };
    TButton& close = child->Make<TButton>("sbtFechar");
    close.SetParent(child);
    close.OnClick = [child, &destroyed](TComponent*) {
        child->Close();
        EXPECT_FALSE(destroyed); // still there while its own handler runs
    };
    close.UserClick();
    // The postponed destruction has happened by the time UserClick returns, with no call to
    // FreeReleasedForms here.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Screen->FormCount(), 1);
}

TEST_F(FormsTest, ActivationFiresOnEachSwitchBetweenForms) {
    TForm other(nullptr, "frmOrigem");
    form->OnActivate = [this](TComponent*) { trace += "A;"; };
    form->OnDeactivate = [this](TComponent*) { trace += "D;"; };
    form->Show();
    other.Show();
    // The first Show gives A, showing the other form gives D and coming back gives A. The other
    // form has no handlers, so its own switches leave no mark.
    form->UserActivate();
    form->UserActivate(); // already active
    EXPECT_EQ(trace, "A;D;A;");
}

TEST_F(FormsTest, CreateFormRunsOnCreateAndDropsAFormWhoseCreationFailed) {
    struct Failing : TForm {
        Failing(TComponent* owner, std::string name) : TForm(owner, std::move(name)) {
            // Set in the constructor so that the handler is in place when CreateForm runs it.
            OnCreate = [](TComponent*) { throw Exception("Servidor indisponível"); };
        }
    };
    int before = Screen->FormCount();
    EXPECT_THROW(CreateForm<Failing>(nullptr, "frmFalha"), Exception);
    EXPECT_EQ(Screen->FormCount(), before);
}

TEST_F(FormsTest, TheApplicationDropsAbortsAndShowsOtherErrors) {
    TButton& button = Add<TButton>("btnAcao");
    form->Show();
    struct Case {
        const char* what;
        std::function<void()> raise;
        std::vector<std::string> shown;
    } cases[] = {
        {"abort", [] { throw EAbort(); }, {}},
        {"error", [] { throw Exception("Filial não cadastrada."); }, {"Filial não cadastrada."}},
        {"database",
         [] { throw EDatabaseError("Campo 'X' não existe"); },
         {"Campo 'X' não existe"}},
        {"standard", [] { throw std::runtime_error("disk full"); }, {"disk full"}},
    };
    for (const Case& c : cases) {
        HeadlessUI().ClearErrors();
        // Capturing c by reference is enough, since the handler is called and replaced while the
        // table still exists.
        button.OnClick = [&c](TComponent*) { c.raise(); };
        // UserClick returns false for an abort too, although that one leaves no shown error.
        EXPECT_FALSE(button.UserClick()) << c.what;
        EXPECT_EQ(Errors(), c.shown) << c.what;
    }
    // A handler of the application's own sees the errors instead of the widget set.
    std::string seen;
    Application->OnException = [&](const std::string& message) { seen = message; };
    button.OnClick = [](TComponent*) { throw Exception("Vôo deve ser informado."); };
    button.UserClick();
    // Application outlives the test and the handler refers to the local variable seen, so it has
    // to be removed before returning.
    Application->OnException = nullptr;
    EXPECT_EQ(seen, "Vôo deve ser informado.");
}

TEST_F(FormsTest, TheScreenSizeIsSettable) {
    Screen->SetSize(640, 480);
    EXPECT_EQ(Screen->Width(), 640);
    EXPECT_EQ(Screen->Height(), 480);
    Screen->SetCursor(TCursor::crHourGlass);
    EXPECT_EQ(HeadlessUI().Cursor(), TCursor::crHourGlass);
    // SetUp sets the screen size again for the next test but no cursor, so this one is put back by
    // hand.
    Screen->SetCursor(TCursor::crDefault);
}

} // namespace
