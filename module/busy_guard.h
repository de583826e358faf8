#pragma once
// The host's busy animation for the length of a scope, hidden again on every way out.
#include "module/host/busy.h"

class TShowAvi {
public:
    TShowAvi(TForm* form, int kind) { ActiveShowAvi(form, kind); }
    ~TShowAvi() { DeactiveShowAvi(); }
    TShowAvi(const TShowAvi&) = delete;
    TShowAvi& operator=(const TShowAvi&) = delete;
};
