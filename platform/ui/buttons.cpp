/*
 * Turns clicks and key presses into the inherited click event, after first setting a modal result
 * on the form or updating the pressed state of a button group.
 */
#include "platform/ui/buttons.h"

#include "platform/ui/form.h"

TButton::TButton(TComponent* owner, std::string name) : TWinControl(owner, std::move(name)) {}

void TButton::Click() {
    if (modalResult_ != mrNone)
        if (TForm* form = ParentForm())
            form->SetModalResult(modalResult_);
    TWinControl::Click();
}

void TButton::DefaultKeyPress(char32_t& key) {
    if (key == U' ' || key == 13) {
        // Zeroing the key marks it as used up; Click then takes the same path as a mouse click.
        key = 0;
        Click();
    }
}

TSpeedButton::TSpeedButton(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {
    SetBounds(0, 0, 23, 22);
}

void TSpeedButton::SetGlyph(const TBitmap& glyph) {
    glyph_ = glyph;
    Changed(TProp::Picture);
}

void TSpeedButton::SetDown(bool down) {
    if (down_ == down)
        return;
    // Stored before the siblings are released. Their SetDown(false) skips the group loop, so the
    // recursion stops one level down.
    down_ = down;
    if (down_ && groupIndex_ != 0 && Parent()) {
        for (TControl* sibling : Parent()->ChildControls())
            if (auto* button = dynamic_cast<TSpeedButton*>(sibling);
                button && button != this && button->groupIndex_ == groupIndex_)
                button->SetDown(false);
    }
    Changed(TProp::Checked);
}

void TSpeedButton::Click() {
    if (groupIndex_ != 0)
        SetDown(true);
    TControl::Click();
}
