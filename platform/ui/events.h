#pragma once
// Event types of the controls. Events are public std::function members: assigning attaches a
// handler, assigning nullptr detaches it. The sender is the component that fired the event
// (code that runs a handler directly may pass nullptr).
#include <functional>

#include "platform/ui/keys.h"

class TComponent;

using TNotifyEvent = std::function<void(TComponent* sender)>;
using TKeyEvent = std::function<void(TComponent* sender, int& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TComponent* sender, char32_t& key)>;
