/*
 * Links menu items into a tree, finds the item for a shortcut and parses '&' access keys in
 * captions. Insert and Remove keep items_ and parent_ in step. Changes are reported to the widget
 * set through Application, which must therefore still exist when items change or are destroyed.
 */
#include "platform/ui/menus.h"

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/data/text.h"

TMenuItem::TMenuItem(TComponent* owner, std::string name) : TComponent(owner, std::move(name)) {}

TMenuItem::~TMenuItem() {
    // Children are unlinked, not deleted; otherwise their own destructors would later call Remove
    // on a dead parent.
    for (TMenuItem* item : items_)
        item->parent_ = nullptr;
    if (parent_)
        parent_->Remove(this);
    Application->WidgetSet().ComponentDestroyed(*this);
}

void TMenuItem::Changed(TProp prop) {
    Application->WidgetSet().PropertyChanged(*this, prop);
}

void TMenuItem::SetCaption(std::string caption) {
    if (caption_ == caption)
        return;
    caption_ = std::move(caption);
    Changed(TProp::Caption);
}

void TMenuItem::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    Changed(TProp::Enabled);
}

void TMenuItem::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    Changed(TProp::Visible);
}

void TMenuItem::SetChecked(bool checked) {
    if (checked_ == checked)
        return;
    checked_ = checked;
    Changed(TProp::Checked);
}

void TMenuItem::SetShortCut(int key, TShiftState shift) {
    shortCutKey_ = key;
    shortCutShift_ = shift;
    Changed(TProp::ShortCut);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (item->parent_)
        item->parent_->Remove(item);
    // Clamped after the removal, which may have shortened this same list: with three items, moving
    // the first to 3 leaves two, so the index becomes 2 and it lands last.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    Changed(TProp::Items);
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
    Changed(TProp::Items);
}

bool TMenuItem::IsUsable() const {
    for (const TMenuItem* item = this; item; item = item->parent_)
        if (!item->enabled_ || !item->visible_)
            return false;
    return true;
}

// Checks only the item's own enabled flag; UserClick adds the visibility, parent and line checks.
void TMenuItem::Click() {
    if (enabled_ && OnClick)
        OnClick(this);
}

bool TMenuItem::UserClick() {
    return Application->RunUserAction([this] {
        if (IsUsable() && !IsLine())
            Click();
    });
}

TMenuItem* TMenuItem::FindShortCut(int key, TShiftState shift) {
    // Depth first, an item before its children; an unusable match is passed over and the search
    // goes on.
    for (TMenuItem* item : items_) {
        if (item->shortCutKey_ == key && item->shortCutShift_ == shift && item->IsUsable())
            return item;
        if (TMenuItem* found = item->FindShortCut(key, shift))
            return found;
    }
    return nullptr;
}

TMainMenu::TMainMenu(TComponent* owner, std::string name)
    : TComponent(owner, std::move(name)), root_(nullptr, "") {}

std::string StripHotKey(const std::string& caption) {
    std::string out;
    // "&File" gives "File", "A&&B" gives "A&B", and a lone '&' at the end is dropped.
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                out += '&';
            ++i;
            if (i < caption.size() && caption[i] != '&')
                out += caption[i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

char32_t HotKeyOf(const std::string& caption) {
    // Decoded first so that an access key outside ASCII is read as one character, not as its first
    // byte.
    std::u32string chars = Utf8ToU32(caption);
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
        if (chars[i] != U'&')
            continue;
        // A doubled '&' is literal text: "A&&B &Copy" skips the pair and returns 'C'.
        if (chars[i + 1] == U'&') {
            ++i;
            continue;
        }
        return UpperCase(chars[i + 1]);
    }
    return 0;
}
