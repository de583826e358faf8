#pragma once
// Check boxes and radio buttons.
//
// Setting Checked from code fires OnClick when the state changes (the screen detaches a
// handler before showing a stored state). A radio button that becomes checked unchecks its
// siblings (silently); a click on a radio button that is already checked fires nothing.
#include "platform/ui/control.h"

class TCheckBox : public TWinControl {
public:
    TCheckBox(TComponent* owner, std::string name);

    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

protected:
    void DoUserClick() override;
    void DefaultKeyPress(char32_t& key) override; // Space toggles

private:
    bool checked_ = false;
};

class TRadioButton : public TWinControl {
public:
    TRadioButton(TComponent* owner, std::string name);

    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

protected:
    void DoUserClick() override;

private:
    bool checked_ = false;
};
