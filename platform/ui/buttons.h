#pragma once
// Push buttons (take the focus, may close a modal form) and tool buttons (flat, never take
// the focus, so a field being edited stays focused while a toolbar command runs).
#include "platform/ui/control.h"

class TButton : public TWinControl {
public:
    TButton(TComponent* owner, std::string name);

    // Set on the form before OnClick runs; a non-zero result closes a modal form.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    // Enter anywhere on the form clicks the default button, Esc the cancel button.
    bool Default() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }

    void Click() override;

protected:
    void DefaultKeyPress(char32_t& key) override; // Space and Enter click

private:
    int modalResult_ = 0;
    bool default_ = false, cancel_ = false;
};

class TSpeedButton : public TControl {
public:
    TSpeedButton(TComponent* owner, std::string name);

    bool Flat() const { return flat_; }
    void SetFlat(bool flat) { flat_ = flat; }
    TBitmap& Glyph() { return glyph_; }
    void SetGlyph(const TBitmap& glyph);
    // Buttons of one group stay down one at a time; 0: no group.
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index) { groupIndex_ = index; }
    bool Down() const { return down_; }
    void SetDown(bool down);

    void Click() override;

private:
    bool flat_ = true, down_ = false;
    int groupIndex_ = 0;
    TBitmap glyph_;
};
