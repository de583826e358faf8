/*
 * Stands in for the dialogs by pairing two lists: steps_, a queue of what the test will answer,
 * and shown_, the record of what the program displayed. Each scripting call appends one step; a
 * dialog that needs an answer first puts its own entry into shown_ and then takes the front step
 * through Next. For messages and lists the answer is written into that last entry, so the entry
 * has to be pushed before the step is judged. Help, report runs and messages with one button or
 * none leave the queue alone.
 */
#include "module/host/scripted_dialogs.h"

#include <algorithm>

#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/ui_errors.h"

TScriptedDialogs& ScriptedDialogs() {
    auto* scripted = dynamic_cast<TScriptedDialogs*>(&Dialogs());
    if (!scripted)
        throw EInvalidOperation("The dialogs in use are not the scripted ones");
    return *scripted;
}

// The number is not checked here; Message compares it with the buttons when the dialog comes.
void TScriptedDialogs::Answer(int answer) {
    steps_.emplace_back(Step::AnswerStep, answer);
}

void TScriptedDialogs::PickRow(int recNo) {
    steps_.emplace_back(Step::PickRowStep, recNo);
}

void TScriptedDialogs::PickWhere(const std::string& field, const Variant& value) {
    Step step(Step::PickWhereStep);
    step.field = field;
    step.value = value;
    steps_.push_back(step);
}

void TScriptedDialogs::PickKeys(std::vector<std::string> keys) {
    Step step(Step::PickKeysStep);
    step.keys = std::move(keys);
    steps_.push_back(step);
}

void TScriptedDialogs::CancelList() {
    steps_.emplace_back(Step::CancelStep);
}

// A null edit is kept as it is and later means that the designer was cancelled.
void TScriptedDialogs::DesignReport(std::function<void(TReportDefinition&)> edit) {
    Step step(Step::DesignStep);
    step.edit = std::move(edit);
    steps_.push_back(std::move(step));
}

void TScriptedDialogs::Reset() {
    steps_.clear();
    shown_.clear();
    busyOn_ = 0;
    busyKinds_.clear();
}

// Messages are told by exclusion: a new kind of entry that is no message has to be added to this
// condition, or its text appears among the messages.
std::vector<std::string> TScriptedDialogs::Texts() const {
    std::vector<std::string> texts;
    for (const Shown& s : shown_)
        if (s.kind != "list" && s.kind != "multilist" && s.kind != "help" && s.kind != "report" &&
            s.kind != "designer")
            texts.push_back(s.text);
    return texts;
}

std::string TScriptedDialogs::Trace() const {
    std::string out;
    for (const Shown& s : shown_) {
        out += s.kind;
        out += ':';
        out += s.text;
        if (s.kind == "list" || s.kind == "multilist") {
            out += '[';
            out += std::to_string(s.rows);
            out += ']';
        }
        // For lists buttons holds column labels, so a multilist shows its count only from two
        // visible columns on, while a single-pick list shows its row even when cancelled, as "=0".
        if (s.buttons.size() > 1 || s.kind == "list") {
            out += '=';
            out += std::to_string(s.answer);
        }
        out += ';';
    }
    return out;
}

TScriptedDialogs::Step TScriptedDialogs::Next(const std::string& what) {
    if (steps_.empty())
        throw EHeadlessScriptError("The test scripted no answer for " + what);
    // The step leaves the queue before the caller looks at its kind, so a step of the wrong kind
    // is used up when the error is raised.
    Step step = steps_.front();
    steps_.pop_front();
    return step;
}

int TScriptedDialogs::Message(const TDialogMessage& message) {
    Shown shown;
    shown.kind = MsgDlgTypeName(message.kind);
    shown.text = message.text;
    shown.buttons = message.captions;
    shown.helpContext = message.helpContext;
    // No choice to make, so no step is taken; a message without any answers counts as idOK.
    if (message.answers.size() <= 1) {
        shown.answer = message.answers.empty() ? idOK : message.answers.front();
        shown_.push_back(shown);
        return shown.answer;
    }
    // Recorded before Next can throw, so the trace still ends with the dialog that had no answer.
    shown_.push_back(shown);
    Step step = Next("the " + shown.kind + " \"" + message.text + "\"");
    if (step.kind != Step::AnswerStep)
        throw EHeadlessScriptError("The " + shown.kind + " \"" + message.text +
                                   "\" was shown where the test scripted a list step");
    if (std::find(message.answers.begin(), message.answers.end(), step.number) ==
        message.answers.end())
        throw EHeadlessScriptError("The answer " + std::to_string(step.number) +
                                   " is not a button of \"" + message.text + "\"");
    shown_.back().answer = step.number;
    return step.number;
}

TScriptedDialogs::Shown TScriptedDialogs::ListShown(const TListRequest& request,
                                                    const char* kind) const {
    Shown shown;
    shown.kind = kind;
    shown.text = request.heading;
    shown.emptyText = request.emptyText;
    TClientDataSet* set = request.source ? request.source->DataSet() : nullptr;
    // A missing or closed set leaves rows at 0 and the columns empty.
    if (set && set->Active()) {
        shown.rows = set->RecordCount();
        for (int i = 0; i < set->FieldCount(); ++i)
            if (set->Fields(i).Visible())
                shown.buttons.push_back(set->Fields(i).DisplayLabel());
    }
    return shown;
}

bool TScriptedDialogs::PickRow(const TListRequest& request) {
    shown_.push_back(ListShown(request, "list"));
    Step step = Next("the search list \"" + request.heading + "\"");
    TClientDataSet* set = request.source ? request.source->DataSet() : nullptr;
    switch (step.kind) {
    case Step::CancelStep:
        // The entry keeps answer 0 and the set is not moved.
        return false;
    case Step::PickRowStep:
        // Rows count from 1: with 3 rows, 1 to 3 pass and 0 or 4 fail.
        if (!set || step.number < 1 || step.number > set->RecordCount())
            throw EHeadlessScriptError("The search list \"" + request.heading + "\" has no row " +
                                       std::to_string(step.number));
        set->SetRecNo(step.number);
        break;
    case Step::PickWhereStep:
        if (!set || !set->Locate(step.field, step.value))
            throw EHeadlessScriptError("The search list \"" + request.heading +
                                       "\" has no row with " + step.field + " = " +
                                       step.value.DebugString());
        break;
    default:
        throw EHeadlessScriptError("The search list \"" + request.heading +
                                   "\" was shown where the test scripted another step");
    }
    // Reached only from the two pick cases, which have both refused a null set.
    shown_.back().answer = set->RecNo();
    return true;
}

bool TScriptedDialogs::PickRows(const TListRequest& request, std::vector<std::string>& keys) {
    shown_.push_back(ListShown(request, "multilist"));
    Step step = Next("the list \"" + request.heading + "\"");
    if (step.kind == Step::CancelStep)
        return false;
    if (step.kind != Step::PickKeysStep)
        throw EHeadlessScriptError("The list \"" + request.heading +
                                   "\" takes several rows; the test scripted another step");
    TClientDataSet* set = request.source ? request.source->DataSet() : nullptr;
    // All keys are looked up before the caller's vector is assigned, so an unknown one leaves that
    // vector as it was.
    for (const std::string& key : step.keys)
        if (!set || !set->Locate(request.keyField, key))
            throw EHeadlessScriptError("The list \"" + request.heading + "\" has no row with " +
                                       request.keyField + " = " + key);
    keys = step.keys;
    shown_.back().chosen = keys;
    // For a multiple list the answer is the number of keys, not a row.
    shown_.back().answer = static_cast<int>(keys.size());
    return true;
}

void TScriptedDialogs::BusyChanged(bool busy, int kind) {
    // Going idle is not recorded, so BusyTransitions counts the starts.
    if (busy) {
        ++busyOn_;
        busyKinds_.push_back(kind);
    }
}

void TScriptedDialogs::ShowHelp(const std::string& file, int context) {
    Shown shown;
    shown.kind = "help";
    shown.text = file;
    shown.helpContext = context;
    shown_.push_back(shown);
}

void TScriptedDialogs::RunReport(const TReportRequest& request) {
    Shown shown;
    shown.kind = "report";
    shown.text = request.command;
    shown.report = request;
    shown_.push_back(shown);
}

bool TScriptedDialogs::DesignReport(const TReportRequest& request, TReportDefinition& definition) {
    Shown shown;
    shown.kind = "designer";
    shown.text = request.reportName;
    shown.report = request;
    shown_.push_back(shown);
    Step step = Next("the report designer of \"" + request.reportName + "\"");
    if (step.kind != Step::DesignStep)
        throw EHeadlessScriptError("The report designer was shown where the test scripted "
                                   "another step");
    // A cancel returns before the definition is touched.
    if (!step.edit)
        return false;
    step.edit(definition);
    return true;
}
