#pragma once
// A label: a caption, optionally naming the control its access key focuses.
#include "platform/ui/control.h"

class TLabel : public TControl {
public:
    TLabel(TComponent* owner, std::string name);

    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* control) { focusControl_ = control; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);

private:
    TWinControl* focusControl_ = nullptr;
    TAlignment alignment_ = TAlignment::taLeftJustify;
};
