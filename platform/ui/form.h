#pragma once
// TForm: a window of controls. The form keeps its focused control and moves the focus:
//
//   OnExit of the control left, then of each container left (innermost first), then OnEnter of
//   each container entered (outermost first) and of the new control.
//
// When an OnExit raises, the focus stays where it was and the error goes on. A handler that
// moves the focus itself wins: the move it interrupted stops there. A control is still
// entered while its OnExit runs (focusing inside it enters nothing again) and is not left a
// second time by a move its own OnExit starts.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"

class TMainMenu;
class TButton;

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

using TCloseEvent = std::function<void(TComponent* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TComponent* sender, bool& canClose)>;

class TForm : public TContainerControl {
public:
    TForm(TComponent* owner, std::string name);
    ~TForm() override;

    // Runs OnCreate; CreateForm (application.h) calls it once the form is fully built.
    void AfterConstruction();

    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle style);
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState state);
    const std::string& HelpFile() const { return helpFile_; }
    void SetHelpFile(std::string file) { helpFile_ = std::move(file); }
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int context) { helpContext_ = context; }
    // The form hears keys before its controls.
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool preview) { keyPreview_ = preview; }
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);

    // The focused control; before the form is shown, the one that gets the focus first.
    TWinControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TWinControl* control);
    // Move the focus (see the top of this file). Does nothing for the control that has it.
    void FocusControl(TWinControl* target);
    // Focusable tab stops in tab order, depth first through the containers.
    std::vector<TWinControl*> TabList() const;
    // Focus the next (or previous) tab stop after `from`, wrapping around.
    void SelectNext(TWinControl* from, bool forward);

    void Show();
    // Shows the form modally and returns its modal result. Headless, the handler the test
    // installed plays the person at the form (headless_widgetset.h).
    int ShowModal();
    // A modal form gets mrCancel and closes when its current action ends; another form runs
    // OnCloseQuery and OnClose (default action: hide, minimize for an MDI child).
    void Close();
    // Destroy the form once the current user action is over.
    void Release();
    bool Active() const;
    bool Modal() const { return modal_; }
    bool ModalDone() const { return modalDone_; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);
    // Close a modal form whose result is set (OnCloseQuery, OnClose); a caNone keeps it open.
    void CheckModalEnd();

    TNotifyEvent OnCreate, OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy;
    // F1 anywhere in the form (the form's help page); unset: F1 goes on as any key.
    TNotifyEvent OnHelp;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // User operations: bring the form to the front (activates it), close it from its frame.
    bool UserActivate();
    bool UserClose();

    // Used by controls.
    bool HandleShortCut(int key, TShiftState shift);
    // Enter: default button; Esc: cancel button; F1: OnHelp.
    void DialogKey(int& key, TShiftState shift);
    void ControlGone(TControl* control);

    // Used by the screen.
    void FireActivate();
    void FireDeactivate();

private:
    void HideForm();
    void FocusFirst();
    TWinControl* CommonContainer(TWinControl* from, TWinControl* target) const;
    TButton* FindButton(bool defaultButton) const;

    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TWindowState windowState_ = TWindowState::wsNormal;
    std::string helpFile_;
    int helpContext_ = 0;
    bool keyPreview_ = false;
    TMainMenu* menu_ = nullptr;

    TWinControl* activeControl_ = nullptr;
    // The innermost control or container still entered while the focus moves; nullptr at the
    // form itself. Equal to activeControl_ when the focus is at rest.
    TWinControl* entered_ = nullptr;
    unsigned focusMoves_ = 0;
    std::vector<TWinControl*> exiting_; // controls whose OnExit is running

    bool created_ = false;
    bool modal_ = false, modalDone_ = false;
    int modalResult_ = mrNone;
};
