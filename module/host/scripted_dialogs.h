#pragma once
// The headless dialogs: they answer from a queue the test fills, in order, and record every
// dialog shown.
//
// A message with one button needs no script (it is answered with that button). A question,
// a choice of buttons and every search list take the next scripted step; a dialog with no
// step left, or a step of the wrong kind, fails the test with EHeadlessScriptError (which the
// application does not turn into a shown error).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "module/host/dialogs.h"

class TScriptedDialogs : public THostDialogs {
public:
    struct Shown {
        std::string kind; // "warning", "error", "information", "confirmation", "list",
                          // "multilist", "help", "report"
        std::string text; // message text; list heading; help file; report command
        std::vector<std::string> buttons; // captions; list columns (field labels)
        int answer = 0;                   // the button's answer; list: picked row (0: none)
        std::string emptyText;            // lists
        int rows = 0;                     // lists: rows offered
        std::vector<std::string> chosen;  // multiple list: keys returned
        TReportRequest report;            // report requests
        int helpContext = 0;
    };

    // Script, in the order the dialogs will come.
    void Answer(int answer);
    void AnswerYes() { Answer(idYes); }
    void AnswerNo() { Answer(idNo); }
    void AnswerButton(int index) { Answer(idFirstButton + index); } // 0 = first button
    void PickRow(int recNo);                                        // 1-based row of the set
    void PickWhere(const std::string& field, const Variant& value);
    void PickKeys(std::vector<std::string> keys); // multiple lists
    void CancelList();
    // The report designer: the step changes the definition and saves (or, null, cancels).
    void DesignReport(std::function<void(TReportDefinition&)> edit);
    int Pending() const { return static_cast<int>(steps_.size()); }

    const std::vector<Shown>& ShownDialogs() const { return shown_; }
    // The texts of the messages shown (not lists), in order.
    std::vector<std::string> Texts() const;
    // "error:Filial não cadastrada.;confirmation:Confirma?=6;list:Companhia(s)[3]=2;"
    std::string Trace() const;
    int BusyTransitions() const { return busyOn_; }
    // The kind of each busy animation shown, in order.
    const std::vector<int>& BusyKinds() const { return busyKinds_; }
    void Reset();

    int Message(const TDialogMessage& message) override;
    bool PickRow(const TListRequest& request) override;
    bool PickRows(const TListRequest& request, std::vector<std::string>& keys) override;
    void BusyChanged(bool busy, int kind) override;
    void ShowHelp(const std::string& file, int context) override;
    void RunReport(const TReportRequest& request) override;
    bool DesignReport(const TReportRequest& request, TReportDefinition& definition) override;

private:
    struct Step {
        enum Kind { AnswerStep, PickRowStep, PickWhereStep, PickKeysStep, CancelStep, DesignStep };
        explicit Step(Kind k, int n = 0) : kind(k), number(n) {}
        Kind kind;
        int number;
        std::string field;
        Variant value;
        std::vector<std::string> keys;
        std::function<void(TReportDefinition&)> edit;
    };
    Step Next(const std::string& what);
    Shown ListShown(const TListRequest& request, const char* kind) const;

    std::deque<Step> steps_;
    std::vector<Shown> shown_;
    int busyOn_ = 0;
    std::vector<int> busyKinds_;
};

// The scripted dialogs when they are the ones in use; raises EInvalidOperation otherwise.
TScriptedDialogs& ScriptedDialogs();
