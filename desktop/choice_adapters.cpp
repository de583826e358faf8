// Combo boxes and page controls: the person's choice goes to the platform (UserSelect,
// UserSelectPage), which may refuse it; Qt then shows what the platform has.
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include "desktop/adapters.h"
#include "desktop/qt_keys.h"
#include "platform/ui/combobox.h"
#include "platform/ui/pages.h"

// --- combo boxes -------------------------------------------------------------------------

TComboAdapter::TComboAdapter(TQtWidgetSet& ws, TComboBox& combo)
    : TControlAdapter(ws, combo, new QComboBox) {
    // The person can only pick from the list, so a text that is no item has to be shown as a
    // placeholder, see ShowIndex.
    Combo()->setEditable(false);
    // Qt sends activated for a choice by the person, even of the item already shown, and not for
    // setCurrentIndex.
    QObject::connect(Combo(), &QComboBox::activated, this, [this](int index) {
        QPointer<TComboAdapter> self(this);
        TComboBox& box = Box();
        if (index >= 0 && index < box.Items().Count())
            User([&box, index] { box.UserSelect(index); });
        // Qt has already switched to the picked item. ShowIndex goes back to the control's index
        // if the choice was refused, unless the call has destroyed this adapter.
        if (self)
            self->ShowIndex();
    });
}

QComboBox* TComboAdapter::Combo() const {
    return static_cast<QComboBox*>(widget_.data());
}

TComboBox& TComboAdapter::Box() const {
    return static_cast<TComboBox&>(Control());
}

void TComboAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    // Covers the index as well, since ShowItems ends with ShowIndex.
    ShowItems();
}

void TComboAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    if (!widget_)
        return;
    if (prop == TProp::Items)
        ShowItems();
    else if (prop == TProp::ItemIndex || prop == TProp::Text)
        ShowIndex();
}

void TComboAdapter::ShowItems() {
    // Clearing and filling change Qt's current index along the way, and those signals must not
    // look like choices.
    QSignalBlocker block(Combo());
    Combo()->clear();
    const TStringList& items = Box().Items();
    for (int i = 0; i < items.Count(); ++i)
        Combo()->addItem(Q(items.Strings(i)));
    // Qt makes the first item added to an empty combo current, so the control's index has to be
    // set again, also when it is -1.
    ShowIndex();
}

void TComboAdapter::ShowIndex() {
    QSignalBlocker block(Combo());
    // The index is meaningless while the lists differ in length, say 3 items in Qt and 4 in the
    // control. ShowItems refills the list and calls back here; the counts then agree, so the
    // recursion ends.
    if (Combo()->count() != Box().Items().Count()) {
        ShowItems();
        return;
    }
    Combo()->setCurrentIndex(Box().ItemIndex());
    // A drop-down combo may hold a text that is no item.
    Combo()->setPlaceholderText(Box().ItemIndex() < 0 ? Q(Box().Text()) : QString());
}

void TComboAdapter::ApplyColors() {
    TControlAdapter::ApplyColors();
    QPalette palette = widget_->palette();
    QColor back = ToQColor(Control().Color());
    QColor text = ToQColor(Control().Font().Color());
    // Base and Text as well as Button and ButtonText are set, because a combo that can't be edited
    // may be drawn by the style as a button. The Disabled group keeps its own colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, back);
        palette.setColor(group, QPalette::Button, back);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    widget_->setPalette(palette);
}

bool TComboAdapter::HandleKey(QKeyEvent* event) {
    bool opens = event->key() == Qt::Key_F4 ||
                 ((event->modifiers() & Qt::AltModifier) && event->key() == Qt::Key_Down);
    if (opens) {
        QPointer<TComboAdapter> self(this);
        // The list opens only if the focus step succeeds and has not destroyed this adapter. The
        // key counts as handled either way.
        if (MousePressFocus() && self)
            Combo()->showPopup();
        return true;
    }
    return TControlAdapter::HandleKey(event);
}

// --- page controls -----------------------------------------------------------------------

TPageControlAdapter::TPageControlAdapter(TQtWidgetSet& ws, TPageControl& pages)
    : TControlAdapter(ws, pages, new QTabWidget) {
    // Keeps Qt from giving the tab bar the keyboard focus by itself.
    Tabs()->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The filter sees the bar's events first, which lets eventFilter stop Qt from switching tabs.
    Tabs()->tabBar()->installEventFilter(this);
    Tabs()->setUsesScrollButtons(true);
}

QTabWidget* TPageControlAdapter::Tabs() const {
    return static_cast<QTabWidget*>(widget_.data());
}

TPageControl& TPageControlAdapter::Pages() const {
    return static_cast<TPageControl&>(Control());
}

void TPageControlAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    ShowPages();
}

void TPageControlAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    if (prop == TProp::ActivePage)
        ShowPages();
}

void TPageControlAdapter::AttachChild(TAdapter& child) {
    if (QWidget* page = child.Widget())
        if (page->parentWidget() != Tabs())
            page->setParent(Tabs()); // until ShowPages puts it in its tab
    ShowPages();
}

// Brings the tabs in line with the control and can be called again at any time. Tabs are rebuilt
// only if the page widgets or their order have changed; texts, states and the active tab are set
// on each call.
void TPageControlAdapter::ShowPages() {
    if (!widget_)
        return;
    QTabWidget* tabs = Tabs();
    TPageControl& pages = Pages();
    std::vector<QWidget*> wanted;
    for (int i = 0; i < pages.PageCount(); ++i)
        if (QWidget* w = ws_.WidgetOf(pages.Pages(i)))
            wanted.push_back(w);
    // Removing, adding and selecting tabs below would otherwise send currentChanged.
    QSignalBlocker block(tabs);
    bool same = static_cast<int>(wanted.size()) == tabs->count();
    for (int i = 0; same && i < tabs->count(); ++i)
        same = tabs->widget(i) == wanted[i];
    if (!same) {
        // removeTab doesn't delete the page widget, so the same widgets can be added again.
        while (tabs->count() > 0)
            tabs->removeTab(0);
        for (QWidget* w : wanted)
            tabs->addTab(w, QString());
    }
    int current = -1;
    // Pages without a widget have no tab, so the two counters can drift apart: with pages A, B, C
    // and no widget for B, page C has i = 2 but tab = 1.
    for (int i = 0, tab = 0; i < pages.PageCount(); ++i) {
        TTabSheet* page = pages.Pages(i);
        if (!ws_.WidgetOf(page))
            continue;
        tabs->setTabText(tab, Q(page->Caption()));
        tabs->setTabEnabled(tab, page->Enabled());
        tabs->setTabVisible(tab, page->TabVisible());
        tabs->setTabToolTip(tab, Q(page->Hint()));
        if (page == pages.ActivePage())
            current = tab;
        ++tab;
    }
    // Stays -1 when there is no active page or it has no tab; Qt's current tab is then left as it
    // is.
    if (current >= 0 && tabs->currentIndex() != current)
        tabs->setCurrentIndex(current);
}

QSize TPageControlAdapter::Preferred() const {
    const TControl& c = Control();
    return QSize(c.Width() > 0 ? c.Width() : 320, c.Height() > 0 ? c.Height() : 200);
}

void TPageControlAdapter::ApplyFont() {
    TControlAdapter::ApplyFont();
    Tabs()->tabBar()->setFont(ToQFont(Control().Font()));
}

bool TPageControlAdapter::eventFilter(QObject* watched, QEvent* event) {
    if (widget_ && watched == Tabs()->tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so it is treated as a press too.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            int tab = Tabs()->tabBar()->tabAt(mouse->position().toPoint());
            // Clicks beside the tabs or with another button are swallowed without effect.
            if (tab < 0 || mouse->button() != Qt::LeftButton)
                return true;
            QWidget* pageWidget = Tabs()->widget(tab);
            TPageControl& pages = Pages();
            // The page is found by its widget, as a tab's index can differ from the page's.
            for (int i = 0; i < pages.PageCount(); ++i) {
                TTabSheet* page = pages.Pages(i);
                if (ws_.WidgetOf(page) != pageWidget)
                    continue;
                QPointer<TPageControlAdapter> self(this);
                User([&pages, page] { pages.UserSelectPage(page); });
                if (self)
                    self->ShowPages();
                // The loop must stop here, since selecting a page can change the page list or
                // destroy this adapter.
                break;
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
        // Returning true keeps the wheel from switching tabs behind the control's back.
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
    return TControlAdapter::eventFilter(watched, event);
}

TTabSheetAdapter::TTabSheetAdapter(TQtWidgetSet& ws, TTabSheet& page)
    : TContainerAdapter(ws, page, false) {}

void TTabSheetAdapter::Sync(TProp prop) {
    switch (prop) {
    case TProp::Visible: // the tab widget shows the active page
        return;
    case TProp::Caption:
    case TProp::TabVisible:
    case TProp::Hint:
        TellPageControl();
        return;
    case TProp::Enabled:
        // Both are needed: the base class for the page itself, the page control for the tab.
        TContainerAdapter::Sync(prop);
        TellPageControl();
        return;
    default:
        TContainerAdapter::Sync(prop);
    }
}

void TTabSheetAdapter::TellPageControl() {
    auto& page = static_cast<TTabSheet&>(Control());
    // Does nothing for a page without a page control, or when no TPageControlAdapter is found for
    // it, since dynamic_cast then gives null.
    if (page.PageControl())
        if (auto* adapter = dynamic_cast<TPageControlAdapter*>(ws_.AdapterOf(page.PageControl())))
            adapter->ShowPages();
}
