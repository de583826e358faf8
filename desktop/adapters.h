/*
 * Connects platform controls with the Qt widgets that show them. State goes from control to
 * widget: SyncAll shows the whole of it, Sync a single changed property, and both lead to the Show
 * and Apply methods. Input goes the other way: a signal, key or mouse event is passed to the
 * control, and the widget is then set to what the control holds, whatever Qt did by itself. The
 * control therefore stays the one source of truth, and a handler that goes on after such a call
 * must first check that its adapter still exists.
 */
#pragma once
// The adapter of each control kind (see adapter.h).
#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "desktop/adapter.h"

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

class TButton;
class TCheckBox;
class TComboBox;
class TCustomEdit;
class TForm;
class TImage;
class TLabel;
class TMemo;
class TMenuItem;
class TPageControl;
class TRadioButton;
class TSpeedButton;
class TSplitter;
class TTabSheet;

// Panels, plain containers and pages: a TLayoutWidget.
class TContainerAdapter : public TControlAdapter {
public:
    // A framed container draws a raised bevel; tab sheets pass false.
    TContainerAdapter(TQtWidgetSet& ws, TControl& control, bool framed);
    void Sync(TProp prop) override;
    QSize Preferred() const override;
    // The height the content needs at the given width; Preferred falls back on it when the control
    // has no height set.
    int PreferredHeight(int width) const override;

protected:
    void ApplyCaption() override;
    TLayoutWidget* Layout() const;
};

// Group box whose children are laid out inside ClientArea, below the title and within the frame.
// The title's height depends on the font, so ApplyFont lays out again.
class TGroupAdapter : public TControlAdapter {
public:
    TGroupAdapter(TQtWidgetSet& ws, TControl& control);
    QRect ClientArea() const override;
    QSize Preferred() const override;
    int PreferredHeight(int width) const override;

protected:
    void ApplyCaption() override;
    void ApplyFont() override;
};

// Label sized by its text: a new caption or font makes the parent lay out again.
class TLabelAdapter : public TControlAdapter {
public:
    TLabelAdapter(TQtWidgetSet& ws, TLabel& label);
    void Sync(TProp prop) override;
    bool AutoSized() const override { return true; }
    QSize Preferred() const override;

protected:
    void ApplyCaption() override;
    void ApplyColors() override;

private:
    QLabel* Label() const;
};

// Single-line edit. Text and selection are held by the control and copied to the QLineEdit.
// Positions are converted on the way, as the two sides count characters differently.
class TEditAdapter : public TControlAdapter {
public:
    TEditAdapter(TQtWidgetSet& ws, TCustomEdit& edit);
    void Sync(TProp prop) override;
    void SyncAll() override;
    QSize Preferred() const override;
    QLineEdit* LineEdit() const;

protected:
    void ApplyColors() override;
    bool HandleKey(QKeyEvent* event) override;
    // The one place where Qt's caret and selection are taken over by the control, after the mouse
    // has changed them.
    void AfterMouse() override;

private:
    TCustomEdit& Edit() const;
    void ShowPasswordChar();
    void ShowText();
    void ShowSelection();
};

// Multi-line counterpart of TEditAdapter, working on a text cursor, with no password character or
// caret limit to look after.
class TMemoAdapter : public TControlAdapter {
public:
    TMemoAdapter(TQtWidgetSet& ws, TMemo& memo);
    void Sync(TProp prop) override;
    void SyncAll() override;

protected:
    void ApplyColors() override;
    bool HandleKey(QKeyEvent* event) override;
    void AfterMouse() override;

private:
    TMemo& Memo() const;
    QPlainTextEdit* Text() const;
    void ShowText();
    void ShowSelection();
};

// Drop-down list that mirrors the control's items and index. ShowItems ends with ShowIndex, and
// ShowIndex calls ShowItems when the item counts differ.
class TComboAdapter : public TControlAdapter {
public:
    TComboAdapter(TQtWidgetSet& ws, TComboBox& combo);
    void Sync(TProp prop) override;
    void SyncAll() override;
    QComboBox* Combo() const;

protected:
    void ApplyColors() override;
    bool HandleKey(QKeyEvent* event) override;

private:
    TComboBox& Box() const;
    void ShowItems();
    void ShowIndex();
};

// Check boxes and radio buttons: Qt's own toggling is undone and the platform's state shown.
class TCheckAdapter : public TControlAdapter {
public:
    TCheckAdapter(TQtWidgetSet& ws, TWinControl& control, bool radio);
    void Sync(TProp prop) override;
    void SyncAll() override;
    // At least as wide and high as the box and its text need in the font shown.
    QSize Preferred() const override;
    bool AutoSized() const override { return true; }

protected:
    void ApplyCaption() override;
    void ApplyColors() override;
    bool MousePressFocus() override { return true; }

private:
    bool PlatformChecked() const;
    void ShowChecked();
    QAbstractButton* Button() const;
    // Set once by the constructor; decides which control type PlatformChecked casts to.
    bool radio_;
};

// Push button that passes clicks on and has no state to restore afterwards.
class TButtonAdapter : public TControlAdapter {
public:
    TButtonAdapter(TQtWidgetSet& ws, TButton& button);

protected:
    void ApplyCaption() override;
    bool MousePressFocus() override { return true; }
};

// Tool button whose look depends on caption, glyph, hint and Down together, so changes to these
// end in ShowFace.
class TSpeedButtonAdapter : public TControlAdapter {
public:
    TSpeedButtonAdapter(TQtWidgetSet& ws, TSpeedButton& button);
    void Sync(TProp prop) override;
    void SyncAll() override;

protected:
    void ApplyCaption() override;
    void ApplyHint() override;

private:
    TSpeedButton& Button() const;
    QToolButton* Tool() const;
    void ShowFace();
};

class TImageAdapter : public TControlAdapter {
public:
    TImageAdapter(TQtWidgetSet& ws, TImage& image);
    void Sync(TProp prop) override;
    void SyncAll() override;

private:
    void ShowPicture();
};

// Drag handle that resizes the control docked before it. It sets the neighbour's width or height
// and never moves itself.
class TSplitterAdapter : public TControlAdapter {
public:
    TSplitterAdapter(TQtWidgetSet& ws, TSplitter& splitter);
    QSize Preferred() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TControl* Neighbour() const;
    // Global mouse position at the press. Each move is measured from here and from startSize_, not
    // from the previous move, so a stop at MinSize leaves no offset when the mouse comes back.
    QPoint pressed_;
    // The neighbour's width or height in pixels when the drag began.
    int startSize_ = 0;
    bool dragging_ = false;
};

// Tab widget whose tabs follow the control's pages. Clicks on the tab bar are caught before Qt
// acts on them, so the control decides which page becomes active.
class TPageControlAdapter : public TControlAdapter {
public:
    TPageControlAdapter(TQtWidgetSet& ws, TPageControl& pages);
    void Sync(TProp prop) override;
    void SyncAll() override;
    void AttachChild(TAdapter& child) override;
    // Empty because QTabWidget sizes and places its pages itself.
    void Relayout() override {}
    QSize Preferred() const override;
    // The tabs again: pages, captions, enabled and visible tabs, the active one.
    void ShowPages();
    QTabWidget* Tabs() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ApplyFont() override;

private:
    TPageControl& Pages() const;
};

// A page's container. Caption, hint and tab visibility belong to the tab, so their changes are
// handed to the page control's adapter.
class TTabSheetAdapter : public TContainerAdapter {
public:
    TTabSheetAdapter(TQtWidgetSet& ws, TTabSheet& page);
    void Sync(TProp prop) override;

private:
    void TellPageControl();
};

class TFormAdapter : public TControlAdapter {
public:
    TFormAdapter(TQtWidgetSet& ws, TForm& form);
    ~TFormAdapter() override;

    TForm& Form() const;
    QWidget* Client() const override { return client_; }
    void Sync(TProp prop) override;
    void SyncAll() override;
    void Dispose() override;
    QRect ClientArea() const override;

    // The window the form is shown in (the MDI sub-window or the frame itself).
    QWidget* Window() const;
    QMdiSubWindow* SubWindow() const { return sub_; }
    void ShowWindow();
    void HideWindow();
    void ShowMenu();
    // True while the counter is above zero; it is a count, not a flag.
    bool Showing() const { return showing_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ApplyCaption() override;
    void ApplyColors() override;

private:
    void ShowState();
    void PlaceWindow();
    TLayoutWidget* client_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    // Turns null by itself when Qt deletes the sub-window, so test it before use; the same holds
    // for menuBar_.
    QPointer<QMdiSubWindow> sub_;
    QPointer<QMenuBar> menuBar_;
    int showing_ = 0;
    bool placed_ = false;
};

// A menu item (or the root of a main menu, shown as a menu bar).
class TMenuItemAdapter : public TAdapter {
public:
    TMenuItemAdapter(TQtWidgetSet& ws, TMenuItem& item, QMenuBar* bar);
    ~TMenuItemAdapter() override;

    TMenuItem& Item() const;
    void Sync(TProp prop) override;
    void SyncAll() override;
    void Dispose() override;
    QAction* Action() const { return action_; }
    QMenuBar* Bar() const { return bar_; }

private:
    void ShowItems();
    void ShowAction();
    // These three turn null when Qt deletes the object, so Bar() and Action() can return null.
    QPointer<QMenuBar> bar_;
    QPointer<QAction> action_;
    QPointer<QMenu> menu_;
};

// A window menu of this kind hands its shortcut keys to the platform.
std::string MenuText(const TMenuItem& item);
