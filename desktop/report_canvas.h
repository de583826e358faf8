#pragma once
// The canvas report pages are measured and painted with in Qt. Coordinates and font sizes are
// page points; the painter's transform maps them to the device, so the same layout prints,
// previews and writes PDF alike. Without a painter the canvas only measures.
#include <QFont>
#include <QFontMetricsF>

#include <map>
#include <utility>

#include "platform/ui/canvas.h"

class QPainter;

class TReportQtCanvas : public TCanvas {
public:
    explicit TReportQtCanvas(QPainter* painter = nullptr) : painter_(painter) {}
    void FillRect(const TRect& rect) override;
    void TextOut(int x, int y, const std::string& text) override;
    void TextRect(const TRect& rect, int x, int y, const std::string& text) override;
    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    void Draw(int x, int y, const TBitmap& image) override;
    void StretchDraw(const TRect& rect, const TBitmap& image) override;

    // The font of a report text: a size in page points, hinting off so widths do not depend on
    // the device.
    static QFont ReportFont(const TFont& font);

private:
    // Fonts and their metrics by (size, bold): measuring is most of the layout's work.
    struct Face {
        QFont font;
        QFontMetricsF metrics;
        std::map<char32_t, double> advances; // Latin letters: a text's width is their sum
    };
    const Face& Current();
    QPainter* painter_;
    std::map<std::pair<int, bool>, Face> faces_;
    const Face* painterFace_ = nullptr; // the font the painter has
};
