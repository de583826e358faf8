/*
 * Holds the process's application and screen and decides when forms may be destroyed. User
 * operations run through RunUserAction, which counts nesting, routes errors to HandleException and
 * gives a modal form the chance to close. Released forms wait in a list until no action and no
 * modal loop is running, because code further up the stack may still use them. The screen keeps
 * the form list, the active form and the stack of modal forms that this decision relies on.
 */
#include "platform/ui/application.h"

#include <algorithm>

#include "platform/data/exceptions.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_widgetset.h"
#include "platform/ui/ui_errors.h"

namespace {
// One translation unit holds both, so the application (which destroys the forms it owns) goes
// before the screen the forms unregister from.
TScreen screenInstance;
TApplication applicationInstance;
} // namespace

TApplication* const Application = &applicationInstance;
TScreen* const Screen = &screenInstance;

THeadlessWidgetSet& HeadlessUI() {
    auto* headless = dynamic_cast<THeadlessWidgetSet*>(&Application->WidgetSet());
    if (!headless)
        throw EInvalidOperation("The widget set in use is not the headless one");
    return *headless;
}

TApplication::TApplication()
    : TComponent(nullptr, "Application"), widgetSet_(std::make_unique<THeadlessWidgetSet>()) {}

TApplication::~TApplication() {
    // Owned forms go while the widget set they talk to still exists.
    while (ComponentCount() > 0)
        delete Components().back();
    FreeReleasedForms();
}

void TApplication::SetWidgetSet(std::unique_ptr<TWidgetSet> widgetSet) {
    // Null is replaced by a headless set, so WidgetSet() can dereference the pointer without a
    // check.
    widgetSet_ = widgetSet ? std::move(widgetSet) : std::make_unique<THeadlessWidgetSet>();
}

bool TApplication::RunUserAction(const std::function<void()>& action) {
    ++depth_;
    bool ok = true;
    try {
        action();
    } catch (...) {
        // Also false for EAbort, although nothing is shown for it.
        ok = false;
        try {
            HandleException(std::current_exception());
        } catch (...) {
            // HandleException can throw again. Without this step the depth would stay above zero,
            // and later actions would no longer free released forms.
            --depth_;
            throw;
        }
    }
    --depth_;
    // A modal form whose result was set during the action closes now.
    if (TForm* modal = Screen->ModalForm()) {
        if (modal->ModalResult() != mrNone && !modal->ModalDone()) {
            try {
                modal->CheckModalEnd();
            } catch (...) {
                ok = false;
                HandleException(std::current_exception());
            }
        }
    }
    // A nested action ends at depth 1 or more and leaves the forms to the outermost one.
    if (depth_ == 0 && !Screen->InModalLoop())
        FreeReleasedForms();
    return ok;
}

void TApplication::HandleException(std::exception_ptr error) {
    try {
        // The two special types are caught before std::exception so that neither is shown as an
        // error. An exception of a type outside std::exception passes through to the caller.
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const EHeadlessScriptError&) {
        throw;
    } catch (const std::exception& e) {
        ShowException(e.what());
    }
}

void TApplication::ShowException(const std::string& message) {
    if (OnException)
        OnException(message);
    else
        widgetSet_->ShowError(message);
}

void TApplication::ProcessMessages() {
    widgetSet_->ProcessMessages();
    if (depth_ == 0 && !Screen->InModalLoop())
        FreeReleasedForms();
}

// A form is listed once however often it is released, as a second entry would delete it twice.
void TApplication::ReleaseForm(TForm* form) {
    // Never at once: the caller may still be inside the form (its close step, ShowModal, the
    // code right after ShowModal).
    if (std::find(released_.begin(), released_.end(), form) == released_.end())
        released_.push_back(form);
}

void TApplication::FreeReleasedForms() {
    while (!released_.empty()) {
        // The form is taken off the list before it is deleted, and the list is read afresh on each
        // turn, so a destructor may call FormGone or release further forms.
        TForm* form = released_.back();
        released_.pop_back();
        delete form;
    }
}

// Forgets the form without deleting it, so that neither the list nor the main form pointer is left
// dangling.
void TApplication::FormGone(TForm* form) {
    released_.erase(std::remove(released_.begin(), released_.end(), form), released_.end());
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TScreen::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void TScreen::SetCursor(TCursor cursor) {
    if (cursor_ == cursor)
        return;
    cursor_ = cursor;
    Application->WidgetSet().CursorChanged(cursor);
}

TWinControl* TScreen::ActiveControl() const {
    return activeForm_ ? activeForm_->ActiveControl() : nullptr;
}

void TScreen::ActivateForm(TForm* form, bool events) {
    if (activeForm_ == form)
        return;
    TForm* previous = activeForm_;
    // Set before the events, so both handlers already see the new form as active. A null form only
    // deactivates the previous one.
    activeForm_ = form;
    if (events && previous)
        previous->FireDeactivate();
    if (events && form)
        form->FireActivate();
}

void TScreen::AddForm(TForm* form) {
    forms_.push_back(form);
}

// Clears every pointer the screen holds to the form, without firing events or choosing another
// active form.
void TScreen::RemoveForm(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    EndModal(form);
    if (activeForm_ == form)
        activeForm_ = nullptr;
}

TForm* TScreen::ModalForm() const {
    // Searched from the innermost outwards: with A below B and B already done, A is returned,
    // while B still counts for InModalLoop until EndModal.
    for (auto it = modal_.rbegin(); it != modal_.rend(); ++it)
        if (!(*it)->ModalDone())
            return *it;
    return nullptr;
}

void TScreen::EndModal(TForm* form) {
    modal_.erase(std::remove(modal_.begin(), modal_.end(), form), modal_.end());
}
