/*
 * Maintains the tree of parents and children and carries clicks, focus and keys through it.
 * Property setters store a new value and report it to the widget set through Changed. User
 * operations check that the control is usable, take the focus where needed, and then join the
 * click and key handling. A key pressed with UserKey passes KeyDownPhase, the form's DialogKey and
 * then DispatchChar; a step that sets it to 0 ends the journey. A child's parent_ and the parent's
 * children_ and tabList_ must change together.
 */
#include "platform/ui/control.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_errors.h"
#include "platform/data/text.h"

// --- TControl ---------------------------------------------------------------------------

TControl::TControl(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {
    font_.OnChange = [this] { Changed(TProp::Font); };
}

TControl::~TControl() {
    // If the parent was destroyed first, it has already set parent_ to null, so neither the form
    // nor the parent is touched here.
    if (TForm* form = ParentForm(); form && form != this)
        form->ControlGone(this);
    if (parent_)
        parent_->RemoveChild(this);
    Application->WidgetSet().ComponentDestroyed(*this);
}

void TControl::Changed(TProp prop) {
    Application->WidgetSet().PropertyChanged(*this, prop);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent_ == parent)
        return;
    if (parent_) {
        // The old form has to be told while parent_ still leads to it; once parent_ changes,
        // ParentForm finds the new form or none.
        if (TForm* form = ParentForm())
            form->ControlGone(this);
        parent_->RemoveChild(this);
    }
    parent_ = parent;
    if (parent_)
        parent_->AddChild(this);
    Changed(TProp::Parent);
}

TForm* TControl::ParentForm() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (auto* form = dynamic_cast<const TForm*>(c))
            return const_cast<TForm*>(form);
    return nullptr;
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    Changed(TProp::Enabled);
}

bool TControl::IsEnabled() const {
    // Unlike IsVisible, this walk also counts the form's own flag, so a disabled form disables
    // what sits on it.
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_)
            return false;
    return true;
}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    Changed(TProp::Visible);
}

bool TControl::IsVisible() const {
    for (const TControl* c = this; c; c = c->parent_) {
        // Stops before reading the form's own flag: controls on a form not yet shown count as
        // visible and may take the focus. IsShowing adds the form's state.
        if (dynamic_cast<const TForm*>(c))
            return true;
        if (!c->visible_)
            return false;
    }
    return true;
}

bool TControl::IsShowing() const {
    if (!IsVisible())
        return false;
    TForm* form = ParentForm();
    return !form || form->Visible();
}

void TControl::SetColor(TColor color) {
    if (color_ == color)
        return;
    color_ = color;
    Changed(TProp::Color);
}

void TControl::SetHint(std::string hint) {
    if (hint_ == hint)
        return;
    hint_ = std::move(hint);
    Changed(TProp::Hint);
}

void TControl::SetCaption(std::string caption) {
    if (caption_ == caption)
        return;
    caption_ = std::move(caption);
    Changed(TProp::Caption);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left_ == left && top_ == top && width_ == width && height_ == height)
        return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    Changed(TProp::Bounds);
}

void TControl::SetAlign(TAlign align) {
    if (align_ == align)
        return;
    align_ = align;
    Changed(TProp::Align);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

bool TControl::UserClick() {
    return Application->RunUserAction([this] {
        if (UsableByUser())
            DoUserClick();
    });
}

void TControl::DoUserClick() {
    Click();
}

void TControl::Repaint() {
    Changed(TProp::Repaint);
}

// --- TWinControl ------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {}

// Clearing parent_ keeps a child's later destructor from calling RemoveChild on a parent that no
// longer exists.
TWinControl::~TWinControl() {
    // Children live on (their owner destroys them); they just lose their parent.
    for (TControl* child : children_)
        child->parent_ = nullptr;
    children_.clear();
    tabList_.clear();
}

void TWinControl::AddChild(TControl* child) {
    children_.push_back(child);
    // A new focusable child goes last in the tab order, whatever its position on screen.
    if (auto* win = dynamic_cast<TWinControl*>(child))
        tabList_.push_back(win);
}

void TWinControl::RemoveChild(TControl* child) {
    // Compares addresses without calling into the child, which may be in the middle of its
    // destructor.
    children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), child), tabList_.end());
}

bool TWinControl::ContainsControl(const TControl* control) const {
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

int TWinControl::TabOrder() const {
    if (!Parent())
        return -1;
    const auto& list = Parent()->tabList_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    if (!Parent())
        return;
    auto& list = Parent()->tabList_;
    // Taken out first, so the position counts among the remaining controls. With A, B, C, moving A
    // to 2 leaves B, C and inserts at the end: B, C, A. An order of 9 is clamped to 2 and gives
    // the same.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    order = std::clamp(order, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + order, this);
    Changed(TProp::TabOrder);
}

void TWinControl::SetTabStop(bool tabStop) {
    if (tabStop_ == tabStop)
        return;
    tabStop_ = tabStop;
    Changed(TProp::TabStop);
}

bool TWinControl::CanFocus() const {
    return IsEnabled() && IsVisible();
}

bool TWinControl::Focused() const {
    TForm* form = ParentForm();
    return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    if (!CanFocus())
        throw EInvalidOperation("Cannot focus '" + Name() + "': it is disabled or hidden");
    // Without a form this does nothing. With one, the focus may still end up elsewhere, which is
    // why callers test Focused again afterwards.
    if (TForm* form = ParentForm())
        form->FocusControl(this);
}

void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

bool TWinControl::UserFocus() {
    return Application->RunUserAction([this] {
        if (UsableByUser() && !Focused())
            SetFocus();
    });
}

bool TWinControl::UserKey(int key, TShiftState shift) {
    return Application->RunUserAction([this, key, shift] {
        if (!UsableByUser())
            return;
        if (!Focused())
            SetFocus();
        // When the focus did not arrive, the key is dropped rather than sent to a control that is
        // not active.
        if (Focused())
            DispatchKey(key, shift);
    });
}

bool TWinControl::UserType(const std::string& text) {
    return Application->RunUserAction([this, &text] {
        if (!UsableByUser())
            return;
        if (!Focused())
            SetFocus();
        TForm* form = ParentForm();
        for (char32_t c : Utf8ToU32(text)) {
            // Each character goes where the focus is now: a handler may have moved it.
            TWinControl* target = form ? form->ActiveControl() : this;
            if (!target)
                target = this;
            int key = KeyOfChar(c);
            TShiftState shift = (c >= U'A' && c <= U'Z') ? ssShift : ssNone;
            // Passing false keeps typed text from triggering the form's shortcuts. A character
            // without a key code skips the key-down phase, and one whose key was used up is
            // dropped while the rest of the text goes on.
            if (key != 0 && !target->KeyDownPhase(key, shift, false))
                continue;
            target->DispatchChar(c);
        }
    });
}

bool TWinControl::KeyDownPhase(int& key, TShiftState shift, bool shortCuts) {
    TForm* form = ParentForm();
    // A form handling its own key skips the preview; otherwise its OnKeyDown would run twice for
    // one press.
    if (form && form != this) {
        if (shortCuts && form->HandleShortCut(key, shift))
            return false;
        if (form->KeyPreview() && form->OnKeyDown) {
            form->OnKeyDown(form, key, shift);
            if (key == 0)
                return false;
        }
    }
    if (OnKeyDown) {
        OnKeyDown(this, key, shift);
        if (key == 0)
            return false;
    }
    DefaultKeyDown(key, shift);
    return key != 0;
}

void TWinControl::DispatchKey(int key, TShiftState shift) {
    TForm* form = ParentForm();
    // Handlers may replace key, so the pressed one is kept for the character and for OnKeyUp.
    int original = key;
    if (!KeyDownPhase(key, shift, true))
        return;
    if (form) {
        // A key used up here produces neither a character nor OnKeyUp.
        form->DialogKey(key, shift);
        if (key == 0)
            return;
    }
    char32_t c = CharOfKey(original, shift);
    // If a handler moved the focus during key-down, the character is not delivered here, but
    // OnKeyUp still fires on this control.
    if (c != 0 && (!form || form == this || form->ActiveControl() == this))
        DispatchChar(c);
    if (OnKeyUp)
        OnKeyUp(this, original, shift);
}

void TWinControl::DispatchChar(char32_t c) {
    TForm* form = ParentForm();
    if (form && form != this && form->KeyPreview() && form->OnKeyPress) {
        // The handlers share c, so a replacement carries on: a comma turned into a point here
        // reaches OnKeyPress and DefaultKeyPress as a point.
        form->OnKeyPress(form, c);
        if (c == 0)
            return;
    }
    if (OnKeyPress) {
        OnKeyPress(this, c);
        if (c == 0)
            return;
    }
    DefaultKeyPress(c);
}

void TWinControl::DefaultKeyDown(int& key, TShiftState shift) {
    // Tab with Ctrl or Alt is left for others. Otherwise Shift reverses the direction, and the key
    // is used up even without a form, so no tab character follows.
    if (key == VK_TAB && !(shift & (ssCtrl | ssAlt))) {
        if (TForm* form = ParentForm())
            form->SelectNext(this, !(shift & ssShift));
        key = 0;
    }
}

void TWinControl::DefaultKeyPress(char32_t&) {}

void TWinControl::DoUserClick() {
    if (TakesFocusOnClick()) {
        if (!Focused())
            SetFocus();
        // A refused focus change means no click.
        if (!Focused())
            return;
    }
    Click();
}

TContainerControl::TContainerControl(TComponent* owner, std::string name)
    : TWinControl(owner, std::move(name)) {
    // The container still sits in its parent's tabList_; just its tab stop flag is off.
    SetTabStop(false);
}
