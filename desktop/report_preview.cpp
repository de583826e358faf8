/*
 * Shows a report in a dialog one page at a time and prints it or saves it as PDF from there.
 * ShowPage picks the page and drops the cached one; the repaint it asks for then calls Shown(),
 * which lays the page out and keeps it until another is chosen. Print and SavePdf leave that cache
 * alone and hand the whole request to the painting functions. The dialog holds the request by
 * reference, so the caller must keep it alive as long as the dialog.
 */
#include "desktop/report_preview.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/qt_keys.h"
#include "desktop/report_output.h"

namespace {

// Paints the preview's page, scaled to fit, centred on a grey desk.
class TPageView : public QWidget {
public:
    explicit TPageView(TReportPreview& preview) : preview_(preview) {
        setObjectName("atePreviewPage");
        setMinimumSize(300, 420);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        const TPageSetup page;
        // The smaller ratio keeps the page's proportions and leaves at least 10 pixels of desk on
        // both sides. At the minimum size of 300 by 420, the page gets at most 280 by 400.
        const double scale =
            std::min((width() - 20) / double(page.width), (height() - 20) / double(page.height));
        const double x = (width() - page.width * scale) / 2,
                     y = (height() - page.height * scale) / 2;
        // The offsets are in widget pixels, so the move comes before the scaling; the other way
        // round they would be scaled too.
        painter.translate(x, y);
        painter.scale(scale, scale);
        painter.fillRect(QRectF(0, 0, page.width, page.height), Qt::white);
        painter.setRenderHint(QPainter::TextAntialiasing);
        TReportQtCanvas canvas(&painter);
        TReportLayout::Paint(preview_.Shown(), canvas);
    }

private:
    TReportPreview& preview_;
};

} // namespace

TReportPreview::TReportPreview(const TReportRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName("ateReportPreview");
    setWindowTitle(Q(request.definition.title));
    resize(760, 980);
    // measure_ is declared before layout_, so it exists by now and is destroyed after the layout.
    layout_ =
        std::make_unique<TReportLayout>(request.definition, request.rows, request.values, measure_);
    view_ = new TPageView(*this);
    number_ = new QLabel(this);
    number_->setObjectName("atePreviewNumber");
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of them.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* first = button("atePreviewFirst", "Primeira");
    QPushButton* prior = button("atePreviewPrior", "Anterior");
    QPushButton* next = button("atePreviewNext", "Próxima");
    QPushButton* last = button("atePreviewLast", "Última");
    QPushButton* print = button("atePreviewPrint", "Imprimir...");
    QPushButton* pdf = button("atePreviewPdf", "Salvar PDF...");
    QPushButton* close = button("atePreviewClose", "Fechar");
    connect(first, &QPushButton::clicked, this, [this] { ShowPage(0); });
    // No check at the ends is needed: on the first page this asks for -1, which ShowPage turns
    // back into 0.
    connect(prior, &QPushButton::clicked, this, [this] { ShowPage(current_ - 1); });
    connect(next, &QPushButton::clicked, this, [this] { ShowPage(current_ + 1); });
    connect(last, &QPushButton::clicked, this, [this] { ShowPage(PageCount() - 1); });
    connect(print, &QPushButton::clicked, this, [this] { Print(); });
    connect(pdf, &QPushButton::clicked, this, [this] { SavePdf(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* bar = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(first), static_cast<QWidget*>(prior),
          static_cast<QWidget*>(number_), static_cast<QWidget*>(next), static_cast<QWidget*>(last)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);
    ShowPage(0);
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::ShowPage(int index) {
    // With three pages, 5 becomes 2 and -1 becomes 0. The bounds are in order only when the layout
    // has at least one page.
    index = std::clamp(index, 0, PageCount() - 1);
    // Choosing the page already shown keeps its layout; the first call finds shown_ empty and goes
    // through.
    if (index != current_ || !shown_) {
        current_ = index;
        shown_.reset();
    }
    number_->setText(QString::fromUtf8("Página %1 de %2").arg(current_ + 1).arg(PageCount()));
    view_->update();
}

// The reference stays good until ShowPage moves to another page, which destroys the cached one.
const TReportPage& TReportPreview::Shown() {
    if (!shown_)
        shown_ = layout_->Page(current_);
    return *shown_;
}

void TReportPreview::Print() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName("ateReportPrint");
    if (dialog.exec() != QDialog::Accepted)
        return;
    TReportProgress progress(this, QString::fromUtf8("Imprimindo..."));
    // TReportProgress holds a unique_ptr and cannot be copied into a std::function, so it is
    // passed by reference; it outlives the call.
    PaintReport(request_, printer, std::ref(progress));
}

void TReportPreview::SavePdf() {
    QString path = QFileDialog::getSaveFileName(this, QString::fromUtf8("Salvar como PDF"),
                                                Q(request_.reportCode) + ".pdf",
                                                QStringLiteral("PDF (*.pdf)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    TReportProgress progress(this, QString::fromUtf8("Gravando o PDF..."));
    WriteReportPdf(request_, path, std::ref(progress));
}
