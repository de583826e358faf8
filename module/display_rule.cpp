/*
 * Maximizes a form on a screen of exactly 640 × 480 and sets it normal otherwise.
 */
#include "module/display_rule.h"

#include "platform/ui/application.h"
#include "platform/ui/form.h"

bool IsSmallDisplay() {
    return Screen->Width() == 640 && Screen->Height() == 480;
}

void ApplyDisplayRule(TForm& form) {
    form.SetWindowState(IsSmallDisplay() ? TWindowState::wsMaximized : TWindowState::wsNormal);
}
