#pragma once
// The host's dialogs in Qt: message boxes with the buttons the screen asked for, search lists
// over a data set (one row, or several by their key), a busy cursor, help and report requests.
//
// Every dialog is modal and named for whoever drives it (tests find the active modal widget):
// message boxes "ateMessage", lists "ateList" with the table "ateListTable", the empty-list
// text "ateListEmpty", the search line "ateListFind" and the buttons "ateListOk"/"ateListCancel".
#include <QPointer>
#include <QWidget>

#include "module/host/dialogs.h"

class TQtDialogs : public THostDialogs {
public:
    int Message(const TDialogMessage& message) override;
    bool PickRow(const TListRequest& request) override;
    bool PickRows(const TListRequest& request, std::vector<std::string>& keys) override;
    void BusyChanged(bool busy, int kind) override;
    void ShowHelp(const std::string& file, int context) override;
    void RunReport(const TReportRequest& request) override;
    bool DesignReport(const TReportRequest& request, TReportDefinition& definition) override;

    // The window the dialogs are centred over (the active window when none).
    void SetParentWindow(QWidget* window) { parent_ = window; }
    bool Busy() const { return busy_; }

private:
    QWidget* Parent() const;
    // Shows the list; returns the rows chosen (0-based), empty when cancelled.
    bool RunList(const TListRequest& request, std::vector<int>& rows);
    QPointer<QWidget> parent_;
    bool busy_ = false;
};

// The window title of a message of this kind ("Erro", "Atenção", ...).
const char* MessageTitle(TMsgDlgType kind);
