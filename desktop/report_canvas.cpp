#include "desktop/report_canvas.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "desktop/qt_keys.h"
#include "desktop/qt_widgetset.h"
#include "platform/data/text.h"

QFont TReportQtCanvas::ReportFont(const TFont& font) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, font.Size()));
    f.setBold(font.Bold());
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

const TReportQtCanvas::Face& TReportQtCanvas::Current() {
    auto key = std::make_pair(Font().Size(), Font().Bold());
    auto it = faces_.find(key);
    if (it == faces_.end()) {
        QFont font = ReportFont(Font());
        it = faces_.emplace(key, Face{font, QFontMetricsF(font), {}}).first;
    }
    return it->second;
}

void TReportQtCanvas::FillRect(const TRect& rect) {
    if (painter_)
        painter_->fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()),
                           ToQColor(Brush().Color));
}

void TReportQtCanvas::TextOut(int x, int y, const std::string& text) {
    if (!painter_)
        return;
    const Face& face = Current();
    if (painterFace_ != &face) {
        painter_->setFont(face.font);
        painterFace_ = &face;
    }
    painter_->setPen(ToQColor(Font().Color()));
    painter_->drawText(QPointF(x, y + face.metrics.ascent()), Q(text));
}

void TReportQtCanvas::TextRect(const TRect&, int x, int y, const std::string& text) {
    // The layout already cut every text to its box; a clip per text would only weigh the PDF.
    TextOut(x, y, text);
}

int TReportQtCanvas::TextWidth(const std::string& text) {
    // Kerning is off and Latin text has no shaping, so the width is the sum of the letters'
    // advances, each measured once; other scripts are measured whole.
    Face& face = const_cast<Face&>(Current());
    double width = 0;
    for (char32_t c : Utf8ToU32(text)) {
        bool latin = c < 0x250 || (c >= 0x2000 && c < 0x2070); // and punctuation, "…"
        if (!latin)
            return static_cast<int>(std::ceil(face.metrics.horizontalAdvance(Q(text))));
        auto it = face.advances.find(c);
        if (it == face.advances.end())
            it = face.advances.emplace(c, face.metrics.horizontalAdvance(QString::fromUcs4(&c, 1)))
                     .first;
        width += it->second;
    }
    return static_cast<int>(std::ceil(width));
}

int TReportQtCanvas::TextHeight(const std::string&) {
    return static_cast<int>(std::ceil(Current().metrics.height()));
}

void TReportQtCanvas::Draw(int, int, const TBitmap&) {}

void TReportQtCanvas::StretchDraw(const TRect&, const TBitmap&) {}
