#pragma once
// A combo box: a list of items (with attached objects) and the chosen one.
//
// Setting ItemIndex from code fires no OnChange; the person's choice (UserSelect) does.
#include "platform/ui/control.h"
#include "platform/ui/strings.h"

enum class TComboStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
public:
    TComboBox(TComponent* owner, std::string name);

    TStringList& Items() { return items_; }
    const TStringList& Items() const { return items_; }
    TComboStyle Style() const { return style_; }
    void SetStyle(TComboStyle style) { style_ = style; }

    // -1: nothing chosen. Clearing the items clears the choice.
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // The chosen item's text; for a drop-down (not list) combo, what was typed.
    std::string Text() const;
    void SetText(const std::string& text);

    TNotifyEvent OnChange;

    // The person picks an item from the list: the combo takes the focus, then OnClick and
    // OnChange fire.
    bool UserSelect(int index);
    bool UserSelect(const std::string& text);

protected:
    void DefaultKeyDown(int& key, TShiftState shift) override; // Up/Down walk the list

private:
    void Choose(int index);
    TStringList items_;
    TComboStyle style_ = TComboStyle::csDropDown;
    int itemIndex_ = -1;
    std::string text_;
};
