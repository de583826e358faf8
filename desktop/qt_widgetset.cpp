/*
 * Mirrors the platform's components as Qt widgets through one adapter per component, kept in
 * adapters_ under the component's address. Build creates an adapter when a form is first shown or
 * a control joins a rendered parent, and from then on PropertyChanged passes single changes to it.
 * Modal forms each run a nested event loop listed in modal_, which the hide, destroy and
 * after-input paths tell to quit. After a user action AfterUserInput must run, so that finished
 * loops end and Qt's focus matches the platform's.
 */
#include "desktop/qt_widgetset.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

#include "desktop/adapters.h"
#include "desktop/grid.h"
#include "desktop/qt_keys.h"
#include "module/host/dialogs.h"
#include "platform/ui/application.h"
#include "platform/ui/buttons.h"
#include "platform/ui/checks.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/ui/menus.h"
#include "platform/ui/pages.h"
#include "platform/ui/panels.h"
#include "platform/ui/ui_errors.h"

namespace {
// The first matching test decides, so a derived class has to be tested before its base. The
// TWinControl and TControl tests therefore stand last and give a plain container to controls
// without an adapter of their own; a component that is neither a menu item nor a control gets null
// and no widget.
std::unique_ptr<TAdapter> MakeAdapter(TQtWidgetSet& ws, TComponent& c) {
    if (auto* item = dynamic_cast<TMenuItem*>(&c)) {
        // The root of a main menu has neither owner nor name; it is shown as a menu bar.
        bool root = !item->Owner() && item->Name().empty() && !item->Parent();
        return std::make_unique<TMenuItemAdapter>(ws, *item, root ? new QMenuBar : nullptr);
    }
    if (auto* form = dynamic_cast<TForm*>(&c))
        return std::make_unique<TFormAdapter>(ws, *form);
    if (auto* grid = dynamic_cast<TDBGrid*>(&c))
        return std::make_unique<TGridAdapter>(ws, *grid);
    if (auto* pages = dynamic_cast<TPageControl*>(&c))
        return std::make_unique<TPageControlAdapter>(ws, *pages);
    if (auto* page = dynamic_cast<TTabSheet*>(&c))
        return std::make_unique<TTabSheetAdapter>(ws, *page);
    if (auto* memo = dynamic_cast<TMemo*>(&c))
        return std::make_unique<TMemoAdapter>(ws, *memo);
    if (auto* edit = dynamic_cast<TCustomEdit*>(&c))
        return std::make_unique<TEditAdapter>(ws, *edit);
    if (auto* combo = dynamic_cast<TComboBox*>(&c))
        return std::make_unique<TComboAdapter>(ws, *combo);
    if (auto* check = dynamic_cast<TCheckBox*>(&c))
        return std::make_unique<TCheckAdapter>(ws, *check, false);
    if (auto* radio = dynamic_cast<TRadioButton*>(&c))
        return std::make_unique<TCheckAdapter>(ws, *radio, true);
    if (auto* button = dynamic_cast<TButton*>(&c))
        return std::make_unique<TButtonAdapter>(ws, *button);
    if (auto* speed = dynamic_cast<TSpeedButton*>(&c))
        return std::make_unique<TSpeedButtonAdapter>(ws, *speed);
    if (auto* label = dynamic_cast<TLabel*>(&c))
        return std::make_unique<TLabelAdapter>(ws, *label);
    if (auto* group = dynamic_cast<TGroupBox*>(&c))
        return std::make_unique<TGroupAdapter>(ws, *group);
    if (auto* panel = dynamic_cast<TPanel*>(&c))
        return std::make_unique<TContainerAdapter>(ws, *panel, true);
    if (auto* image = dynamic_cast<TImage*>(&c))
        return std::make_unique<TImageAdapter>(ws, *image);
    if (auto* splitter = dynamic_cast<TSplitter*>(&c))
        return std::make_unique<TSplitterAdapter>(ws, *splitter);
    if (auto* win = dynamic_cast<TWinControl*>(&c))
        return std::make_unique<TContainerAdapter>(ws, *win, false);
    if (auto* control = dynamic_cast<TControl*>(&c))
        return std::make_unique<TContainerAdapter>(ws, *control, false);
    return nullptr;
}
} // namespace

// For code that needs the Qt side of the platform's widget set; raises EInvalidOperation when
// another kind is installed.
TQtWidgetSet& QtUI() {
    auto* qt = dynamic_cast<TQtWidgetSet*>(&Application->WidgetSet());
    if (!qt)
        throw EInvalidOperation("The widget set in use is not the Qt one");
    return *qt;
}

TQtWidgetSet::TQtWidgetSet() = default;

TQtWidgetSet::~TQtWidgetSet() {
    // Adapters are disposed while the whole map still stands, so one that looks up another during
    // its disposal can still find it.
    for (auto& [component, adapter] : adapters_)
        adapter->Dispose();
    adapters_.clear();
}

void TQtWidgetSet::SetMdiArea(QMdiArea* area) {
    // The old area's signal is dropped first, so that replacing the area never leaves two
    // handlers; a null area just detaches.
    QObject::disconnect(mdiActivated_);
    mdi_ = area;
    if (!area)
        return;
    // The person brings a child window to the front: the form is activated.
    mdiActivated_ =
        QObject::connect(area, &QMdiArea::subWindowActivated, area, [this](QMdiSubWindow* window) {
            // Qt also sends this signal with null, when no child window is active any more.
            if (!window)
                return;
            for (auto& [component, adapter] : adapters_) {
                auto* form = dynamic_cast<TFormAdapter*>(adapter.get());
                if (!form || form->SubWindow() != window || form->Showing())
                    continue;
                TForm& f = form->Form();
                // A form that is already active is left alone, so an activation that began on the
                // platform's side does not run twice.
                if (f.Visible() && !f.Active()) {
                    f.UserActivate();
                    AfterUserInput();
                }
                // The handlers run above may add or remove adapters, so the loop must not go on
                // with its iterator.
                return;
            }
        });
}

QWidget* TQtWidgetSet::MainWindow() const {
    if (main_)
        return main_;
    return mdi_ ? mdi_->window() : nullptr;
}

// Looks up without creating: null means the component has not been rendered.
TAdapter* TQtWidgetSet::AdapterOf(const TComponent* component) const {
    auto it = adapters_.find(component);
    return it == adapters_.end() ? nullptr : it->second.get();
}

QWidget* TQtWidgetSet::WidgetOf(const TComponent* component) const {
    TAdapter* adapter = AdapterOf(component);
    return adapter ? adapter->Widget() : nullptr;
}

void TQtWidgetSet::Attach(TAdapter& child) {
    auto* control = dynamic_cast<TControl*>(&child.Component());
    // A control whose parent has no adapter yet is left unattached.
    if (!control || !control->Parent())
        return;
    if (TAdapter* parent = AdapterOf(control->Parent()))
        parent->AttachChild(child);
}

// Can be called again for a component already rendered: the adapter is kept, children that lack
// one are built, and the layout is redone. Returns null for components that have no visual form.
TAdapter* TQtWidgetSet::Build(TComponent& component) {
    TAdapter* adapter = AdapterOf(&component);
    if (!adapter) {
        std::unique_ptr<TAdapter> made = MakeAdapter(*this, component);
        if (!made)
            return nullptr;
        adapter = made.get();
        // The adapter is stored before SyncAll, so that a lookup or change notice arriving during
        // the sync finds it and does not build a second one.
        adapters_[&component] = std::move(made);
        adapter->SyncAll();
        Attach(*adapter);
    }
    if (auto* win = dynamic_cast<TWinControl*>(&component)) {
        // Children made before their container was rendered.
        std::vector<TControl*> children = win->ChildControls();
        // The loop works on its own copy of the child list. Building a child descends into its own
        // children in turn.
        for (TControl* child : children)
            if (!AdapterOf(child))
                Build(*child);
        // Comes after the children, so that the layout takes them all into account.
        adapter->Relayout();
    }
    return adapter;
}

// With both sides rendered the widget moves to its new parent. A rendered control without a
// rendered parent is hidden and detached, but keeps its adapter for a later return. A new control
// under a rendered parent is built now, and with neither rendered nothing happens until the parent
// is built.
void TQtWidgetSet::ParentChanged(TComponent& component) {
    auto* control = dynamic_cast<TControl*>(&component);
    if (!control)
        return;
    TAdapter* adapter = AdapterOf(control);
    TAdapter* parent = control->Parent() ? AdapterOf(control->Parent()) : nullptr;
    if (adapter) {
        if (parent) {
            parent->AttachChild(*adapter);
        } else if (QWidget* widget = adapter->Widget()) {
            widget->hide();
            widget->setParent(nullptr);
        }
    } else if (parent) {
        Build(component);
    }
}

void TQtWidgetSet::PropertyChanged(TComponent& component, TProp prop) {
    try {
        // Parent is handled apart from the other properties because it can concern a component
        // that has no adapter yet. Other changes to such a component are skipped, since SyncAll
        // reads its state when it is built.
        if (prop == TProp::Parent) {
            ParentChanged(component);
            return;
        }
        if (TAdapter* adapter = AdapterOf(&component))
            adapter->Sync(prop);
    } catch (const std::exception&) {
        // Mirroring never stops the platform's own work.
    }
}

void TQtWidgetSet::ComponentDestroyed(TComponent& component) {
    auto it = adapters_.find(&component);
    if (it == adapters_.end())
        return;
    // The entry leaves the map before Dispose runs, so lookups made meanwhile no longer reach an
    // adapter that is going away.
    std::unique_ptr<TAdapter> adapter = std::move(it->second);
    adapters_.erase(it);
    for (ModalLoop& modal : modal_)
        if (modal.form == &component)
            modal.loop->quit();
    adapter->Dispose();
}

void TQtWidgetSet::FocusChanged(TForm&, TWinControl* control) {
    QWidget* widget = control ? WidgetOf(control) : nullptr;
    // A widget not on screen is left alone; SyncFocus can repeat the request after the form is
    // shown.
    if (!widget || !widget->isVisible())
        return;
    if (widget->hasFocus() && QApplication::activeWindow())
        return;
    // A counter and not a flag, so a focus change nested in this one leaves it above zero until
    // the outer one ends.
    ++settingFocus_;
    widget->setFocus(Qt::OtherFocusReason);
    // A dialog that just closed may have left no window active (no window manager gives the
    // activation back): the window of the platform's focus takes it.
    if (!QApplication::activeWindow() && !QApplication::activeModalWidget())
        widget->window()->activateWindow();
    --settingFocus_;
}

void TQtWidgetSet::SyncFocus(TForm& form) {
    if (TWinControl* control = form.ActiveControl())
        FocusChanged(form, control);
}

void TQtWidgetSet::FormShown(TForm& form) {
    // Build also runs for a form shown before, which picks up controls added while it was hidden.
    auto* adapter = dynamic_cast<TFormAdapter*>(Build(form));
    if (!adapter)
        return;
    adapter->ShowWindow();
}

void TQtWidgetSet::FormHidden(TForm& form) {
    // Hiding only looks the adapter up; a form never rendered has nothing to hide.
    if (auto* adapter = dynamic_cast<TFormAdapter*>(AdapterOf(&form)))
        adapter->HideWindow();
    for (ModalLoop& modal : modal_)
        if (modal.form == &form)
            modal.loop->quit();
}

// Blocks the caller while events go on being handled, until the form has a modal result or is
// hidden. Calls can nest: if an outer form finishes while an inner one still runs, the outer
// exec() returns only after the inner one has.
void TQtWidgetSet::RunModal(TForm& form) {
    QEventLoop loop;
    // Listed so that the other methods can reach this loop and make it quit.
    modal_.push_back({&form, &loop});
    auto done = [&form] { return form.ModalDone() || !form.Visible(); };
    while (!done() && AdapterOf(&form))
        loop.exec(QEventLoop::DialogExec);
    // The entry is found by its loop, which is unique to this call, whereas forms could repeat.
    for (auto it = modal_.begin(); it != modal_.end(); ++it)
        if (it->loop == &loop) {
            modal_.erase(it);
            break;
        }
}

// A handler may have set a modal result without any Qt event to say so, so the waiting loops are
// checked here. The focus follows afterwards, from the active form's ActiveControl.
void TQtWidgetSet::AfterUserInput() {
    for (ModalLoop& modal : modal_)
        if (modal.form->ModalDone() || !modal.form->Visible())
            modal.loop->quit();
    if (TForm* active = Screen->ActiveForm())
        SyncFocus(*active);
}

void TQtWidgetSet::ProcessMessages() {
    // Handles pending events for at most about 50 milliseconds, so that a long task calling this
    // gets control back.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TQtWidgetSet::ShowError(const std::string& message) {
    Dialogs().Message(StandardMessage(TMsgDlgType::mtError, message, mbOK));
}

void TQtWidgetSet::CursorChanged(TCursor cursor) {
    // Only the hourglass is mirrored. Hourglass, hourglass, default makes one push and one pop,
    // which keeps Qt's cursor stack balanced.
    bool busy = cursor == TCursor::crHourGlass;
    if (busy == busyCursor_)
        return;
    busyCursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int TQtWidgetSet::TextWidth(const std::string& text) {
    // Measures with the platform's default font as ToQFont maps it, not with the font of a
    // particular control.
    return QFontMetrics(ToQFont(TFont())).horizontalAdvance(Q(text));
}

// Fixed colours pass unchanged. System colours come from the application's palette, so the
// platform's own drawing follows the desktop theme; indexes not listed are left to the base class.
TColor TQtWidgetSet::ResolveColor(TColor color) {
    if (!IsSystemColor(color))
        return color;
    const QPalette palette = QApplication::palette();
    QColor c;
    switch (SystemColorIndex(color)) {
    case 4:  // clMenu
    case 15: // clBtnFace
        c = palette.color(QPalette::Window);
        break;
    case 5: // clWindow
        c = palette.color(QPalette::Base);
        break;
    case 7: // clMenuText
    case 8: // clWindowText
        c = palette.color(QPalette::Text);
        break;
    case 13: // clHighlight
        c = palette.color(QPalette::Highlight);
        break;
    case 14: // clHighlightText
        c = palette.color(QPalette::HighlightedText);
        break;
    case 16: // clBtnShadow
        c = palette.color(QPalette::Mid);
        break;
    case 17: // clGrayText
        c = palette.color(QPalette::Disabled, QPalette::Text);
        break;
    case 18: // clBtnText
        c = palette.color(QPalette::ButtonText);
        break;
    case 23: // clInfoText
        c = palette.color(QPalette::ToolTipText);
        break;
    case 24: // clInfoBk
        c = palette.color(QPalette::ToolTipBase);
        break;
    default:
        return TWidgetSet::ResolveColor(color);
    }
    return RGBColor(c.red(), c.green(), c.blue());
}

QColor ToQColor(TColor color) {
    TColor rgb = Application->WidgetSet().ResolveColor(color);
    // The base class may hand a system colour back unresolved; the default table then supplies the
    // RGB value, since the channels can be read only from a real colour.
    if (IsSystemColor(rgb))
        rgb = DefaultSystemColorRGB(SystemColorIndex(rgb));
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

QFont ToQFont(const TFont& font) {
    QFont qfont = QApplication::font();
    // The platform's default face is one this desktop does not have; the application's
    // font stands in for it and for any other family that is missing.
    const QString family = Q(font.Name());
    if (!family.isEmpty() && family != QLatin1String("MS Sans Serif") &&
        QFontDatabase::hasFamily(family))
        qfont.setFamily(family);
    // Qt accepts only point sizes above zero, so an unset or negative size becomes 8.
    qfont.setPointSize(font.Size() > 0 ? font.Size() : 8);
    qfont.setBold(font.Bold());
    return qfont;
}
