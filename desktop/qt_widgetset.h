#pragma once
// TQtWidgetSet: renders platform forms with Qt Widgets.
//
// A form's widgets are built when it is first shown: one adapter per control, menu item and
// grid, each mirroring the properties its component reports and turning what a person does in
// Qt into the component's User* operations (the same ones the headless tests drive). The
// platform keeps the state; Qt only shows it. A control whose exit handler refuses the focus
// keeps it: Qt's focus is put back where the platform has it after every operation.
#include <QMdiArea>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/widgetset.h"

class QEventLoop;
class QFont;
class QWidget;
class TAdapter;
class TControl;

class TQtWidgetSet : public TWidgetSet {
public:
    TQtWidgetSet();
    ~TQtWidgetSet() override;

    void PropertyChanged(TComponent& component, TProp prop) override;
    void ComponentDestroyed(TComponent& component) override;
    void FocusChanged(TForm& form, TWinControl* control) override;
    void FormShown(TForm& form) override;
    void FormHidden(TForm& form) override;
    void RunModal(TForm& form) override;
    void ProcessMessages() override;
    void ShowError(const std::string& message) override;
    void CursorChanged(TCursor cursor) override;
    int TextWidth(const std::string& text) override;
    TColor ResolveColor(TColor color) override;

    // MDI child forms open in this area; without one they are top-level windows.
    void SetMdiArea(QMdiArea* area);
    QMdiArea* MdiArea() const { return mdi_; }
    // The window that top-level forms and dialogs are placed over.
    void SetMainWindow(QWidget* window) { main_ = window; }
    QWidget* MainWindow() const;

    TAdapter* AdapterOf(const TComponent* component) const;
    // The widget showing a control (a form's frame), nullptr when it is not rendered.
    QWidget* WidgetOf(const TComponent* component) const;
    // The adapters of a component and everything below it, created where missing.
    TAdapter* Build(TComponent& component);

    // After an operation a person started in Qt: ends finished modal loops and puts Qt's focus
    // where the platform has it.
    void AfterUserInput();
    bool SettingFocus() const { return settingFocus_ > 0; }
    // Qt focus to the form's active control (when the form is rendered).
    void SyncFocus(TForm& form);

private:
    void Attach(TAdapter& child);
    void ParentChanged(TComponent& component);

    std::unordered_map<const TComponent*, std::unique_ptr<TAdapter>> adapters_;
    QPointer<QMdiArea> mdi_;
    QMetaObject::Connection mdiActivated_;
    QPointer<QWidget> main_;
    struct ModalLoop {
        TForm* form;
        QEventLoop* loop;
    };
    std::vector<ModalLoop> modal_;
    int settingFocus_ = 0;
    bool busyCursor_ = false;
};

// The Qt widget set when it is the one in use; raises EInvalidOperation otherwise.
TQtWidgetSet& QtUI();

// Platform colours and fonts as Qt shows them.
class QColor;
QColor ToQColor(TColor color);
QFont ToQFont(const class TFont& font);
