/*
 * Keeps the item list, the chosen index and the text in step. Choices made by a person or with the
 * arrow keys go through Choose, which fires the events, while SetItemIndex changes the state
 * without them.
 */
#include "platform/ui/combobox.h"

#include "platform/ui/application.h"
#include "platform/ui/ui_errors.h"

TComboBox::TComboBox(TComponent* owner, std::string name) : TWinControl(owner, std::move(name)) {
    SetColor(clWindow);
    items_.OnChange = [this] {
        // If index 2 was chosen and two items remain, the choice and its text are dropped. An
        // index still in range is kept.
        if (itemIndex_ >= items_.Count()) {
            itemIndex_ = -1;
            text_.clear();
            Changed(TProp::ItemIndex);
        }
        Changed(TProp::Items);
    };
}

void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= items_.Count())
        index = -1;
    if (itemIndex_ == index)
        return;
    itemIndex_ = index;
    text_ = index >= 0 ? items_.Strings(index) : std::string();
    Changed(TProp::ItemIndex);
}

std::string TComboBox::Text() const {
    // A list-style combo reads the text from the items at the time of the call and ignores text_.
    if (style_ == TComboStyle::csDropDownList)
        return itemIndex_ >= 0 ? items_.Strings(itemIndex_) : std::string();
    return text_;
}

void TComboBox::SetText(const std::string& text) {
    int index = items_.IndexOf(text);
    if (style_ == TComboStyle::csDropDownList) {
        // A text that is not among the items clears the choice here, and OnChange does not fire.
        SetItemIndex(index);
        return;
    }
    if (text_ == text && itemIndex_ == index)
        return;
    text_ = text;
    itemIndex_ = index;
    Changed(TProp::Text);
    if (OnChange)
        OnChange(this);
}

void TComboBox::Choose(int index) {
    // Does nothing when the index is already chosen, but the two events below still fire.
    SetItemIndex(index);
    Click();
    if (OnChange)
        OnChange(this);
}

bool TComboBox::UserSelect(int index) {
    return Application->RunUserAction([this, index] {
        if (!UsableByUser())
            return;
        if (index < 0 || index >= items_.Count())
            throw EHeadlessScriptError("The combo box '" + Name() + "' has no item " +
                                       std::to_string(index));
        if (!Focused())
            SetFocus();
        if (!Focused())
            return;
        Choose(index);
    });
}

bool TComboBox::UserSelect(const std::string& text) {
    int index = items_.IndexOf(text);
    if (index < 0)
        throw EHeadlessScriptError("The combo box '" + Name() + "' has no item '" + text + "'");
    return UserSelect(index);
}

void TComboBox::DefaultKeyDown(int& key, TShiftState shift) {
    if ((key == VK_DOWN || key == VK_UP) && items_.Count() > 0) {
        // Down from -1 chooses item 0. Up from item 0 gives -1, which is rejected, yet the key
        // still counts as used.
        int next = itemIndex_ + (key == VK_DOWN ? 1 : -1);
        if (next >= 0 && next < items_.Count() && next != itemIndex_)
            Choose(next);
        key = 0;
        return;
    }
    TWinControl::DefaultKeyDown(key, shift);
}
