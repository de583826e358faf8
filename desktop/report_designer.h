#pragma once
// The report designer: the report's title, its columns (field, title, width, alignment, format,
// total) in their order, and its grouping, with a live preview of the first pages over the rows
// the query gave. Saving hands the changed definition back.
//
// Widgets are named for whoever drives the dialog: "ateReportDesigner", the title
// "ateDesignTitle", the columns "ateDesignColumns", the groups "ateDesignGroups", the buttons
// "ateDesignUp", "ateDesignDown", "ateDesignAdd", "ateDesignRemove", the preview
// "ateDesignPreview" and the save button "ateDesignSave".
#include <QDialog>

#include "module/host/dialogs.h"

class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QTableWidget;
class QTimer;

class TReportDesigner : public QDialog {
public:
    TReportDesigner(const TReportRequest& request, QWidget* parent = nullptr);
    ~TReportDesigner() override;

    // The definition as the dialog shows it now.
    TReportDefinition Definition() const;

private:
    void Fill();
    void Changed();
    void MoveColumn(int by);
    void AddColumn();
    void RemoveColumn();

    const TReportRequest& request_;
    TReportDefinition base_;
    QLineEdit* title_;
    QTableWidget* columns_;
    QTableWidget* groups_;
    QPrinter* printer_;
    QPrintPreviewWidget* preview_;
    QTimer* refresh_;
    bool filling_ = false;
};

// Shows the designer: true when the person saved, with `definition` changed.
bool DesignQtReport(const TReportRequest& request, TReportDefinition& definition, QWidget* parent);
