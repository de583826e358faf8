#pragma once
// The alignment rules, the same for every widget set and headless: a container's aligned
// children take their places from its client area in the order top (by Top), bottom (the
// lowest first), left (by Left), right (the rightmost first) and client. A top or bottom child
// spans the area's width at its height; a left or right child spans the height left at its
// width; the client child takes what is left. What is left after them holds the children
// placed by their own bounds.
#include <functional>
#include <vector>

#include "platform/ui/graphics.h"

class TControl;

struct TAlignSizes {
    // A top or bottom child's height at the given width; a left or right child's width.
    // Unset: the control's own Height() and Width().
    std::function<int(const TControl&, int width)> height;
    std::function<int(const TControl&)> width;
};

struct TAlignedPlace {
    TControl* control;
    TRect rect;
};

struct TAlignResult {
    std::vector<TAlignedPlace> places; // in placing order
    TRect rest;                        // the area the aligned children leave
};

// The places of the aligned ones among `children` (unaligned ones are left out).
TAlignResult AlignChildren(const std::vector<TControl*>& children, TRect area,
                           const TAlignSizes& sizes = {});

// A control's rectangle in its parent's client area: its place when it is aligned, its bounds
// otherwise. The parents' places are followed up to the top-level control, whose client area
// is its own size. Hidden siblings take no place.
TRect AlignedBounds(const TControl& control);
