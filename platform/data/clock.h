#pragma once
// The platform clock. Nothing else in the system reads the system clock: tests set this one.
#include "platform/data/datetime.h"

TDateTime Now();
TDateTime Date(); // today at midnight
TDateTime Time(); // the time of day

namespace PlatformClock {
// Freeze the clock at a moment (tests); it stays there until set again or released.
void Set(TDateTime moment);
// Back to the system's local time.
void UseSystem();
bool IsFixed();
} // namespace PlatformClock
