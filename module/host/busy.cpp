/*
 * Counts nested busy requests, so the dialogs hear of the first start and the last end but not of
 * the calls between, whose kind is dropped.
 */
#include "module/host/busy.h"

#include "module/host/dialogs.h"

namespace {
int depth = 0; // the design's busy depth: one per process
}

void ActiveShowAvi(TForm*, int kind) {
    if (depth++ == 0)
        Dialogs().BusyChanged(true, kind);
}

void DeactiveShowAvi() {
    if (depth == 0)
        return;
    if (--depth == 0)
        Dialogs().BusyChanged(false, 0);
}

int ShowAviDepth() {
    return depth;
}
