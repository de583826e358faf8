#pragma once
// The adapters of the Qt widget set: one small class per control kind. Each mirrors the
// properties of its component into its widget and turns Qt input into User* operations.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

#include "desktop/qt_widgetset.h"
#include "platform/ui/control.h"

class QKeyEvent;

// A widget whose children are placed by the platform's bounds and alignment.
class TLayoutWidget : public QWidget {
public:
    explicit TLayoutWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    std::function<void()> OnLayout;
    // A caption drawn centred (panels show theirs).
    QString caption;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class TAdapter : public QObject {
public:
    TAdapter(TQtWidgetSet& ws, TComponent& component) : ws_(ws), component_(&component) {}
    ~TAdapter() override = default;

    TComponent& Component() const { return *component_; }
    // The widget shown for the component (nullptr for menus).
    virtual QWidget* Widget() const { return nullptr; }
    // Where child controls' widgets go.
    virtual QWidget* Client() const { return Widget(); }

    // Mirror every property once, after creation.
    virtual void SyncAll() {}
    // Mirror one property.
    virtual void Sync(TProp prop) = 0;
    // A child control's widget joins this container.
    virtual void AttachChild(TAdapter& child);
    // The children's geometry again.
    virtual void Relayout() {}
    // The component is going: hide the widget and free it once Qt is done with it.
    virtual void Dispose() {}

protected:
    TQtWidgetSet& ws_;
    TComponent* component_;
};

class TControlAdapter : public TAdapter {
public:
    TControlAdapter(TQtWidgetSet& ws, TControl& control, QWidget* widget);
    ~TControlAdapter() override;

    TControl& Control() const { return static_cast<TControl&>(*component_); }
    QWidget* Widget() const override { return widget_; }
    void SyncAll() override;
    void Sync(TProp prop) override;
    void Relayout() override;
    void Dispose() override;

    // Size used where the platform set none (zero width or height).
    virtual QSize Preferred() const;
    // Height the control wants at this width when it is aligned to the top or bottom.
    virtual int PreferredHeight(int width) const;
    // The text decides the size (labels), not the platform's width and height.
    virtual bool AutoSized() const { return false; }
    // The rectangle children are placed in (a group box leaves its title out).
    virtual QRect ClientArea() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keys, input method and mouse focus of this widget go to the platform.
    void TakeInput(QWidget* widget);
    virtual void ApplyColors();
    virtual void ApplyFont();
    virtual void ApplyCaption() {}
    virtual void ApplyHint();
    // A key the control's widget received; true when it was used.
    virtual bool HandleKey(QKeyEvent* event);
    // Before Qt handles a mouse press: move the platform focus here; false keeps Qt away.
    virtual bool MousePressFocus();
    // After a mouse press or release was handled by Qt (caret placement).
    virtual void AfterMouse() {}
    void RelayoutParent();
    // Runs `action` (a User* call) and lets the widget set settle afterwards.
    void User(const std::function<void()>& action);

    QPointer<QWidget> widget_;
    int syncing_ = 0;
};

// The height the container's children take at this width (its own frame not included).
int LayoutPreferredHeight(const TControlAdapter& container, int width);
