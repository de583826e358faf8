#pragma once
// TCanvas: what cell painting draws on. The headless canvas records every call and measures
// text with a fixed metric, so painting rules can be checked exactly; the desktop paints with
// QPainter behind the same interface.
#include <string>
#include <vector>

#include "platform/ui/graphics.h"

class TCanvas {
public:
    virtual ~TCanvas() = default;

    TBrush& Brush() { return brush_; }
    const TBrush& Brush() const { return brush_; }
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }

    virtual void FillRect(const TRect& rect) = 0;                    // with the brush colour
    virtual void TextOut(int x, int y, const std::string& text) = 0; // with the font
    // Text clipped to a rectangle (the grid's default cell text).
    virtual void TextRect(const TRect& rect, int x, int y, const std::string& text) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual int TextHeight(const std::string& text) = 0;
    // An image at its own size; transparent pixels (the bitmap's transparent colour) are not
    // drawn when the bitmap is transparent.
    virtual void Draw(int x, int y, const TBitmap& image) = 0;
    virtual void StretchDraw(const TRect& rect, const TBitmap& image) = 0;

private:
    TBrush brush_;
    TFont font_;
};

class THeadlessCanvas : public TCanvas {
public:
    // Fixed metric: every character is 7 pixels wide, a line is 13 pixels high.
    static constexpr int CharWidth = 7;
    static constexpr int LineHeight = 13;

    enum class OpKind { Fill, Text, Draw };
    struct Op {
        OpKind kind = OpKind::Fill;
        TRect rect;       // fill and draw area; for text the clip rectangle, if any
        int x = 0, y = 0; // text position
        std::string text; // text drawn, or the image source
        TColor brush = 0; // brush colour at the time of the call
        TColor font = 0;  // font colour at the time of the call
        bool bold = false;
        bool transparent = false;
        TColor transparentColor = 0;
        // "fill(0,0,57,18 #24s)", "text(2,2 'Classe' #000000)", "draw(1,0,17,18 'obs' t=#808000)"
        std::string ToString() const;
    };

    void FillRect(const TRect& rect) override;
    void TextOut(int x, int y, const std::string& text) override;
    void TextRect(const TRect& rect, int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void Draw(int x, int y, const TBitmap& image) override;
    void StretchDraw(const TRect& rect, const TBitmap& image) override;

    const std::vector<Op>& Ops() const { return ops_; }
    void Clear() { ops_.clear(); }
    std::string Trace() const; // the ops' ToString, each followed by ";"
    // The last text drawn (nullptr when none), for checks of one cell.
    const Op* LastText() const;

private:
    Op Base(OpKind kind) const;
    std::vector<Op> ops_;
};
