/*
 * Lays out aligned children by cutting strips off a shrinking rectangle: each placed child moves
 * one edge of the area inwards, and the next child sees only what is left. AlignedBounds runs the
 * same layout for a single control, first working out its parent's size by recursion up to a
 * control without a parent or without alignment.
 */
#include "platform/ui/align.h"

#include <algorithm>

#include "platform/ui/control.h"

namespace {
std::vector<TControl*> OfAlign(const std::vector<TControl*>& children, TAlign align) {
    std::vector<TControl*> list;
    for (TControl* child : children)
        if (child->Align() == align)
            list.push_back(child);
    return list;
}

// The sort is stable, so children with equal positions keep their order in the child list.
template <class Before> void SortBy(std::vector<TControl*>& list, Before before) {
    std::stable_sort(list.begin(), list.end(), before);
}
} // namespace

TAlignResult AlignChildren(const std::vector<TControl*>& children, TRect area,
                           const TAlignSizes& sizes) {
    auto height = [&](const TControl& c, int width) {
        return sizes.height ? sizes.height(c, width) : c.Height();
    };
    auto width = [&](const TControl& c) { return sizes.width ? sizes.width(c) : c.Width(); };
    TAlignResult result;
    auto place = [&](TControl* c, TRect rect) { result.places.push_back({c, rect}); };
    // Reads the area when called, after tops and bottoms have been taken, and keeps the height of
    // left, right and client children from going negative when those strips overfill the area.
    const auto across = [&] { return std::max(0, area.Height()); };

    std::vector<TControl*> tops = OfAlign(children, TAlign::alTop);
    SortBy(tops, [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
    for (TControl* c : tops) {
        const int h = height(*c, area.Width());
        place(c, Rect(area.Left, area.Top, area.Right, area.Top + h));
        // In an area of 200 by 100, a top child 20 high gets (0, 0, 200, 20) and a bottom child 30
        // high then gets (0, 70, 200, 100), which leaves 50 for the height of the sides.
        area.Top += h;
    }
    std::vector<TControl*> bottoms = OfAlign(children, TAlign::alBottom);
    SortBy(bottoms, [](TControl* a, TControl* b) { return a->Top() > b->Top(); });
    for (TControl* c : bottoms) {
        const int h = height(*c, area.Width());
        place(c, Rect(area.Left, area.Bottom - h, area.Right, area.Bottom));
        area.Bottom -= h;
    }
    std::vector<TControl*> lefts = OfAlign(children, TAlign::alLeft);
    SortBy(lefts, [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    for (TControl* c : lefts) {
        const int w = width(*c);
        place(c, Rect(area.Left, area.Top, area.Left + w, area.Top + across()));
        area.Left += w;
    }
    std::vector<TControl*> rights = OfAlign(children, TAlign::alRight);
    SortBy(rights, [](TControl* a, TControl* b) { return a->Left() > b->Left(); });
    for (TControl* c : rights) {
        const int w = width(*c);
        place(c, Rect(area.Right - w, area.Top, area.Right, area.Top + across()));
        area.Right -= w;
    }
    // The area is not reduced here: several client children get the same rectangle, and the rest
    // returned still includes it.
    for (TControl* c : OfAlign(children, TAlign::alClient))
        place(c, Rect(area.Left, area.Top, area.Left + std::max(0, area.Width()),
                      area.Top + across()));
    result.rest = area;
    return result;
}

TRect AlignedBounds(const TControl& control) {
    const TRect own = Rect(control.Left(), control.Top(), control.Left() + control.Width(),
                           control.Top() + control.Height());
    const TWinControl* parent = control.Parent();
    if (!parent || control.Align() == TAlign::alNone)
        return own;
    // Only the parent's size is used, since a child's place is relative to its parent's own
    // corner.
    const TRect outer = AlignedBounds(*parent);
    std::vector<TControl*> shown;
    for (TControl* child : parent->ChildControls())
        if (child->Visible())
            shown.push_back(child);
    for (const TAlignedPlace& place :
         AlignChildren(shown, Rect(0, 0, outer.Width(), outer.Height())).places)
        if (place.control == &control)
            return place.rect;
    return own; // hidden: no place of its own
}
