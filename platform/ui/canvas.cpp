/*
 * Records drawing calls instead of painting them. Base starts an Op with the brush and font as
 * they are at that moment, so later changes to either leave recorded ops alone. Trace turns the
 * list into one string, and LastText searches it from the end.
 */
#include "platform/ui/canvas.h"

#include "platform/data/data_packet.h"

THeadlessCanvas::Op THeadlessCanvas::Base(OpKind kind) const {
    Op op;
    op.kind = kind;
    op.brush = Brush().Color;
    op.font = Font().Color();
    op.bold = Font().Bold();
    return op;
}

void THeadlessCanvas::FillRect(const TRect& rect) {
    Op op = Base(OpKind::Fill);
    op.rect = rect;
    ops_.push_back(op);
}

void THeadlessCanvas::TextOut(int x, int y, const std::string& text) {
    Op op = Base(OpKind::Text);
    op.x = x;
    op.y = y;
    op.text = text;
    ops_.push_back(op);
}

void THeadlessCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    Op op = Base(OpKind::Text);
    op.rect = rect;
    op.x = x;
    op.y = y;
    op.text = text;
    ops_.push_back(op);
}

int THeadlessCanvas::TextWidth(const std::string& text) {
    // Font size and bold play no part: a length of 6 measures 42 pixels.
    return static_cast<int>(Utf8Length(text)) * CharWidth;
}

int THeadlessCanvas::TextHeight(const std::string&) {
    return LineHeight;
}

void THeadlessCanvas::Draw(int x, int y, const TBitmap& image) {
    // Right and bottom are position plus size, so a 16 by 18 image at (1,0) records 1,0,17,18.
    StretchDraw(Rect(x, y, x + image.Width(), y + image.Height()), image);
}

void THeadlessCanvas::StretchDraw(const TRect& rect, const TBitmap& image) {
    Op op = Base(OpKind::Draw);
    op.rect = rect;
    op.text = image.Source();
    op.transparent = image.Transparent();
    op.transparentColor = image.TransparentColor();
    ops_.push_back(op);
}

std::string THeadlessCanvas::Op::ToString() const {
    switch (kind) {
    case OpKind::Fill:
        return "fill(" + RectToText(rect) + " " + ColorToText(brush) + ")";
    case OpKind::Text:
        // The clip rectangle is left out, so TextRect and TextOut with equal arguments trace
        // alike.
        return "text(" + std::to_string(x) + "," + std::to_string(y) + " '" + text + "' " +
               ColorToText(font) + (bold ? " bold" : "") + ")";
    case OpKind::Draw:
        return "draw(" + RectToText(rect) + " '" + text + "'" +
               (transparent ? " t=" + ColorToText(transparentColor) : std::string()) + ")";
    }
    return {};
}

std::string THeadlessCanvas::Trace() const {
    std::string out;
    for (const Op& op : ops_)
        out += op.ToString() + ";";
    return out;
}

const THeadlessCanvas::Op* THeadlessCanvas::LastText() const {
    // The pointer leads into ops_, so recording another op or calling Clear can invalidate it.
    for (auto it = ops_.rbegin(); it != ops_.rend(); ++it)
        if (it->kind == OpKind::Text)
            return &*it;
    return nullptr;
}
