#pragma once
// The headless widget set: renders nothing. It records what a person would have seen (errors
// shown by the application, optionally every property change) and plays the person at modal
// forms with handlers the test queues.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/widgetset.h"

class THeadlessWidgetSet : public TWidgetSet {
public:
    using ModalHandler = std::function<void(TForm& form)>;

    void PropertyChanged(TComponent& component, TProp prop) override;
    void ComponentDestroyed(TComponent& component) override;
    void FocusChanged(TForm& form, TWinControl* control) override;
    void FormShown(TForm& form) override;
    void FormHidden(TForm& form) override;
    // Runs the next queued handler (else the default one) with the form; the handler must
    // leave the form with a modal result. Raises EHeadlessScriptError when there is no
    // handler or the form is still open afterwards.
    void RunModal(TForm& form) override;
    void ProcessMessages() override {}
    void ShowError(const std::string& message) override { errors_.push_back(message); }
    void CursorChanged(TCursor cursor) override { cursor_ = cursor; }
    int TextWidth(const std::string& text) override; // the headless canvas metric

    // Modal forms, in the order they will be shown.
    void QueueModal(ModalHandler handler) { modalQueue_.push_back(std::move(handler)); }
    void SetDefaultModal(ModalHandler handler) { defaultModal_ = std::move(handler); }
    int PendingModals() const { return static_cast<int>(modalQueue_.size()); }

    // Errors the application showed.
    const std::vector<std::string>& ShownErrors() const { return errors_; }
    void ClearErrors() { errors_.clear(); }

    // Property changes as "name.Prop" while recording is on.
    void SetRecording(bool on) { recording_ = on; }
    const std::vector<std::string>& Changes() const { return changes_; }
    void ClearChanges() { changes_.clear(); }
    TCursor Cursor() const { return cursor_; }

    // Back to a fresh state between tests (queues, records, recording off).
    void Reset();

private:
    std::deque<ModalHandler> modalQueue_;
    ModalHandler defaultModal_;
    std::vector<std::string> errors_, changes_;
    bool recording_ = false;
    TCursor cursor_ = TCursor::crDefault;
};
