#pragma once
// Containers: panels and group boxes. Entering and leaving one fires its OnEnter and OnExit
// (see form.h for the order).
#include "platform/ui/control.h"

class TPanel : public TContainerControl {
public:
    TPanel(TComponent* owner, std::string name);
};

class TGroupBox : public TContainerControl {
public:
    TGroupBox(TComponent* owner, std::string name);
};
