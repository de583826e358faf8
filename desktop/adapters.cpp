// Adapters of the simple controls: containers, labels, buttons, check boxes, images and
// splitters.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include "desktop/adapters.h"
#include "desktop/icons.h"
#include "desktop/qt_keys.h"
#include "platform/ui/buttons.h"
#include "platform/ui/checks.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/label.h"
#include "platform/ui/menus.h"
#include "platform/ui/panels.h"

namespace {
// Turns platform properties into Qt widget state, and Qt clicks and drags into platform calls.
// Each adapter's constructor creates its Qt widget and hands it to TControlAdapter; later SyncAll
// brings the state over as a whole and Sync one property at a time, with text, font and colours in
// the Apply* overrides. A click goes the other way, through User to UserClick, and widgets that Qt
// toggles by itself are then set back to the platform's state. In containers a widget resize calls
// OnLayout, which places the children again.
class TLayoutGroupBox : public QGroupBox {
public:
    std::function<void()> OnLayout;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QGroupBox::resizeEvent(event);
        // Empty until the adapter's constructor sets it, and calling an empty std::function
        // throws.
        if (OnLayout)
            OnLayout();
    }
};

// A raised panel's bevel, as the platform's panels have by default.
class TPanelWidget : public TLayoutWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        // The base paints first, so the bevel lies on top. Its painter must be finished before the
        // next one starts, as Qt allows one painter at a time on a widget.
        TLayoutWidget::paintEvent(event);
        QPainter painter(this);
        QRect r = rect().adjusted(0, 0, -1, -1);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn after the light edges, so the two corners they share, bottom left and top right,
        // end up dark.
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
};

// Gives a null pixmap both for an empty source and for one Qt can't load. Callers rely on that:
// ShowFace tests isNull to choose another face, and an image goes blank.
QPixmap LoadPicture(const TBitmap& bitmap) {
    if (bitmap.Source().empty())
        return {};
    QPixmap pixmap(Q(bitmap.Source()));
    if (pixmap.isNull())
        return {};
    if (bitmap.Transparent()) {
        QColor transparent = ToQColor(bitmap.TransparentColor());
        // MaskInColor makes the pixels equal to the colour transparent. The match is exact, so a
        // slightly different shade stays visible.
        pixmap.setMask(pixmap.createMaskFromColor(transparent, Qt::MaskInColor));
    }
    return pixmap;
}
} // namespace

// --- containers --------------------------------------------------------------------------

TContainerAdapter::TContainerAdapter(TQtWidgetSet& ws, TControl& control, bool framed)
    : TControlAdapter(ws, control, framed ? new TPanelWidget : new TLayoutWidget) {
    // A child QWidget otherwise lets its parent's background show through.
    Layout()->setAutoFillBackground(true);
    Layout()->OnLayout = [this] { Relayout(); };
}

// The cast holds because the constructor creates either a TLayoutWidget or a TPanelWidget, which
// derives from it. Once Qt has deleted the widget the result is null.
TLayoutWidget* TContainerAdapter::Layout() const {
    return static_cast<TLayoutWidget*>(widget_.data());
}

void TContainerAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
}

void TContainerAdapter::ApplyCaption() {
    if (!widget_)
        return;
    Layout()->caption = Q(Control().Caption());
    // The caption is a plain member read while painting, so without this request the old text
    // would stay until the next repaint.
    Layout()->update();
}

QSize TContainerAdapter::Preferred() const {
    const TControl& c = Control();
    int width = c.Width() > 0 ? c.Width() : 200;
    return QSize(width, c.Height() > 0 ? c.Height() : PreferredHeight(width));
}

// Children that take 60 pixels give 62. The minimum of 8 keeps a container with little or nothing
// in it from collapsing.
int TContainerAdapter::PreferredHeight(int width) const {
    return std::max(8, LayoutPreferredHeight(*this, width) + 2);
}

TGroupAdapter::TGroupAdapter(TQtWidgetSet& ws, TControl& control)
    : TControlAdapter(ws, control, new TLayoutGroupBox) {
    static_cast<TLayoutGroupBox*>(widget_.data())->OnLayout = [this] { Relayout(); };
}

void TGroupAdapter::ApplyCaption() {
    if (auto* box = static_cast<QGroupBox*>(widget_.data()))
        box->setTitle(Q(Control().Caption()));
}

// The title's height comes from the font and decides where the client area starts, so the children
// have to move after the new font is set.
void TGroupAdapter::ApplyFont() {
    TControlAdapter::ApplyFont();
    Relayout();
}

// With a font 14 pixels high, a 200 by 100 box leaves its children a 192 by 80 area starting at
// (4, 16).
QRect TGroupAdapter::ClientArea() const {
    QRect area = widget_ ? widget_->rect() : QRect();
    int title = widget_ ? widget_->fontMetrics().height() : 14;
    return area.adjusted(4, title + 2, -4, -4);
}

QSize TGroupAdapter::Preferred() const {
    const TControl& c = Control();
    int width = c.Width() > 0 ? c.Width() : 200;
    return QSize(width, c.Height() > 0 ? c.Height() : PreferredHeight(width));
}

// Must agree with the margins of ClientArea: 4 + 4 across, title + 2 above and 4 below. Children
// needing 60 under a title of 14 give 80.
int TGroupAdapter::PreferredHeight(int width) const {
    int title = widget_ ? widget_->fontMetrics().height() : 14;
    return LayoutPreferredHeight(*this, width - 8) + title + 6;
}

// --- labels ------------------------------------------------------------------------------

TLabelAdapter::TLabelAdapter(TQtWidgetSet& ws, TLabel& label)
    : TControlAdapter(ws, label, new QLabel) {
    // By default QLabel guesses the format, and a caption that looks like HTML would be rendered
    // instead of shown as typed.
    Label()->setTextFormat(Qt::PlainText);
}

QLabel* TLabelAdapter::Label() const {
    return static_cast<QLabel*>(widget_.data());
}

// The platform's width and height are ignored here; the fixed size serves only when the widget is
// gone.
QSize TLabelAdapter::Preferred() const {
    return widget_ ? widget_->sizeHint() : QSize(40, 13);
}

// The base goes first, so that the parent's new layout measures the updated text and font.
void TLabelAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    if (prop == TProp::Caption || prop == TProp::Font)
        RelayoutParent(); // labels take the size of their text
}

void TLabelAdapter::ApplyCaption() {
    auto& label = static_cast<TLabel&>(Control());
    // Buttons and check boxes get the caption unchanged because Qt reads "&" there as a mnemonic;
    // a QLabel without a buddy would print it.
    Label()->setText(Q(StripHotKey(label.Caption())));
    Qt::Alignment align = Qt::AlignLeft;
    if (label.Alignment() == TAlignment::taRightJustify)
        align = Qt::AlignRight;
    else if (label.Alignment() == TAlignment::taCenter)
        align = Qt::AlignHCenter;
    // setAlignment replaces both directions at once, so the vertical part has to be given again.
    Label()->setAlignment(align | Qt::AlignVCenter);
}

void TLabelAdapter::ApplyColors() {
    QPalette palette = widget_->palette();
    // Just the Active and Inactive groups are set: a disabled label keeps the palette's own
    // disabled colour.
    palette.setColor(QPalette::Active, QPalette::WindowText, ToQColor(Control().Font().Color()));
    palette.setColor(QPalette::Inactive, QPalette::WindowText, ToQColor(Control().Font().Color()));
    widget_->setPalette(palette);
}

// --- check boxes and radio buttons -------------------------------------------------------

TCheckAdapter::TCheckAdapter(TQtWidgetSet& ws, TWinControl& control, bool radio)
    : TControlAdapter(ws, control,
                      radio ? static_cast<QWidget*>(new QRadioButton)
                            : static_cast<QWidget*>(new QCheckBox)),
      radio_(radio) {
    // Qt would uncheck sibling radio buttons by itself; which one is checked is the platform's
    // decision.
    if (radio)
        static_cast<QRadioButton*>(widget_.data())->setAutoExclusive(false);
    QObject::connect(Button(), &QAbstractButton::clicked, this, [this] {
        // The click may run handlers that destroy the control and this adapter with it; the
        // QPointer then turns null and nothing more is touched.
        QPointer<TCheckAdapter> self(this);
        TControl& c = Control();
        User([&c] { c.UserClick(); });
        if (self)
            self->ShowChecked(); // Qt toggled by itself: show the platform's state
    });
}

// The larger of the platform's size and Qt's hint, in each direction: 60 by 17 with a hint of 85
// by 20 gives 85 by 20, while 120 by 17 gives 120 by 20.
QSize TCheckAdapter::Preferred() const {
    const TControl& c = Control();
    const QSize hint = widget_ ? widget_->sizeHint() : QSize(80, 17);
    return QSize(std::max(c.Width(), hint.width()), std::max(c.Height(), hint.height()));
}

QAbstractButton* TCheckAdapter::Button() const {
    return static_cast<QAbstractButton*>(widget_.data());
}

// The casts are unchecked, so the radio flag passed at construction must match the control's real
// type.
bool TCheckAdapter::PlatformChecked() const {
    if (radio_)
        return static_cast<TRadioButton&>(Control()).Checked();
    return static_cast<TCheckBox&>(Control()).Checked();
}

void TCheckAdapter::ShowChecked() {
    if (!widget_)
        return;
    // setChecked emits toggled; blocked, a mirrored state can't pass for user input.
    QSignalBlocker block(Button());
    Button()->setChecked(PlatformChecked());
}

void TCheckAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    ShowChecked();
}

void TCheckAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    if (prop == TProp::Caption || prop == TProp::Font)
        RelayoutParent(); // the box takes the size its text needs
    if (prop == TProp::Checked)
        ShowChecked();
}

void TCheckAdapter::ApplyCaption() {
    Button()->setText(Q(Control().Caption()));
}

void TCheckAdapter::ApplyColors() {
    QPalette palette = widget_->palette();
    QColor text = ToQColor(Control().Font().Color());
    palette.setColor(QPalette::Active, QPalette::WindowText, text);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
    widget_->setPalette(palette);
}

// --- buttons -----------------------------------------------------------------------------

TButtonAdapter::TButtonAdapter(TQtWidgetSet& ws, TButton& button)
    : TControlAdapter(ws, button, new QPushButton) {
    auto* push = static_cast<QPushButton*>(widget_.data());
    // In a QDialog, auto-default buttons answer Enter through Qt itself.
    push->setAutoDefault(false);
    QObject::connect(push, &QPushButton::clicked, this, [this] {
        TControl& c = Control();
        // No member is used after User returns, so this needs no QPointer guard as the check box
        // does.
        User([&c] { c.UserClick(); });
    });
}

void TButtonAdapter::ApplyCaption() {
    static_cast<QPushButton*>(widget_.data())->setText(Q(Control().Caption()));
}

TSpeedButtonAdapter::TSpeedButtonAdapter(TQtWidgetSet& ws, TSpeedButton& button)
    : TControlAdapter(ws, button, new QToolButton) {
    Tool()->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QObject::connect(Tool(), &QToolButton::clicked, this, [this] {
        QPointer<TSpeedButtonAdapter> self(this);
        TControl& c = Control();
        User([&c] { c.UserClick(); });
        // A checkable tool button has toggled itself by now, so its state is taken from Down
        // again, provided the click didn't destroy the adapter.
        if (self)
            self->ShowFace();
    });
}

TSpeedButton& TSpeedButtonAdapter::Button() const {
    return static_cast<TSpeedButton&>(Control());
}

QToolButton* TSpeedButtonAdapter::Tool() const {
    return static_cast<QToolButton*>(widget_.data());
}

void TSpeedButtonAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    ShowFace();
}

void TSpeedButtonAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    if (prop == TProp::Checked || prop == TProp::Picture)
        ShowFace();
}

void TSpeedButtonAdapter::ApplyCaption() {
    ShowFace();
}

// Without a caption or glyph the face is derived from the hint, so a new hint can change the icon
// or text too.
void TSpeedButtonAdapter::ApplyHint() {
    TControlAdapter::ApplyHint();
    ShowFace();
}

// Picks the first face available: the caption, with the glyph beside it if there is one; the glyph
// alone; an icon found by the hint; a symbol found by the hint; the hint's first two characters.
// Each branch sets the button style, because an earlier call may have left another.
void TSpeedButtonAdapter::ShowFace() {
    if (!widget_)
        return;
    TSpeedButton& b = Button();
    Tool()->setAutoRaise(b.Flat());
    QPixmap glyph = LoadPicture(b.Glyph());
    if (!b.Caption().empty()) {
        Tool()->setIcon(glyph.isNull() ? QIcon() : QIcon(glyph));
        Tool()->setText(Q(b.Caption()));
        Tool()->setToolButtonStyle(glyph.isNull() ? Qt::ToolButtonTextOnly
                                                  : Qt::ToolButtonTextBesideIcon);
    } else if (!glyph.isNull()) {
        Tool()->setIcon(QIcon(glyph));
        Tool()->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else if (QIcon icon = ToolIconFor(b.Hint()); !icon.isNull()) {
        // The command's icon from the icon theme; the hint stays the tooltip.
        Tool()->setIcon(icon);
        Tool()->setText(Q(StripHotKey(b.Hint())));
        Tool()->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        QString symbol = ToolSymbolFor(b.Hint());
        Tool()->setIcon(QIcon());
        // With no symbol, a hint "Print" shows as "Pr"; an empty hint leaves the button blank.
        Tool()->setText(symbol.isEmpty() ? Q(StripHotKey(b.Hint())).left(2) : symbol);
        Tool()->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    QSignalBlocker block(Tool());
    // Must come before setChecked, which Qt ignores on a button that isn't checkable. A button
    // with group index 0 is therefore checkable just while it is down.
    Tool()->setCheckable(b.GroupIndex() != 0 || b.Down());
    Tool()->setChecked(b.Down());
}

// --- images and splitters ----------------------------------------------------------------

TImageAdapter::TImageAdapter(TQtWidgetSet& ws, TImage& image)
    : TControlAdapter(ws, image, new QLabel) {}

void TImageAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    ShowPicture();
}

void TImageAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    if (prop == TProp::Picture)
        ShowPicture();
}

void TImageAdapter::ShowPicture() {
    auto& image = static_cast<TImage&>(Control());
    auto* label = static_cast<QLabel*>(widget_.data());
    // A null pixmap clears the label, so a removed picture doesn't stay on screen.
    label->setPixmap(LoadPicture(image.Picture()));
    label->setScaledContents(image.Stretch());
}

TSplitterAdapter::TSplitterAdapter(TQtWidgetSet& ws, TSplitter& splitter)
    : TControlAdapter(ws, splitter, new QWidget) {
    // A plain QWidget does nothing with a drag, so the whole resizing happens in this adapter's
    // filter.
    widget_->installEventFilter(this);
    // Docked left or right, the splitter is an upright bar that moves sideways.
    bool vertical = splitter.Align() == TAlign::alLeft || splitter.Align() == TAlign::alRight;
    widget_->setCursor(vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
}

QSize TSplitterAdapter::Preferred() const {
    const TControl& c = Control();
    return QSize(c.Width() > 0 ? c.Width() : 3, c.Height() > 0 ? c.Height() : 3);
}

// Walks the siblings in the parent's order and keeps the last visible match before the splitter.
// With children A, B, splitter, C all docked left, the result is B; if B is hidden, it is A. Null
// when nothing matches.
TControl* TSplitterAdapter::Neighbour() const {
    // The control the splitter resizes: the one docked just before it on the same side.
    TControl& self = Control();
    TWinControl* parent = self.Parent();
    if (!parent)
        return nullptr;
    TControl* found = nullptr;
    for (TControl* c : parent->ChildControls()) {
        if (c == &self)
            break;
        if (c->Align() == self.Align() && c->Visible())
            found = c;
    }
    return found;
}

// A press records the start point and size, moves resize the neighbour from those, and a release
// ends the drag. Returning true keeps the event from the widget.
bool TSplitterAdapter::eventFilter(QObject* watched, QEvent* event) {
    TControl* neighbour = Neighbour();
    // Only the mouse events below are QMouseEvents: any other is not cast.
    auto mouse = [event] { return static_cast<QMouseEvent*>(event); };
    bool vertical = Control().Align() == TAlign::alLeft || Control().Align() == TAlign::alRight;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (!neighbour || !neighbour->Parent())
            return false;
        dragging_ = true;
        // Global coordinates, because the splitter itself moves as the neighbour changes size and
        // local ones would shift with it.
        pressed_ = mouse()->globalPosition().toPoint();
        // Measured on the widget shown, since the platform's own width or height can be zero when
        // unset.
        if (QWidget* w = ws_.WidgetOf(neighbour))
            startSize_ = vertical ? w->width() : w->height();
        return true;
    case QEvent::MouseMove:
        if (dragging_ && neighbour) {
            // Counted from the press, not from the last move, so the pointer and the edge stay
            // together after the limit was hit: from 200 with a minimum of 30, a move of -180
            // gives 30 and coming back to -150 gives 50.
            QPoint delta = mouse()->globalPosition().toPoint() - pressed_;
            int d = vertical ? delta.x() : delta.y();
            // At the right or bottom the neighbour grows when the pointer moves left or up: from
            // 200, a move of -20 gives 220.
            if (Control().Align() == TAlign::alRight || Control().Align() == TAlign::alBottom)
                d = -d;
            int size = std::max(static_cast<TSplitter&>(Control()).MinSize(), startSize_ + d);
            if (vertical)
                neighbour->SetWidth(size);
            else
                neighbour->SetHeight(size);
        }
        // Moves outside a drag go on to Qt; during one they are consumed even if the neighbour has
        // disappeared.
        return dragging_;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return TControlAdapter::eventFilter(watched, event);
    }
}
