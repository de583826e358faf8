/*
 * Keeps a label's alignment and announces a real change of it as TProp::Caption.
 */
#include "platform/ui/label.h"

TLabel::TLabel(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {}

void TLabel::SetAlignment(TAlignment alignment) {
    if (alignment_ == alignment)
        return;
    alignment_ = alignment;
    Changed(TProp::Caption);
}
