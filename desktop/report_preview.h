#pragma once
// The report preview: one page at a time, laid out when it is shown, so the first page is on
// the screen as soon as the page breaks are known, however long the report. From there the
// person prints (the print dialog) or saves a PDF.
//
// Named for whoever drives it: "ateReportPreview", the page "atePreviewPage", the buttons
// "atePreviewFirst", "atePreviewPrior", "atePreviewNext", "atePreviewLast", "atePreviewPrint",
// "atePreviewPdf", "atePreviewClose", and the label "atePreviewNumber" ("Página 1 de 3").
#include <QDialog>

#include <memory>
#include <optional>

#include "desktop/report_canvas.h"
#include "module/host/dialogs.h"
#include "module/host/report/report_layout.h"

class QLabel;

class TReportPreview : public QDialog {
public:
    TReportPreview(const TReportRequest& request, QWidget* parent = nullptr);
    ~TReportPreview() override;

    int PageCount() const { return layout_->PageCount(); }
    int CurrentPage() const { return current_; } // 0-based
    void ShowPage(int index);
    QWidget* PageView() const { return view_; }
    // The page shown, laid out once.
    const TReportPage& Shown();

private:
    void Print();
    void SavePdf();

    const TReportRequest& request_;
    TReportQtCanvas measure_;
    std::unique_ptr<TReportLayout> layout_;
    std::optional<TReportPage> shown_;
    int current_ = 0;
    QWidget* view_;
    QLabel* number_;
};
