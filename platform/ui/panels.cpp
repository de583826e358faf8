/*
 * Constructs the two plain containers, which add no behaviour to TContainerControl.
 */
#include "platform/ui/panels.h"

TPanel::TPanel(TComponent* owner, std::string name) : TContainerControl(owner, std::move(name)) {}

TGroupBox::TGroupBox(TComponent* owner, std::string name)
    : TContainerControl(owner, std::move(name)) {}
