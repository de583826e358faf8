// Forms (MDI children or top-level windows) and their menus.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

#include "desktop/adapters.h"
#include "desktop/qt_keys.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"

// --- forms -------------------------------------------------------------------------------

TFormAdapter::TFormAdapter(TQtWidgetSet& ws, TForm& form) : TControlAdapter(ws, form, new QWidget) {
    // The layout holds the menu bar above client_, so ShowMenu can swap the bar while ClientArea
    // reports only the space below it.
    layout_ = new QVBoxLayout(widget_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    client_ = new TLayoutWidget;
    client_->setObjectName(Q(form.Name() + ".client"));
    client_->setAutoFillBackground(true);
    client_->OnLayout = [this] { Relayout(); };
    layout_->addWidget(client_);
    widget_->installEventFilter(this);
}

TFormAdapter::~TFormAdapter() = default;

TForm& TFormAdapter::Form() const {
    return static_cast<TForm&>(Control());
}

// The window that is shown, moved and titled: the MDI sub window once ShowWindow has made one,
// otherwise widget_. After an MDI form's Dispose both are null.
QWidget* TFormAdapter::Window() const {
    if (sub_)
        return sub_;
    return widget_;
}

QRect TFormAdapter::ClientArea() const {
    return client_ ? client_->rect() : QRect();
}

void TFormAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    ShowMenu();
}

void TFormAdapter::Sync(TProp prop) {
    if (!widget_)
        return;
    switch (prop) {
    case TProp::Visible: // FormShown and FormHidden do that
        return;
    case TProp::Items:
        ShowMenu();
        return;
    case TProp::WindowState:
        // Showing a window maximized or minimized also makes it visible, so a hidden form skips
        // this; ShowWindow applies the state later.
        if (Window()->isVisible())
            ShowState();
        return;
    case TProp::Bounds:
        return; // the size is taken when the window is first placed
    default:
        TControlAdapter::Sync(prop);
    }
}

void TFormAdapter::ApplyCaption() {
    if (QWidget* window = Window())
        window->setWindowTitle(Q(Form().Caption()));
}

void TFormAdapter::ApplyColors() {
    QPalette palette = client_->palette();
    palette.setColor(QPalette::Window, ToQColor(Control().Color()));
    client_->setPalette(palette);
}

// The root item's adapter carries the QMenuBar. Without a menu the bar is null, and the old one is
// hidden and taken out of the layout.
void TFormAdapter::ShowMenu() {
    TMainMenu* menu = Form().Menu();
    QMenuBar* bar = nullptr;
    if (menu)
        if (auto* root = dynamic_cast<TMenuItemAdapter*>(ws_.Build(menu->Items())))
            bar = root->Bar();
    if (bar == menuBar_)
        return;
    if (menuBar_)
        menuBar_->hide();
    menuBar_ = bar;
    layout_->setMenuBar(bar);
    if (bar) {
        bar->setObjectName(Q(menu->Name()));
        bar->setNativeMenuBar(false);
        bar->show();
    }
}

// Runs its body once, before the first show, so hiding and showing the form again keeps the place
// the user gave it.
void TFormAdapter::PlaceWindow() {
    if (placed_)
        return;
    placed_ = true;
    TForm& form = Form();
    int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
    if (sub_) {
        // The form's size counts only if both sides are positive. Otherwise a preferred height of
        // 150 with a 22-pixel menu gives 202, which is raised to 240.
        QSize size =
            form.Width() > 0 && form.Height() > 0
                ? QSize(form.Width(), form.Height())
                : QSize(640, std::max(240, LayoutPreferredHeight(*this, 640) + menuHeight + 30));
        sub_->resize(size);
        QRect area = ws_.MdiArea()->viewport()->rect();
        QPoint at(form.Left(), form.Top());
        // A child that would cross the right or bottom edge goes to the corner: Left 500 and width
        // 400 in an 800-wide area reach 900.
        if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
            at = QPoint(0, 0);
        sub_->move(at);
        return;
    }
    // A top-level window: the platform's size is the outer one (caption and borders included).
    QSize size = form.Width() > 0 && form.Height() > 0
                     ? QSize(form.Width() - 8, form.Height() - 31)
                     : QSize(480, std::max(120, LayoutPreferredHeight(*this, 480) + menuHeight));
    // Qt's resize takes the size without the frame, so a form of 300 by 200 becomes 292 by 169
    // here.
    widget_->resize(size);
    QRect over = ws_.MainWindow() ? ws_.MainWindow()->frameGeometry()
                                  : QGuiApplication::primaryScreen()->availableGeometry();
    widget_->move(over.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TFormAdapter::ShowState() {
    QWidget* window = Window();
    switch (Form().WindowState()) {
    case TWindowState::wsMaximized:
        window->showMaximized();
        break;
    case TWindowState::wsMinimized:
        window->showMinimized();
        break;
    case TWindowState::wsNormal:
        if (window->isMaximized() || window->isMinimized() || !window->isVisible())
            window->showNormal();
        break;
    }
}

void TFormAdapter::ShowWindow() {
    // While showing_ is above zero, eventFilter does not report close and activation events as
    // acts of the user. It is a counter, so a nested HideWindow does not end the protection early.
    ++showing_;
    TForm& form = Form();
    // A modal form gets a top-level window even if its style is MDI child.
    const bool mdi = form.FormStyle() == TFormStyle::fsMDIChild && ws_.MdiArea() && !form.Modal();
    if (mdi) {
        if (!sub_) {
            widget_->setWindowIcon(QApplication::windowIcon());
            sub_ = ws_.MdiArea()->addSubWindow(widget_);
            sub_->setObjectName(Q(form.Name() + ".window"));
            // The sub window must survive a close so that it can be shown again; Dispose frees it.
            sub_->setAttribute(Qt::WA_DeleteOnClose, false);
            sub_->setWindowIcon(QApplication::windowIcon());
            sub_->installEventFilter(this);
        }
        PlaceWindow();
        ApplyCaption();
        sub_->show();
        ShowState();
        ws_.MdiArea()->setActiveSubWindow(sub_);
    } else {
        if (!widget_->isWindow()) {
            Qt::WindowFlags flags = Qt::Window;
            if (form.Modal())
                flags = Qt::Dialog;
            widget_->setParent(ws_.MainWindow(), flags);
        }
        widget_->setWindowModality(form.Modal() ? Qt::ApplicationModal : Qt::NonModal);
        PlaceWindow();
        ApplyCaption();
        widget_->show();
        ShowState();
        widget_->raise();
        widget_->activateWindow();
    }
    Relayout();
    --showing_;
}

void TFormAdapter::HideWindow() {
    ++showing_;
    if (QWidget* window = Window())
        window->hide();
    --showing_;
}

void TFormAdapter::Dispose() {
    // The sub window owns widget_, so one deletion covers both. It is deferred with deleteLater
    // because closing a form can free it while one of the window's own events is still being
    // handled.
    if (sub_) {
        sub_->removeEventFilter(this);
        sub_->hide();
        sub_->deleteLater(); // its widget goes with it
        sub_ = nullptr;
        widget_ = nullptr;
        return;
    }
    TControlAdapter::Dispose();
}

bool TFormAdapter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != sub_ && watched != widget_)
        return false;
    switch (event->type()) {
    case QEvent::Close: {
        // The platform decides: OnCloseQuery, OnClose, hiding or freeing the form.
        event->ignore();
        if (showing_ == 0) {
            TForm& form = Form();
            User([&form] { form.UserClose(); });
        }
        return true;
    }
    case QEvent::WindowActivate:
        // Inside a sub window widget_ is a plain child and can get this event too, so isWindow
        // limits the report to top-level forms.
        if (watched == widget_ && widget_->isWindow() && showing_ == 0) {
            TForm& form = Form();
            if (form.Visible() && !form.Active())
                User([&form] { form.UserActivate(); });
        }
        return false;
    default:
        return false;
    }
}

// --- menus -------------------------------------------------------------------------------

std::string MenuText(const TMenuItem& item) {
    // Qt menus show the text after a tab as the key column. This only displays the key; no
    // shortcut is set on the QAction.
    std::string text = item.Caption();
    if (item.ShortCutKey() != 0)
        text.append(1, '\t').append(KeyToText(item.ShortCutKey(), item.ShortCutShift()));
    return text;
}

TMenuItemAdapter::TMenuItemAdapter(TQtWidgetSet& ws, TMenuItem& item, QMenuBar* bar)
    : TAdapter(ws, item), bar_(bar) {
    // The root item stands for the bar itself and has no action, which is why ShowAction checks
    // for one.
    if (bar)
        return;
    action_ = new QAction(this);
    QObject::connect(action_, &QAction::triggered, this, [this] {
        // UserClick runs program code that may free this item and its adapter. The widget set is
        // therefore kept in a local reference, and self tells whether the adapter still exists.
        QPointer<TMenuItemAdapter> self(this);
        TMenuItem& it = Item();
        TQtWidgetSet& widgets = ws_;
        it.UserClick();
        widgets.AfterUserInput();
        if (self)
            self->ShowAction(); // Qt toggled a checkable action by itself
    });
}

TMenuItemAdapter::~TMenuItemAdapter() {
    // menu_ was created without a parent, so it must be deleted here; action_ is a child of this
    // object and goes with it.
    delete menu_.data();
}

TMenuItem& TMenuItemAdapter::Item() const {
    return static_cast<TMenuItem&>(*component_);
}

void TMenuItemAdapter::SyncAll() {
    ShowAction();
    ShowItems();
}

void TMenuItemAdapter::Sync(TProp prop) {
    switch (prop) {
    case TProp::Items:
        ShowItems();
        break;
    case TProp::Caption:
    case TProp::Enabled:
    case TProp::Visible:
    case TProp::Checked:
    case TProp::ShortCut:
        ShowAction();
        break;
    default:
        break;
    }
}

void TMenuItemAdapter::ShowAction() {
    if (!action_)
        return;
    TMenuItem& item = Item();
    action_->setObjectName(Q(item.Name()));
    action_->setSeparator(item.IsLine());
    if (!item.IsLine())
        action_->setText(Q(MenuText(item)));
    action_->setEnabled(item.Enabled());
    action_->setVisible(item.Visible());
    // Only a checked item is checkable, so the item's own Checked decides the mark, whatever Qt
    // toggled on the click.
    action_->setCheckable(item.Checked());
    action_->setChecked(item.Checked());
}

// Refills the bar or submenu from scratch in item order. The actions are owned by the children's
// adapters, so clear removes them without deleting them.
void TMenuItemAdapter::ShowItems() {
    TMenuItem& item = Item();
    std::vector<QAction*> actions;
    for (int i = 0; i < item.Count(); ++i)
        if (auto* child = dynamic_cast<TMenuItemAdapter*>(ws_.Build(*item.Items(i))))
            if (child->Action())
                actions.push_back(child->Action());
    if (bar_) {
        bar_->clear();
        for (QAction* action : actions)
            bar_->addAction(action);
        return;
    }
    // With a submenu still attached the item would open an empty menu, so it is detached and
    // deleted; menu_ then reads null and can be made anew.
    if (actions.empty()) {
        if (menu_) {
            action_->setMenu(static_cast<QMenu*>(nullptr));
            delete menu_.data();
        }
        return;
    }
    if (!menu_) {
        menu_ = new QMenu;
        menu_->setObjectName(Q(item.Name() + ".menu"));
        action_->setMenu(menu_.data());
    }
    menu_->clear();
    for (QAction* action : actions)
        menu_->addAction(action);
}

void TMenuItemAdapter::Dispose() {
    // Both pointers turn null on deletion, so the delete in the destructor is harmless afterwards.
    delete action_.data(); // leaves the menus it is in
    delete menu_.data();
}
