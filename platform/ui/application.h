#pragma once
// The process's one application and screen (shared by every library loaded into it).
//
// TApplication owns the widget set and runs user operations: an exception that escapes one
// ends in HandleException, which drops EAbort and shows any other error; EHeadlessScriptError
// (a test that forgot to script a dialog) goes on to fail the test.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/component.h"
#include "platform/ui/widgetset.h"

class TForm;
class THeadlessWidgetSet;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    TWidgetSet& WidgetSet() { return *widgetSet_; }
    void SetWidgetSet(std::unique_ptr<TWidgetSet> widgetSet); // nullptr: back to headless

    TForm* MainForm() const { return mainForm_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // Run what a person started; errors end in HandleException. True when nothing was raised.
    bool RunUserAction(const std::function<void()>& action);
    int UserActionDepth() const { return depth_; }
    void HandleException(std::exception_ptr error);
    // Shows a message as an error (OnException when assigned, else the widget set).
    void ShowException(const std::string& message);
    std::function<void(const std::string& message)> OnException;

    // Nothing headless; an event-loop pass under a rendering widget set. Frees released forms
    // when no user action is running.
    void ProcessMessages();

    // Released forms are destroyed when the outermost user action ends outside any modal
    // loop, or by ProcessMessages there, or by FreeReleasedForms.
    void ReleaseForm(TForm* form);
    void FreeReleasedForms();
    void FormGone(TForm* form);

private:
    std::unique_ptr<TWidgetSet> widgetSet_;
    TForm* mainForm_ = nullptr;
    std::string title_;
    int depth_ = 0;
    std::vector<TForm*> released_;
};

class TScreen {
public:
    // The display size; tests set it (640 × 480 maximizes the main screen).
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    TForm* ActiveForm() const { return activeForm_; }
    TWinControl* ActiveControl() const;
    // Make a shown form the active one: the previous one hears OnDeactivate, this one
    // OnActivate. `events` false switches silently (an MDI child regaining the frame).
    void ActivateForm(TForm* form, bool events = true);

    int FormCount() const { return static_cast<int>(forms_.size()); }
    TForm* Forms(int index) const { return forms_.at(index); }
    void AddForm(TForm* form);
    void RemoveForm(TForm* form);
    // The innermost form shown modally and not yet closed, nullptr when none.
    TForm* ModalForm() const;
    // Some ShowModal is still running (its form may be closed already).
    bool InModalLoop() const { return !modal_.empty(); }
    void BeginModal(TForm* form) { modal_.push_back(form); }
    void EndModal(TForm* form);

private:
    std::vector<TForm*> modal_;
    int width_ = 1024, height_ = 768;
    TCursor cursor_ = TCursor::crDefault;
    TForm* activeForm_ = nullptr;
    std::vector<TForm*> forms_;
};

extern TApplication* const Application;
extern TScreen* const Screen;

// The headless widget set when it is the one in use; raises EInvalidOperation otherwise.
THeadlessWidgetSet& HeadlessUI();

// Build a form and run its OnCreate; when OnCreate raises the form is destroyed and the error
// goes on.
template <class T, class... Args> T& CreateForm(TComponent* owner, Args&&... args) {
    auto* form = new T(owner, std::forward<Args>(args)...);
    try {
        form->AfterConstruction();
    } catch (...) {
        delete form;
        throw;
    }
    return *form;
}
