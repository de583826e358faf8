#pragma once
// "Histórico do Plano": what the application server recorded of every write of one plan,
// newest first, read only. The person gives the plan's key as in the alteration screen's header
// (branch, plan date, airline abbreviation, flight, and a segment of the flight's list), or the
// window takes it from that screen's header when the screen is open; each entry of the grid
// says when, by whom (and which supervisor released a locked plan) and what, and the detail
// pane below shows each row the write changed with its values before and after.
//
// Named for whoever drives it: "frmHistPlano", the fields "edtHistFilial", "dteHistData",
// "edtHistCia", "edtHistVoo", "cbbHistTrecho" (with "lblHistNomeFilial", "lblHistNomeCia"),
// the buttons "btnHistConsultar", "btnHistAjuda", "btnHistFechar", the grid "tblHistorico",
// the line under the key "lblHistSituacao", and the detail "lblHistResumo", "trvHistDetalhe".
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/history_key.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QTreeWidget;
class TNetConnection;

// The window's help page.
inline constexpr int HistoryHelpContext = 10100200;

class THistoryWindow : public QWidget {
public:
    explicit THistoryWindow(QWidget* parent = nullptr);
    ~THistoryWindow() override;

    // The key into the fields; the segment list is read again for it and the segment chosen
    // when it is one of the list's. Nothing is read from the server.
    void SetKey(const THistoryKey& key);
    // When the alteration screen is open and its header names an airline: the header's key into
    // the fields and, when a segment is chosen there, that plan's history read. False (and the
    // fields as they were) otherwise.
    bool FillFromOpenScreen();
    // Reads the history of the key in the fields. The grid and the detail are emptied first,
    // so that a failure leaves nothing of another plan on the window. Raises with a text the
    // person can act on: a key field missing or not registered, the server's refusal, a
    // server that cannot be reached.
    void Load();
    // Runs an action the person started, its error shown as every screen shows one.
    void Run(const std::function<void()>& action);

    int Entries() const { return static_cast<int>(entries_.size()); }
    // The entry shown in the detail pane (0 is the newest), or -1.
    int CurrentEntry() const;
    void ShowEntry(int index);

private:
    struct TEntry {
        long long number = 0;
        QString when, method, author, releasedBy;
        std::string changes;
    };
    void BuildKeyBar();
    void BuildLists();
    // The names of the branch and the airline in the fields, from the registration.
    void ShowNames();
    // Reads the flight's segments for the key fields, keeping `keep` chosen when it is one of
    // them (else the first).
    void RefreshSegments(const std::string& keep);
    THistoryKey KeyInFields() const;
    void Clear(const QString& situation);
    // The line under the key; a notice (nothing recorded, nothing read) in bold.
    void Situation(const QString& text, bool notice);
    void ShowHelp();
    void CloseWindow();
    // Raises the message, the focus going to `field` once it is shown.
    [[noreturn]] void Refuse(QWidget* field, const std::string& message);

    std::unique_ptr<TNetConnection> net_;
    std::vector<TEntry> entries_;
    QLineEdit *branch_, *airline_, *flight_;
    QLabel *branchName_, *airlineName_, *situation_, *summary_;
    QDateEdit* date_;
    QComboBox* segment_;
    QStandardItemModel* model_;
    QTableView* grid_;
    QTreeWidget* detail_;
    QPointer<QWidget> mend_; // the field a refused action sends the focus to
};
