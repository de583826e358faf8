#pragma once
// Colours, fonts, brushes, rectangles and pictures of the UI layer.
//
// A colour is RGB with red in the low byte, green in the middle byte and blue in the high byte
// (RGBColor(255, 0, 0) == 255). System colours carry the marker byte 0xFF on top and the system
// colour index below it; the widget set resolves them (clInfoBk is system colour 24).
#include <cstdint>
#include <functional>
#include <string>

using TColor = std::uint32_t;

constexpr TColor RGBColor(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr TColor SystemColor(int index) {
    return 0xFF000000u | static_cast<TColor>(index & 0xFF);
}
constexpr bool IsSystemColor(TColor color) {
    return (color & 0xFF000000u) == 0xFF000000u;
}
constexpr int SystemColorIndex(TColor color) {
    return static_cast<int>(color & 0xFF);
}
constexpr int RedOf(TColor color) {
    return static_cast<int>(color & 0xFF);
}
constexpr int GreenOf(TColor color) {
    return static_cast<int>((color >> 8) & 0xFF);
}
constexpr int BlueOf(TColor color) {
    return static_cast<int>((color >> 16) & 0xFF);
}

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clMaroon = RGBColor(128, 0, 0);
constexpr TColor clGreen = RGBColor(0, 128, 0);
constexpr TColor clOlive = RGBColor(128, 128, 0);
constexpr TColor clNavy = RGBColor(0, 0, 128);
constexpr TColor clPurple = RGBColor(128, 0, 128);
constexpr TColor clTeal = RGBColor(0, 128, 128);
constexpr TColor clGray = RGBColor(128, 128, 128);
constexpr TColor clSilver = RGBColor(192, 192, 192);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clLime = RGBColor(0, 255, 0);
constexpr TColor clYellow = RGBColor(255, 255, 0);
constexpr TColor clBlue = RGBColor(0, 0, 255);
constexpr TColor clFuchsia = RGBColor(255, 0, 255);
constexpr TColor clAqua = RGBColor(0, 255, 255);
constexpr TColor clWhite = RGBColor(255, 255, 255);

constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);

// The RGB a system colour stands for on a plain desktop; widget sets may answer their own.
TColor DefaultSystemColorRGB(int index);
// "#24s" for system colours, "#RRGGBB" otherwise (for traces and messages).
std::string ColorToText(TColor color);

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
std::string RectToText(const TRect& rect); // "l,t,r,b"

// A font; the owner hears every change (a control tells its widget set).
class TFont {
public:
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    bool Bold() const { return bold_; }
    void SetBold(bool bold);
    int Size() const { return size_; }
    void SetSize(int size);
    const std::string& Name() const { return name_; }
    void SetName(std::string name);
    void Assign(const TFont& other); // copies the look, not the listener

    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange)
            OnChange();
    }
    TColor color_ = clWindowText;
    bool bold_ = false;
    int size_ = 8;
    std::string name_ = "MS Sans Serif";
};

struct TBrush {
    TColor Color = clWindow;
};

// An image by name; widget sets load it, the headless set only records it.
class TBitmap {
public:
    const std::string& Source() const { return source_; }
    void SetSource(std::string source) { source_ = std::move(source); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent) { transparent_ = transparent; }
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor color) { transparentColor_ = color; }

private:
    std::string source_;
    int width_ = 0, height_ = 0;
    bool transparent_ = false;
    TColor transparentColor_ = clOlive;
};
