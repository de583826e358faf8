#pragma once
// Report pages in Qt: painted on any paged device (printer, preview, PDF), the rows written as
// CSV, and the report commands of the host's dialogs (preview, print, save as, edit).
#include <QString>

#include <functional>
#include <memory>

#include "module/host/dialogs.h"
#include "module/host/report/report_layout.h"

class QPagedPaintDevice;
class QProgressDialog;
class QWidget;

// Progress of painting many pages: a dialog with a cancel button, shown when the work is long.
class TReportProgress {
public:
    TReportProgress(QWidget* parent, QString what);
    ~TReportProgress();
    bool operator()(int done, int total); // false: the person cancelled

private:
    QWidget* parent_;
    QString what_;
    std::unique_ptr<QProgressDialog> dialog_;
};

// Lays out the request's report for Qt and paints its pages on the device, A4 portrait.
// `progress` hears (pages done, page count); false stops. Returns the pages painted.
int PaintReport(const TReportRequest& request, QPagedPaintDevice& device,
                const std::function<bool(int, int)>& progress = {});

// Writes the report as PDF; raises EReportError when the file cannot be written.
void WriteReportPdf(const TReportRequest& request, const QString& path,
                    const std::function<bool(int, int)>& progress = {});
// Writes the rows as CSV (report_csv.h).
void WriteReportCsv(const TReportRequest& request, const QString& path);

// The report commands in Qt: "preview" the preview dialog (report_preview.h), "print" the print
// dialog, "saveas" a file dialog for PDF or CSV. Long reports show their progress and can be
// cancelled.
void RunQtReport(const TReportRequest& request, QWidget* parent);
