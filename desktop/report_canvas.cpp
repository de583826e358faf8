#include "desktop/report_canvas.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "desktop/qt_keys.h"
#include "desktop/qt_widgetset.h"

QFont TReportQtCanvas::ReportFont(const TFont& font) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, font.Size()));
    f.setBold(font.Bold());
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

void TReportQtCanvas::FillRect(const TRect& rect) {
    if (painter_)
        painter_->fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()),
                           ToQColor(Brush().Color));
}

void TReportQtCanvas::TextOut(int x, int y, const std::string& text) {
    if (!painter_)
        return;
    QFont font = ReportFont(Font());
    painter_->setFont(font);
    painter_->setPen(ToQColor(Font().Color()));
    painter_->drawText(QPointF(x, y + QFontMetricsF(font).ascent()), Q(text));
}

void TReportQtCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    if (!painter_)
        return;
    painter_->save();
    painter_->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()),
                          Qt::IntersectClip);
    TextOut(x, y, text);
    painter_->restore();
}

int TReportQtCanvas::TextWidth(const std::string& text) {
    return static_cast<int>(
        std::ceil(QFontMetricsF(ReportFont(Font())).horizontalAdvance(Q(text))));
}

int TReportQtCanvas::TextHeight(const std::string&) {
    return static_cast<int>(std::ceil(QFontMetricsF(ReportFont(Font())).height()));
}

void TReportQtCanvas::Draw(int, int, const TBitmap&) {}

void TReportQtCanvas::StretchDraw(const TRect&, const TBitmap&) {}
