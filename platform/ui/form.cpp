/*
 * Runs a form's life: showing and closing it, modal runs, moving the focus, and keys meant for the
 * whole form. activeControl_ is the control that has or will get the focus, while entered_ marks
 * how far the enter and exit events have come; focusMoves_ lets a move notice that a handler
 * started another. ShowModal waits in the widget set's loop; during it Close only sets a result,
 * and CheckModalEnd decides whether that ends the run.
 */
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/menus.h"
#include "platform/ui/ui_errors.h"

TForm::TForm(TComponent* owner, std::string name) : TContainerControl(owner, std::move(name)) {
    SetVisible(false);
    Screen->AddForm(this);
}

// OnDestroy runs first, while Screen still lists the form. A form destroyed while shown reports
// FormHidden but does not fire OnHide.
TForm::~TForm() {
    if (OnDestroy) {
        try {
            OnDestroy(this);
        } catch (...) {
            // A destructor cannot raise; the form goes anyway.
        }
    }
    activeControl_ = entered_ = nullptr;
    Screen->RemoveForm(this);
    Application->FormGone(this);
    if (Visible())
        Application->WidgetSet().FormHidden(*this);
}

void TForm::AfterConstruction() {
    if (created_)
        return;
    // Set before the handler runs, so OnCreate fires at most once even when the handler throws or
    // calls back here.
    created_ = true;
    if (OnCreate)
        OnCreate(this);
}

void TForm::SetFormStyle(TFormStyle style) {
    if (formStyle_ == style)
        return;
    formStyle_ = style;
    Changed(TProp::FormStyle);
}

void TForm::SetWindowState(TWindowState state) {
    if (windowState_ == state)
        return;
    windowState_ = state;
    Changed(TProp::WindowState);
}

void TForm::SetMenu(TMainMenu* menu) {
    menu_ = menu;
    Changed(TProp::Items);
}

// --- focus ------------------------------------------------------------------------------

void TForm::SetActiveControl(TWinControl* control) {
    if (control && !ContainsControl(control))
        throw EInvalidOperation("'" + (control ? control->Name() : std::string()) +
                                "' is not on the form '" + Name() + "'");
    if (!control) {
        activeControl_ = entered_ = nullptr;
        return;
    }
    control->SetFocus();
}

// Climbs from the target. For two edits on one panel it returns the panel, so a move between them
// neither leaves nor enters it.
TWinControl* TForm::CommonContainer(TWinControl* from, TWinControl* target) const {
    // The innermost control holding both (the target itself when it holds the start).
    if (!from)
        return const_cast<TForm*>(this);
    for (TWinControl* c = target; c && c != this; c = c->Parent())
        if (c->ContainsControl(from))
            return c;
    return const_cast<TForm*>(this);
}

void TForm::FocusControl(TWinControl* target) {
    if (!target || target == this)
        return;
    if (!Visible()) {
        // Not shown yet: remember it; the events fire when the form is shown.
        activeControl_ = target;
        entered_ = nullptr;
        return;
    }
    if (target == entered_ && target == activeControl_)
        return;

    // A nested FocusControl from a handler raises focusMoves_, and this call then stops, leaving
    // the state to the newer move. From an edit on panel A to one on panel B the order is: exit
    // edit, exit A, enter B, enter edit.
    const unsigned move = ++focusMoves_;
    TWinControl* const fromActive = activeControl_;
    TWinControl* const fromEntered = entered_;
    // When entered_ is a container the move starts there: what lies below was left already.
    TWinControl* common = CommonContainer(fromEntered, target);

    // Exits: from the innermost entered control up to (not including) the common container.
    // A control stays entered while its OnExit runs, so a handler that focuses something
    // inside it does not enter it again; one whose OnExit is running is not left twice.
    for (TWinControl* node = fromEntered; node && node != common && node != this;) {
        TWinControl* next = node->Parent();
        if (std::find(exiting_.begin(), exiting_.end(), node) == exiting_.end()) {
            exiting_.push_back(node);
            try {
                node->DoExit();
            } catch (...) {
                exiting_.erase(std::find(exiting_.begin(), exiting_.end(), node));
                // A refused exit puts the focus back where it began, even if inner controls were
                // already left, unless a handler has moved it since.
                if (focusMoves_ == move) {
                    activeControl_ = fromActive;
                    entered_ = fromEntered;
                }
                throw;
            }
            exiting_.erase(std::find(exiting_.begin(), exiting_.end(), node));
            if (focusMoves_ != move)
                return; // the handler moved the focus itself
        }
        // Step outward only after the exit is done, so a later nested move starts from what is
        // really still entered.
        entered_ = (next == this) ? nullptr : next;
        node = next;
    }

    // Enters: containers from the outermost down, then the control.
    std::vector<TWinControl*> path;
    for (TWinControl* c = target; c && c != common && c != this; c = c->Parent())
        path.push_back(c);
    std::reverse(path.begin(), path.end());
    activeControl_ = target;
    try {
        for (TWinControl* node : path) {
            entered_ = node;
            node->DoEnter();
            if (focusMoves_ != move)
                return;
        }
    } catch (...) {
        // A failing enter handler does not undo the move; the target counts as entered.
        if (focusMoves_ == move)
            entered_ = target;
        throw;
    }
    entered_ = target;
    // Reached only by a move that ran to its end, so the widget set does not hear of superseded
    // targets.
    Application->WidgetSet().FocusChanged(*this, target);
}

std::vector<TWinControl*> TForm::TabList() const {
    std::vector<TWinControl*> list;
    std::function<void(const TWinControl&)> walk = [&](const TWinControl& container) {
        // Focusable children in their tab order; tabList_ is private to TWinControl, so walk
        // the children and sort by TabOrder().
        std::vector<TWinControl*> kids;
        for (TControl* child : container.ChildControls())
            if (auto* win = dynamic_cast<TWinControl*>(child))
                kids.push_back(win);
        // Stable, so children with equal TabOrder keep their child order.
        std::stable_sort(kids.begin(), kids.end(), [](TWinControl* a, TWinControl* b) {
            return a->TabOrder() < b->TabOrder();
        });
        for (TWinControl* kid : kids) {
            // Skips the whole subtree of a control that cannot take the focus; one that is merely
            // no tab stop still has its children walked.
            if (!kid->CanFocus())
                continue;
            if (kid->TabStop())
                list.push_back(kid);
            walk(*kid);
        }
    };
    walk(*this);
    return list;
}

void TForm::SelectNext(TWinControl* from, bool forward) {
    std::vector<TWinControl*> list = TabList();
    if (list.empty())
        return;
    auto it = std::find(list.begin(), list.end(), from);
    // A control not in the list leads to the first or last entry. Otherwise the index wraps: with
    // 3 entries, back from 0 is (0 + 3 - 1) % 3 = 2, and adding the size keeps the unsigned value
    // from going below zero.
    std::size_t index;
    if (it == list.end())
        index = forward ? 0 : list.size() - 1;
    else if (forward)
        index = (static_cast<std::size_t>(it - list.begin()) + 1) % list.size();
    else
        index = (static_cast<std::size_t>(it - list.begin()) + list.size() - 1) % list.size();
    FocusControl(list[index]);
}

// Forgets the focus, without events, when the control that goes is the focused one or holds it, so
// neither pointer is left dangling.
void TForm::ControlGone(TControl* control) {
    if (activeControl_ == control ||
        (activeControl_ && control && activeControl_ != this &&
         dynamic_cast<TWinControl*>(control) &&
         static_cast<TWinControl*>(control)->ContainsControl(activeControl_)))
        activeControl_ = nullptr;
    if (entered_ == control || (entered_ && dynamic_cast<TWinControl*>(control) &&
                                static_cast<TWinControl*>(control)->ContainsControl(entered_)))
        entered_ = nullptr;
}

void TForm::FocusFirst() {
    TWinControl* target = activeControl_;
    // With entered_ empty FocusControl starts from the form, so the containers around the target
    // get their enter events too.
    activeControl_ = nullptr;
    entered_ = nullptr;
    if (!target || !target->CanFocus()) {
        std::vector<TWinControl*> list = TabList();
        target = list.empty() ? nullptr : list.front();
    }
    if (target)
        FocusControl(target);
}

// --- showing, activation, closing -------------------------------------------------------

void TForm::Show() {
    if (!Visible()) {
        SetVisible(true);
        Application->WidgetSet().FormShown(*this);
        if (OnShow)
            OnShow(this);
    }
    Screen->ActivateForm(this);
    // Checked again because OnShow or the activation may have hidden the form, activated another
    // or set the focus.
    if (!entered_ && Visible() && Screen->ActiveForm() == this)
        FocusFirst();
}

int TForm::ShowModal() {
    if (Visible())
        throw EInvalidOperation("The form '" + Name() + "' is already shown");
    TForm* previous = Screen->ActiveForm();
    modal_ = true;
    modalDone_ = false;
    modalResult_ = mrNone;
    Screen->BeginModal(this);
    // Shared by the normal and the failing end. When CheckModalEnd ended the run the form is
    // hidden already; HideForm is for a loop that ended otherwise.
    auto finish = [&] {
        modal_ = false;
        Screen->EndModal(this);
        if (Visible())
            HideForm();
        if (previous && previous != this && previous->Visible())
            Screen->ActivateForm(previous, previous->FormStyle() != TFormStyle::fsMDIChild);
    };
    try {
        bool wasActive = previous && previous != this;
        if (wasActive && previous->FormStyle() == TFormStyle::fsMDIChild)
            Screen->ActivateForm(nullptr, false);
        Show();
        Application->WidgetSet().RunModal(*this);
    } catch (...) {
        modalDone_ = true;
        finish();
        throw;
    }
    finish();
    return modalResult_;
}

void TForm::SetModalResult(int result) {
    if (modalResult_ == result)
        return;
    modalResult_ = result;
    Changed(TProp::ModalResult);
}

// Any action but caNone ends the run by hiding, so caMinimize does not minimize a modal form.
void TForm::CheckModalEnd() {
    if (!modal_ || modalDone_ || modalResult_ == mrNone)
        return;
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    TCloseAction action = TCloseAction::caNone;
    if (canClose) {
        action = TCloseAction::caHide;
        if (OnClose)
            OnClose(this, action);
    }
    // A refusal clears the result, so the run goes on and the same value can be set again;
    // SetModalResult ignores an equal one.
    if (action == TCloseAction::caNone) {
        modalResult_ = mrNone;
        return;
    }
    // Set before HideForm, so a Close from OnHide does not turn the result into mrCancel.
    modalDone_ = true;
    HideForm();
    // ShowModal still uses this form after the run, so the release must not delete it at once.
    if (action == TCloseAction::caFree)
        Release();
}

void TForm::Close() {
    // OnCloseQuery and OnClose are left to CheckModalEnd, so they are not asked twice.
    if (modal_ && !modalDone_) {
        SetModalResult(mrCancel);
        return;
    }
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return;
    TCloseAction action =
        formStyle_ == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case TCloseAction::caNone:
        break;
    case TCloseAction::caHide:
        HideForm();
        break;
    case TCloseAction::caMinimize:
        SetWindowState(TWindowState::wsMinimized);
        break;
    case TCloseAction::caFree:
        HideForm();
        Release();
        break;
    }
}

void TForm::HideForm() {
    if (!Visible())
        return;
    SetVisible(false);
    Application->WidgetSet().FormHidden(*this);
    if (OnHide)
        OnHide(this);
    if (Screen->ActiveForm() == this) {
        // The next shown form (newest first) becomes active. An MDI child keeps its place in
        // the frame, so it hears nothing.
        TForm* next = nullptr;
        for (int i = Screen->FormCount() - 1; i >= 0 && !next; --i)
            if (Screen->Forms(i) != this && Screen->Forms(i)->Visible())
                next = Screen->Forms(i);
        Screen->ActivateForm(next, next && next->FormStyle() != TFormStyle::fsMDIChild);
    }
}

void TForm::Release() {
    Application->ReleaseForm(this);
}

bool TForm::Active() const {
    return Screen->ActiveForm() == this;
}

void TForm::FireActivate() {
    if (OnActivate)
        OnActivate(this);
}

void TForm::FireDeactivate() {
    if (OnDeactivate)
        OnDeactivate(this);
}

bool TForm::UserActivate() {
    return Application->RunUserAction([this] {
        if (Visible() && !Active())
            Screen->ActivateForm(this);
    });
}

bool TForm::UserClose() {
    return Application->RunUserAction([this] {
        if (Visible())
            Close();
    });
}

// --- keys -------------------------------------------------------------------------------

bool TForm::HandleShortCut(int key, TShiftState shift) {
    if (!menu_ || key == 0)
        return false;
    TMenuItem* item = menu_->FindShortCut(key, shift);
    if (!item)
        return false;
    item->Click();
    return true;
}

// Searches depth first in child order, not tab order, and passes over a disabled or hidden button
// to look for another match.
TButton* TForm::FindButton(bool defaultButton) const {
    std::function<TButton*(const TWinControl&)> find = [&](const TWinControl& c) -> TButton* {
        for (TControl* child : c.ChildControls()) {
            if (auto* button = dynamic_cast<TButton*>(child)) {
                if ((defaultButton ? button->Default() : button->Cancel()) && button->IsEnabled() &&
                    button->IsVisible())
                    return button;
            }
            if (auto* win = dynamic_cast<TWinControl*>(child))
                if (TButton* found = find(*win))
                    return found;
        }
        return nullptr;
    };
    return find(*this);
}

void TForm::DialogKey(int& key, TShiftState shift) {
    if (key == VK_F1 && shift == ssNone && OnHelp) {
        key = 0;
        OnHelp(this);
        return;
    }
    if (shift != ssNone || (key != VK_RETURN && key != VK_ESCAPE))
        return;
    // A focused button keeps Enter for itself, so the default button does not take it.
    if (key == VK_RETURN && dynamic_cast<TButton*>(activeControl_))
        return;
    // A TMemo claims Enter here but not Escape, which still reaches the cancel button.
    if (activeControl_ && activeControl_->WantsDialogKey(key))
        return;
    if (TButton* button = FindButton(key == VK_RETURN)) {
        // Cleared before Click, so the key counts as used even if the handler throws.
        key = 0;
        button->Click();
    }
}
