/*
 * Sends a report to a printer, a PDF or a CSV file, or opens its preview, as the request's command
 * says. Printing and PDF share PaintReport, which lays out all pages first and then paints them
 * one by one, asking a progress callback after each whether to go on. TReportProgress is the
 * callback that shows a dialog and passes on a cancel. CSV bypasses layout and painting.
 */
#include "desktop/report_output.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include "desktop/qt_keys.h"
#include "desktop/report_canvas.h"
#include "desktop/report_preview.h"
#include "module/host/report/report_csv.h"

namespace {

// Below this many pages the work is too short to be worth a progress dialog.
constexpr int progressFrom = 20;

// Zero margins make the device's width that of the whole sheet, which the scale in PaintReport
// depends on.
void FullPageA4(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
}

} // namespace

TReportProgress::TReportProgress(QWidget* parent, QString what)
    : parent_(parent), what_(std::move(what)) {}

TReportProgress::~TReportProgress() = default;

// Returns false once the person cancels. A report of 19 pages never gets a dialog; one of 20
// creates it on the first call.
bool TReportProgress::operator()(int done, int total) {
    if (total < progressFrom)
        return true;
    if (!dialog_) {
        dialog_ = std::make_unique<QProgressDialog>(what_, QString::fromUtf8("Cancelar"), 0, total,
                                                    parent_);
        dialog_->setObjectName("ateReportProgress");
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(300);
    }
    dialog_->setValue(done);
    // Painting blocks the event loop, so a click on cancel is handled only if events are processed
    // here.
    QApplication::processEvents();
    return !dialog_->wasCanceled();
}

int PaintReport(const TReportRequest& request, QPagedPaintDevice& device,
                const std::function<bool(int, int)>& progress) {
    FullPageA4(device);
    // A canvas without a painter only measures, so the page count is known before the device is
    // opened.
    TReportQtCanvas measure;
    TReportLayout layout(request.definition, request.rows, request.values, measure);
    QPainter painter;
    if (!painter.begin(&device))
        throw EReportError("Não foi possível abrir o dispositivo de impressão.");
    // Page points to device pixels.
    const double scale = device.width() / static_cast<double>(layout.PageSetup().width);
    // One factor serves both axes, keeping proportions: a layout 595 wide on a device 2380 pixels
    // wide is scaled by 4.
    painter.scale(scale, scale);
    TReportQtCanvas canvas(&painter);
    int painted = 0;
    for (int i = 0; i < layout.PageCount(); ++i) {
        // The painter already begins on a first page; asking for one here too would put a blank
        // page in front.
        if (i > 0)
            device.newPage();
        TReportLayout::Paint(layout.Page(i), canvas);
        ++painted;
        // The page is counted before the question, so a cancel after the fifth page returns 5.
        if (progress && !progress(painted, layout.PageCount()))
            break;
    }
    painter.end();
    return painted;
}

void WriteReportPdf(const TReportRequest& request, const QString& path,
                    const std::function<bool(int, int)>& progress) {
    {
        // The inner scope destroys the writer, and so closes its output, before the path is
        // checked.
        QPdfWriter writer(path);
        writer.setResolution(300);
        writer.setTitle(Q(request.definition.title));
        writer.setCreator(QStringLiteral("ate-host"));
        PaintReport(request, writer, progress);
    }
    if (!QFile::exists(path))
        throw EReportError("Não foi possível gravar o arquivo '" + path.toStdString() + "'.");
}

void WriteReportCsv(const TReportRequest& request, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EReportError("Não foi possível gravar o arquivo '" + path.toStdString() +
                           "': " + file.errorString().toStdString() + ".");
    const std::string csv = ReportCsv(request.definition, request.rows);
    file.write(csv.data(), static_cast<qint64>(csv.size()));
}

void RunQtReport(const TReportRequest& request, QWidget* parent) {
    if (request.command == "preview") {
        TReportPreview preview(request, parent);
        preview.exec();
    } else if (request.command == "print") {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, parent);
        dialog.setObjectName("ateReportPrint");
        if (dialog.exec() == QDialog::Accepted) {
            TReportProgress progress(parent, QString::fromUtf8("Imprimindo..."));
            // std::function would copy the object it is given; the reference keeps one progress
            // object, and one dialog, for the whole run.
            PaintReport(request, printer, std::ref(progress));
        }
    } else if (request.command == "saveas") {
        QString chosenFilter;
        QString path = QFileDialog::getSaveFileName(
            parent, QString::fromUtf8("Salvar como"), Q(request.reportCode) + ".pdf",
            QStringLiteral("PDF (*.pdf);;CSV (*.csv)"), &chosenFilter);
        if (path.isEmpty())
            return;
        // Either sign is enough: "sales.CSV" is written as CSV even under the PDF filter. Any
        // other choice gives a PDF.
        if (path.endsWith(".csv", Qt::CaseInsensitive) || chosenFilter.startsWith("CSV")) {
            WriteReportCsv(request, path);
        } else {
            TReportProgress progress(parent, QString::fromUtf8("Gravando o PDF..."));
            WriteReportPdf(request, path, std::ref(progress));
        }
    }
}
