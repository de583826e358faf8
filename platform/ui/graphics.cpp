/*
 * Gives system colours a plain RGB, turns colours and rectangles into text, and holds the TFont
 * setters. Each setter stores its value before it calls Changed, so an OnChange listener already
 * reads the new look; an equal value returns early and tells nobody.
 */
#include "platform/ui/graphics.h"

#include <cstdio>

// Takes the bare index (24 for clInfoBk), not a TColor; an index not listed gives mid grey.
TColor DefaultSystemColorRGB(int index) {
    switch (index) {
    case 0:
        return RGBColor(200, 200, 200);
    case 4:
        return RGBColor(240, 240, 240);
    case 5:
        return clWhite;
    case 7:
        return clBlack;
    case 8:
        return clBlack;
    case 9:
        return clWhite;
    case 13:
        return RGBColor(0, 120, 215);
    case 14:
        return clWhite;
    case 15:
        return RGBColor(240, 240, 240);
    case 16:
        return RGBColor(160, 160, 160);
    case 17:
        return RGBColor(109, 109, 109);
    case 18:
        return clBlack;
    case 23:
        return clBlack;
    case 24:
        return RGBColor(255, 255, 225);
    default:
        return RGBColor(128, 128, 128);
    }
}

std::string ColorToText(TColor color) {
    char buffer[16];
    // Tested first because the RGB branch drops the marker byte: clInfoBk must give "#24s", while
    // RGBColor(0, 120, 215) gives "#0078D7".
    if (IsSystemColor(color))
        std::snprintf(buffer, sizeof buffer, "#%ds", SystemColorIndex(color));
    else
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", RedOf(color), GreenOf(color),
                      BlueOf(color));
    return buffer;
}

std::string RectToText(const TRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
           "," + std::to_string(r.Bottom);
}

void TFont::SetColor(TColor color) {
    if (color_ == color)
        return;
    color_ = color;
    Changed();
}

void TFont::SetBold(bool bold) {
    if (bold_ == bold)
        return;
    bold_ = bold;
    Changed();
}

void TFont::SetSize(int size) {
    if (size_ == size)
        return;
    size_ = size;
    Changed();
}

void TFont::SetName(std::string name) {
    if (name_ == name)
        return;
    name_ = std::move(name);
    Changed();
}

// Fires one change for all four fields together, even when nothing differs.
void TFont::Assign(const TFont& other) {
    color_ = other.color_;
    bold_ = other.bold_;
    size_ = other.size_;
    name_ = other.name_;
    Changed();
}
