/*
 * Routes changes of the checked state through SetChecked, which fires the click event itself. The
 * DoUserClick overrides therefore take the focus and set the state, without calling Click.
 */
#include "platform/ui/checks.h"

TCheckBox::TCheckBox(TComponent* owner, std::string name) : TWinControl(owner, std::move(name)) {}

void TCheckBox::SetChecked(bool checked) {
    if (checked_ == checked)
        return;
    checked_ = checked;
    Changed(TProp::Checked);
    Click();
}

void TCheckBox::DoUserClick() {
    if (!Focused())
        SetFocus();
    // The focus change can be refused; the box then keeps its state.
    if (!Focused())
        return;
    SetChecked(!checked_);
}

void TCheckBox::DefaultKeyPress(char32_t& key) {
    if (key == U' ') {
        key = 0;
        SetChecked(!checked_);
    }
}

TRadioButton::TRadioButton(TComponent* owner, std::string name)
    : TWinControl(owner, std::move(name)) {}

void TRadioButton::SetChecked(bool checked) {
    if (checked_ == checked)
        return;
    checked_ = checked;
    Changed(TProp::Checked);
    // Unchecking ends here: siblings stay as they are and no click fires.
    if (!checked_)
        return;
    if (Parent()) {
        for (TControl* sibling : Parent()->ChildControls()) {
            auto* radio = dynamic_cast<TRadioButton*>(sibling);
            if (radio && radio != this && radio->checked_) {
                radio->checked_ = false;
                radio->Changed(TProp::Checked);
            }
        }
    }
    // Runs last, so a handler already finds the siblings unchecked.
    Click();
}

void TRadioButton::DoUserClick() {
    if (!Focused())
        SetFocus();
    if (!Focused())
        return;
    SetChecked(true);
}
