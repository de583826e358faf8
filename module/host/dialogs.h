#pragma once
// The host's dialogs: every message, question, search list, busy animation and help request
// of the screens goes through one interface. The scripted headless implementation
// (scripted_dialogs.h) is the default; the desktop installs its Qt one.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/variant.h"

class TDataSource;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
const char* MsgDlgTypeName(TMsgDlgType type); // "warning", "error", ...

using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYes = 1;
constexpr TMsgDlgButtons mbNo = 2;
constexpr TMsgDlgButtons mbOK = 4;
constexpr TMsgDlgButtons mbCancel = 8;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Answers: the standard buttons answer 6 (Yes), 7 (No), 1 (OK), 2 (Cancel); buttons captioned
// by catalog texts answer 10 + their index.
constexpr int idOK = 1;
constexpr int idCancel = 2;
constexpr int idYes = 6;
constexpr int idNo = 7;
constexpr int idFirstButton = 10;

struct TDialogMessage {
    TMsgDlgType kind = TMsgDlgType::mtInformation;
    std::string text;
    std::vector<std::string> captions; // the buttons, left to right
    std::vector<int> answers;          // what each button answers
    int helpContext = 0;
};

// A search list over a data source's set: its visible fields are the columns.
struct TListRequest {
    TDataSource* source = nullptr;
    std::string heading;
    std::string emptyText; // shown when the set has no rows
    bool multiple = false; // several rows, returned by their key field
    std::string keyField;
    bool option1 = false, option2 = false; // the caller's presentation options, kept as given
};

// What the report commands of the report base screen hand over.
struct TReportRequest {
    std::string command; // "print", "preview", "saveas", "edit"
    std::string reportCode;
    std::string reportName;
    std::map<std::string, Variant> parameters;
};

class THostDialogs {
public:
    virtual ~THostDialogs() = default;
    // Shows the message and returns the answer of the button pressed.
    virtual int Message(const TDialogMessage& message) = 0;
    // One row: true when the person picked one, and the set is then on it.
    virtual bool PickRow(const TListRequest& request) = 0;
    // Several rows: true when confirmed; `keys` gets the key field of each chosen row.
    virtual bool PickRows(const TListRequest& request, std::vector<std::string>& keys) = 0;
    virtual void BusyChanged(bool busy, int kind) = 0;
    virtual void ShowHelp(const std::string& file, int context) = 0;
    virtual void RunReport(const TReportRequest& request) = 0;
};

// The dialogs the program installed; until it does, every dialog is refused (EInvalidOperation
// naming what was to be shown) and busy signals are ignored.
THostDialogs& Dialogs();
// nullptr: back to none installed.
void SetDialogs(std::unique_ptr<THostDialogs> dialogs);

// A standard message: the caption of each standard button comes from the host's catalog.
TDialogMessage StandardMessage(TMsgDlgType kind, const std::string& text, TMsgDlgButtons buttons,
                               int helpContext = 0);

// Shows the text as an error and aborts the running action (EAbort), so the error is shown
// once. There is no flag to keep going: a caller that goes on after the error uses MostraErro.
[[noreturn]] void MensErro(const std::string& text);
// Shows the text as an error and returns.
void MostraErro(const std::string& text);

// The search list: `title` is a heading, a bar and the text shown for an empty list. True
// when a row was picked; the set is on it.
bool Pesquisar(TDataSource& source, const std::string& title, bool option1 = false,
               bool option2 = true);
// The multiple-choice list, keyed by `keyField`: true when confirmed, with the chosen keys in
// `chosen` joined by commas ("0001,0003").
bool PesquisaLista(TDataSource& source, const std::string& keyField, const std::string& title,
                   std::string& chosen);
