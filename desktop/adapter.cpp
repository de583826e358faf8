/*
 * Joins the platform's controls to Qt widgets in both directions. Property changes enter through
 * Sync, which updates the widget or asks the parent's adapter to lay its children out again;
 * PlaceChildren does that layout and also serves for measuring. Qt input enters through
 * eventFilter, is turned into a User* call on the control and runs inside User, which lets the
 * widget set settle afterwards. Such a call may destroy the adapter or its widget, so code that
 * runs after it, or later from a timer, holds guarded pointers. The platform, not Qt, decides
 * where the focus is.
 */
#include "desktop/adapter.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "desktop/qt_keys.h"
#include "platform/ui/align.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

// --- TLayoutWidget -----------------------------------------------------------------------

void TLayoutWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Qt sends this event once the new size is in force, so the callback can lay children out from
    // the current rectangle. It is optional and may be empty.
    if (OnLayout)
        OnLayout();
}

void TLayoutWidget::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (caption.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // TextShowMnemonic underlines the letter after an ampersand: "&Total" is drawn as Total with
    // the T underlined, and a visible ampersand has to be written twice.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, caption);
}

// --- TAdapter ----------------------------------------------------------------------------

void TAdapter::AttachChild(TAdapter& child) {
    QWidget* widget = child.Widget();
    QWidget* client = Client();
    if (!widget || !client)
        return;
    // Qt hides a widget whenever its parent is set, so this is skipped if the parent is already
    // right, and the control's own visibility is put back just below.
    if (widget->parentWidget() != client)
        widget->setParent(client);
    auto* control = dynamic_cast<TControl*>(&child.Component());
    if (control)
        widget->setVisible(control->Visible());
    Relayout();
}

// --- TControlAdapter ---------------------------------------------------------------------

namespace {
// Children placed by the flow: those the platform left at the origin.
bool Unplaced(const TControl& control, int atOrigin) {
    if (control.Left() != 0 || control.Top() != 0)
        return false;
    // A lone control at the origin with a real size is taken to belong there. From two on they
    // would cover each other, so all of them flow. One 80x21 control at (0,0) stays; add a second
    // and both flow. A control without width or height flows even when alone.
    return atOrigin >= 2 || control.Width() <= 0 || control.Height() <= 0;
}

// Places the container's children (the platform's alignment order: top, bottom, left, right,
// client, then the rest by their bounds) and answers the bottom of what was placed, relative to the
// area's top. With `apply` false it only measures.
int PlaceChildren(const TControlAdapter& container, QRect area, bool apply) {
    auto* win = dynamic_cast<TWinControl*>(&container.Control());
    if (!win)
        return 0;
    struct Child {
        TControl* control;
        TControlAdapter* adapter;
    };
    std::vector<Child> children;
    for (TControl* control : win->ChildControls()) {
        // Hidden controls take no room, and those without a live widget cannot be placed or
        // measured.
        if (!control->Visible())
            continue;
        auto* adapter = dynamic_cast<TControlAdapter*>(QtUI().AdapterOf(control));
        if (!adapter || !adapter->Widget())
            continue;
        children.push_back({control, adapter});
    }
    // Kept apart because area is later replaced by what the aligned children leave, while the
    // answer stays relative to the original top.
    const int areaTop = area.top();
    int bottom = 0;
    auto place = [&](const Child& child, QRect rect) {
        if (apply && child.adapter->Widget()->geometry() != rect)
            child.adapter->Widget()->setGeometry(rect);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a child at y 10
        // with height 20 gives 29 + 1 = 30 when the area starts at 0.
        bottom = std::max(bottom, rect.bottom() + 1 - areaTop);
    };
    // A height the platform set wins; otherwise the adapter is asked with the width at hand, since
    // its answer may depend on it.
    auto height = [&](const Child& child, int width) {
        return child.control->Height() > 0 ? child.control->Height()
                                           : child.adapter->PreferredHeight(width);
    };
    auto width = [&](const Child& child) {
        return child.control->Width() > 0 ? child.control->Width()
                                          : child.adapter->Preferred().width();
    };
    // The aligned children by the platform's rules, at the widgets' preferred sizes where the
    // platform gives none.
    std::vector<TControl*> controls;
    for (const Child& child : children)
        controls.push_back(child.control);
    // The null pair stands for a control that is not in the list. The callers use the result
    // directly, relying on AlignChildren to hand back only controls it was given.
    auto adapterOf = [&](const TControl& control) {
        for (const Child& child : children)
            if (child.control == &control)
                return child;
        return Child{nullptr, nullptr};
    };
    TAlignSizes sizes;
    sizes.height = [&](const TControl& c, int w) { return height(adapterOf(c), w); };
    sizes.width = [&](const TControl& c) { return width(adapterOf(c)); };
    // The right and bottom edges are computed from the width and height because QRect::right() and
    // QRect::bottom() fall one pixel short of them.
    const TAlignResult aligned = AlignChildren(
        controls,
        Rect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height()),
        sizes);
    for (const TAlignedPlace& p : aligned.places)
        place(adapterOf(*p.control),
              QRect(p.rect.Left, p.rect.Top, p.rect.Width(), p.rect.Height()));
    // From here on only the space left by the aligned children is shared out, among the children
    // without alignment.
    area = QRect(aligned.rest.Left, aligned.rest.Top, aligned.rest.Width(), aligned.rest.Height());

    std::vector<Child> loose;
    for (const Child& child : children)
        if (child.control->Align() == TAlign::alNone)
            loose.push_back(child);
    // Counted over all loose children before any is placed, as Unplaced needs the total to judge
    // even the first.
    int atOrigin = 0;
    for (const Child& child : loose)
        if (child.control->Left() == 0 && child.control->Top() == 0)
            ++atOrigin;
    // The flow: left to right in creation order, wrapping at the area's width.
    const int gap = 4;
    int x = area.left() + gap, y = area.top() + gap, rowHeight = 0;
    TControl* previous = nullptr;
    for (const Child& child : loose) {
        TControl& c = *child.control;
        if (!Unplaced(c, atOrigin)) {
            // Bounds are the platform's, relative to the container's origin.
            QSize preferred = child.adapter->Preferred();
            // An auto-sized control ignores the platform's width and height here and takes its
            // preferred size.
            bool own = !child.adapter->AutoSized();
            int w = own && c.Width() > 0 ? c.Width() : preferred.width();
            int h = own && c.Height() > 0 ? c.Height() : preferred.height();
            // Never over the container's frame (a group's title and border).
            place(child,
                  QRect(std::max(c.Left(), area.left()), std::max(c.Top(), area.top()), w, h));
            continue;
        }
        QSize size = child.adapter->Preferred();
        // Tool buttons sit side by side, as on a toolbar.
        bool tight = previous && c.Height() > 0 && c.Height() <= 24 && previous->Height() <= 24 &&
                     !dynamic_cast<TWinControl*>(&c) && !dynamic_cast<TWinControl*>(previous);
        // x already includes the gap of 4 after the previous control, so taking back 3 leaves a
        // single pixel between the two.
        if (tight)
            x -= gap - 1;
        // The second test keeps a control wider than the area on its row, since wrapping would
        // only leave an empty one. In an area 200 wide at the origin, two 100x21 controls start at
        // x 4 and 108; as 208 passes 199, the second moves to x 4, y 4 + 21 + 4 = 29.
        if (x + size.width() > area.right() && x > area.left() + gap) {
            x = area.left() + gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        place(child, QRect(x, y, size.width(), size.height()));
        x += size.width() + gap;
        rowHeight = std::max(rowHeight, size.height());
        previous = &c;
    }
    // Adds a margin below the last flow row: a single row 21 high in an area starting at 0 answers
    // 4 + 21 + 4 = 29, not 25.
    if (rowHeight > 0)
        bottom = std::max(bottom, y + rowHeight + gap - areaTop);
    return bottom;
}
} // namespace

int LayoutPreferredHeight(const TControlAdapter& container, int width) {
    // Only measures, so no widget moves. A width of zero or less is raised to 1 to keep the
    // rectangle valid.
    return PlaceChildren(container, QRect(0, 0, std::max(width, 1), 10000), false);
}

TControlAdapter::TControlAdapter(TQtWidgetSet& ws, TControl& control, QWidget* widget)
    : TAdapter(ws, control), widget_(widget) {
    widget->setObjectName(Q(control.Name()));
    // Windowed controls take input themselves, except containers, which get no event filter here.
    // Controls that are not windowed must never hold the Qt focus.
    if (auto* win = dynamic_cast<TWinControl*>(&control)) {
        if (!dynamic_cast<TContainerControl*>(win))
            TakeInput(widget);
    } else {
        widget->setFocusPolicy(Qt::NoFocus);
    }
}

TControlAdapter::~TControlAdapter() = default;

void TControlAdapter::TakeInput(QWidget* widget) {
    // TabFocus leaves out focus by click, so Qt does not move the focus on a mouse press before
    // MousePressFocus has asked the platform.
    widget->setFocusPolicy(Qt::TabFocus);
    widget->installEventFilter(this);
}

void TControlAdapter::SyncAll() {
    // A counter instead of a flag, so that a nested sync does not end the outer one. Bounds and
    // alignment are not in the list, as geometry comes from the parent's layout when the child is
    // attached.
    ++syncing_;
    for (TProp prop :
         {TProp::Enabled, TProp::Visible, TProp::Color, TProp::Font, TProp::Hint, TProp::Caption})
        Sync(prop);
    --syncing_;
}

void TControlAdapter::Sync(TProp prop) {
    // The widget is null after Dispose, or once Qt has deleted it, and property changes may still
    // arrive then.
    if (!widget_)
        return;
    TControl& c = Control();
    switch (prop) {
    case TProp::Enabled:
        widget_->setEnabled(c.Enabled());
        break;
    case TProp::Visible:
        // A widget without its container yet would show as a window of its own; attaching
        // it gives it its visibility.
        if (!dynamic_cast<TForm*>(&c) && widget_->parentWidget()) {
            widget_->setVisible(c.Visible());
            // Layout skips hidden children, so showing or hiding one can move its siblings.
            RelayoutParent();
        }
        break;
    case TProp::Color:
        ApplyColors();
        break;
    case TProp::Font:
        ApplyFont();
        // The text colour belongs to the platform's font, so a font change has to renew the
        // palette too.
        ApplyColors();
        break;
    case TProp::Hint:
        ApplyHint();
        break;
    case TProp::Caption:
        ApplyCaption();
        break;
    case TProp::Bounds:
    case TProp::Align:
        // A control does not set its own geometry: its place may depend on its siblings, so the
        // parent lays out all its children.
        RelayoutParent();
        break;
    case TProp::Repaint:
        widget_->update();
        break;
    default:
        break;
    }
}

void TControlAdapter::Relayout() {
    if (!Client())
        return;
    PlaceChildren(*this, ClientArea(), true);
}

void TControlAdapter::RelayoutParent() {
    if (TWinControl* parent = Control().Parent())
        if (TAdapter* adapter = ws_.AdapterOf(parent))
            adapter->Relayout();
}

QRect TControlAdapter::ClientArea() const {
    return Client() ? Client()->rect() : QRect();
}

QSize TControlAdapter::Preferred() const {
    QSize hint = widget_ ? widget_->sizeHint() : QSize(80, 21);
    if (!hint.isValid())
        hint = QSize(80, 21);
    const TControl& c = Control();
    // Width and height are chosen separately. A control with width 120 and no height, whose hint
    // is 80x21, gets 120x21. The same 80x21 stands in when there is no widget or its hint is
    // invalid.
    return QSize(c.Width() > 0 ? c.Width() : hint.width(),
                 c.Height() > 0 ? c.Height() : hint.height());
}

int TControlAdapter::PreferredHeight(int) const {
    return Preferred().height();
}

void TControlAdapter::Dispose() {
    if (!widget_)
        return;
    // The filter goes first so that hiding the widget sends no more events here. Deletion is
    // deferred because this may run inside one of the widget's own handlers, and the null pointer
    // makes a second call return at once.
    widget_->removeEventFilter(this);
    widget_->hide();
    widget_->deleteLater();
    widget_ = nullptr;
}

void TControlAdapter::ApplyColors() {
    QPalette palette = widget_->palette();
    QColor back = ToQColor(Control().Color());
    QColor text = ToQColor(Control().Font().Color());
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, back);
        palette.setColor(group, QPalette::Button, back);
        // Disabled text keeps the palette's own colour, so a disabled control still looks
        // disabled; the background is set in all three groups.
        if (group != QPalette::Disabled) {
            palette.setColor(group, QPalette::WindowText, text);
            palette.setColor(group, QPalette::ButtonText, text);
        }
    }
    widget_->setPalette(palette);
}

void TControlAdapter::ApplyFont() {
    widget_->setFont(ToQFont(Control().Font()));
}

void TControlAdapter::ApplyHint() {
    widget_->setToolTip(Q(Control().Hint()));
}

void TControlAdapter::User(const std::function<void()>& action) {
    TQtWidgetSet& ws = ws_; // this adapter may be gone once the action is over
    // Code that follows a call to User must not touch this adapter's members without first
    // checking that it still exists.
    action();
    ws.AfterUserInput();
}

bool TControlAdapter::HandleKey(QKeyEvent* event) {
    auto* win = dynamic_cast<TWinControl*>(&Control());
    if (!win)
        return false;
    const int key = event->key();
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        // A modifier pressed alone is swallowed; it takes effect through the modifiers of the next
        // key.
        return true;
    default:
        break;
    }
    TShiftState shift = ShiftOf(event->modifiers());
    // Qt reports Shift+Tab as a key of its own, so the shift state is added explicitly.
    if (key == Qt::Key_Backtab)
        shift |= ssShift;
    const QString text = event->text();
    // Shift may be held, as it is already in the text: Shift+a is typed as "A". Enter yields a
    // control character, and Ctrl or Alt combinations are excluded, so these go on as virtual
    // keys.
    const bool printable = !text.isEmpty() && text.at(0).isPrint() && !(shift & (ssCtrl | ssAlt));
    if (printable) {
        std::string typed = S(text);
        User([win, typed] { win->UserType(typed); });
        return true;
    }
    if (int vk = VirtualKeyOf(key)) {
        User([win, vk, shift] { win->UserKey(vk, shift); });
        return true;
    }
    return true; // nothing the platform knows: keep Qt from acting on its own
}

bool TControlAdapter::MousePressFocus() {
    auto* win = dynamic_cast<TWinControl*>(&Control());
    if (!win || win->Focused())
        return true;
    User([win] { win->UserFocus(); });
    // The platform may refuse the move, so the answer is read after the action and not assumed.
    return win->Focused();
}

bool TControlAdapter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Keys reach the control (and through it the platform's menus), not Qt's shortcuts;
        // Alt combinations stay with Qt's menu bar.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::AltModifier)) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress, which comes
            // back through this filter to HandleKey.
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
        return HandleKey(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod: {
        auto* input = static_cast<QInputMethodEvent*>(event);
        auto* win = dynamic_cast<TWinControl*>(&Control());
        if (!win)
            return false;
        // Only committed text is typed. Events that carry just a composition in progress are
        // consumed without reaching the control.
        if (!input->commitString().isEmpty()) {
            std::string typed = S(input->commitString());
            User([win, typed] { win->UserType(typed); });
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        QPointer<TControlAdapter> self(this);
        if (!MousePressFocus())
            return true; // the focus stayed elsewhere: the click does nothing here
        // Normally false, so Qt handles the click itself. If the focus change destroyed this
        // adapter, the event stops here.
        return !self;
    }
    case QEvent::MouseButtonRelease: {
        QPointer<TControlAdapter> self(this);
        // The filter runs before Qt handles the release, so AfterMouse waits for the next turn of
        // the event loop, when the caret has moved.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->AfterMouse();
        });
        return false;
    }
    case QEvent::FocusIn: {
        // The widget set is moving the focus itself, so there is nothing to correct.
        if (ws_.SettingFocus())
            return false;
        TForm* form = Control().ParentForm();
        if (form && form->ActiveControl() != &Control()) {
            // Qt moved the focus by itself (a window regained it): back to the platform's.
            TQtWidgetSet* ws = &ws_;
            QPointer<QWidget> widget = widget_;
            // Deferred until Qt has finished its own focus change. By then the form may be gone,
            // so its pointer is only compared with the forms on Screen and used once found there.
            // If the widget has lost the focus meanwhile, nothing is done.
            QTimer::singleShot(0, this, [ws, form, widget] {
                if (widget && widget->hasFocus())
                    for (int i = 0; i < Screen->FormCount(); ++i)
                        if (Screen->Forms(i) == form)
                            ws->SyncFocus(*form);
            });
        }
        return false;
    }
    default:
        break;
    }
    (void)watched;
    // Events not consumed above go on to the widget as usual.
    return false;
}
