#pragma once
// Menus. An item's caption marks its access key with & ("E&xcluir Vôo"); "-" is a separator.
// Items are owned as components (by the form) and listed under their parent item.
#include <string>
#include <vector>

#include "platform/data/component.h"
#include "platform/ui/events.h"
#include "platform/ui/widgetset.h"

class TMenuItem : public TComponent {
public:
    TMenuItem(TComponent* owner, std::string name);
    ~TMenuItem() override;

    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    const std::string& Hint() const { return hint_; }
    void SetHint(std::string hint) { hint_ = std::move(hint); }
    // Key and shift state that click the item from anywhere on the form; 0: none.
    int ShortCutKey() const { return shortCutKey_; }
    TShiftState ShortCutShift() const { return shortCutShift_; }
    void SetShortCut(int key, TShiftState shift);
    bool IsLine() const { return caption_ == "-"; }

    TNotifyEvent OnClick;

    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(index); }
    TMenuItem* Parent() const { return parent_; }
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);

    // Enabled and visible, and so is every item above it.
    bool IsUsable() const;
    // From code: fires OnClick when the item is enabled.
    void Click();
    // A person chooses the item: only when it and its parents are enabled and visible.
    bool UserClick();

    TMenuItem* FindShortCut(int key, TShiftState shift);

private:
    void Changed(TProp prop);
    std::string caption_, hint_;
    bool enabled_ = true, visible_ = true, checked_ = false;
    int shortCutKey_ = 0;
    TShiftState shortCutShift_ = 0;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
public:
    TMainMenu(TComponent* owner, std::string name);
    TMenuItem& Items() { return root_; }
    TMenuItem* FindShortCut(int key, TShiftState shift) { return root_.FindShortCut(key, shift); }

private:
    TMenuItem root_;
};

// The caption without its & marks ("E&xcluir" → "Excluir"; "&&" stays one "&").
std::string StripHotKey(const std::string& caption);
// The access key of a caption, upper-cased; 0 when none.
char32_t HotKeyOf(const std::string& caption);
