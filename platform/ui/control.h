#pragma once
// TControl and TWinControl: the visual components. A control has an owner (who destroys it)
// and a parent (the container it sits in); the two need not be the same component.
//
// Setters tell the widget set about the change. User* operations are what a person does; they
// run through the application, which shows an error that escapes them (EAbort stays silent),
// and they answer whether the operation completed without an error.
#include <string>
#include <vector>

#include "platform/data/component.h"
#include "platform/ui/events.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgetset.h"

class TForm;
class TWinControl;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TControl : public TComponent {
public:
    TControl(TComponent* owner, std::string name);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    virtual void SetParent(TWinControl* parent);
    TForm* ParentForm() const; // the form the control sits on (a form answers itself)

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const; // enabled, and so is every container up to the form
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool IsVisible() const; // visible, and so is every container up to the form
    bool IsShowing() const; // IsVisible and the form is shown

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TFont& Font() { return font_; }
    const TFont& Font() const { return font_; }
    const std::string& Hint() const { return hint_; }
    void SetHint(std::string hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show) { showHint_ = show; }
    // Caption with & marking the access key ("&Serviço"); text of labels, buttons, groups.
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string caption);

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetBounds(int left, int top, int width, int height);
    void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
    void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);

    TNotifyEvent OnClick;

    // A click from code: fires OnClick.
    virtual void Click();
    // A person clicks the control: nothing when it is disabled or hidden; controls that take
    // the focus on a click get it first (a refused exit stops the click).
    bool UserClick();

    void Repaint(); // asks the widget set to paint again (nothing headless)

protected:
    void Changed(TProp prop);
    bool UsableByUser() const { return IsEnabled() && IsVisible(); }
    virtual void DoUserClick();

private:
    friend class TWinControl;
    TWinControl* parent_ = nullptr;
    bool enabled_ = true, visible_ = true, showHint_ = false;
    TColor color_ = clBtnFace;
    TFont font_;
    std::string hint_, caption_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = TAlign::alNone;
};

class TWinControl : public TControl {
public:
    TWinControl(TComponent* owner, std::string name);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(children_.size()); }
    TControl* Controls(int index) const { return children_.at(index); }
    const std::vector<TControl*>& ChildControls() const { return children_; }
    bool ContainsControl(const TControl* control) const; // itself or a descendant

    // Position among the parent's focusable children; setting moves the control there.
    int TabOrder() const;
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop);

    // Enabled, visible, and so is every container up to the form.
    bool CanFocus() const;
    bool Focused() const;
    // Moves the form's focus here (exits and enters fire); raises EInvalidOperation when the
    // control cannot take the focus.
    void SetFocus();

    TNotifyEvent OnEnter, OnExit;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // User operations. Typing and keys go to this control, which takes the focus first.
    bool UserFocus();
    bool UserKey(int key, TShiftState shift = ssNone);
    bool UserType(const std::string& text);

    // Called by the form while the focus moves.
    virtual void DoEnter();
    virtual void DoExit();

    // One key through the whole path (form preview, events, the control's own handling).
    void DispatchKey(int key, TShiftState shift);
    void DispatchChar(char32_t c);

protected:
    // What the control does with a key nobody discarded. The default moves the focus on Tab.
    virtual void DefaultKeyDown(int& key, TShiftState shift);
    virtual void DefaultKeyPress(char32_t& key);
    virtual bool TakesFocusOnClick() const { return true; }
    void DoUserClick() override;

public:
    // Keys the control handles itself instead of the form (Enter in a memo or a grid).
    virtual bool WantsDialogKey(int) const { return false; }

protected:
private:
    friend class TControl;
    // Form preview, OnKeyDown and the default handling; false when the key was used up.
    bool KeyDownPhase(int& key, TShiftState shift, bool shortCuts);
    void AddChild(TControl* child);
    void RemoveChild(TControl* child);
    TWinControl* ParentWin() const { return Parent(); }

    std::vector<TControl*> children_;
    std::vector<TWinControl*> tabList_; // focusable children in tab order
    bool tabStop_ = true;
};

// A container without a focus of its own (panels, groups, pages).
class TContainerControl : public TWinControl {
public:
    TContainerControl(TComponent* owner, std::string name);

protected:
    bool TakesFocusOnClick() const override { return false; }
};
