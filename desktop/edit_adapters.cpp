// Edits and memos. The platform keeps the text, the mask and the selection; Qt shows them.
// Every key goes to the platform (masks, case, OnKeyPress and OnChange all apply there); only
// copying is left to Qt, and the caret a click places is handed back to the platform.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QTextBlock>

#include "desktop/adapters.h"
#include "desktop/qt_keys.h"
#include "platform/ui/edit.h"

namespace {
// Positions: the platform counts code points, Qt UTF-16 units.
int ToUtf16(const QString& text, int codePoints) {
    // A character outside the basic plane takes two units, a surrogate pair. For "a", such a
    // character and "b", 2 code points give 1 + 2 = 3 units. A count beyond the text stops at its
    // end.
    int units = 0;
    for (int i = 0; i < codePoints && units < text.size(); ++i)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return units;
}

int ToCodePoints(const QString& text, int units) {
    // The reverse of ToUtf16: low surrogates aren't counted, so 3 units of the same text give 2
    // code points. Counts beyond the end stop there too.
    int points = 0;
    for (int i = 0; i < units && i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++points;
    return points;
}

// Ctrl+C stays with Qt; Ctrl+V types the clipboard; Ctrl+X copies and deletes.
enum class ClipKey { None, Copy, Paste, Cut, SelectAll };
// Uses Qt's standard key sequences, so other bindings the system has for these commands match as
// well.
ClipKey ClipKeyOf(const QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy))
        return ClipKey::Copy;
    if (event->matches(QKeySequence::Paste))
        return ClipKey::Paste;
    if (event->matches(QKeySequence::Cut))
        return ClipKey::Cut;
    if (event->matches(QKeySequence::SelectAll))
        return ClipKey::SelectAll;
    return ClipKey::None;
}

void EditColors(QWidget* widget, TColor color, TColor font) {
    QPalette palette = widget->palette();
    QColor back = ToQColor(color);
    QColor text = ToQColor(font);
    // The background is set for disabled edits too, but the text colour is not, so disabled text
    // keeps its own look.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, back);
    palette.setColor(QPalette::Active, QPalette::Text, text);
    palette.setColor(QPalette::Inactive, QPalette::Text, text);
    widget->setPalette(palette);
}

// Shared by edits and memos, which differ in how the selected text is fetched, hence the copy
// callback. Returns true when the key was a clipboard command and needs no further handling.
bool HandleClipboard(TCustomEdit& edit, QKeyEvent* event, const std::function<void()>& copy,
                     const std::function<void(const std::function<void()>&)>& user) {
    switch (ClipKeyOf(event)) {
    case ClipKey::Copy:
        copy();
        return true;
    case ClipKey::Paste: {
        // Read before the call and captured by value, so the text doesn't depend on what the
        // clipboard holds later.
        std::string text = S(QApplication::clipboard()->text());
        TCustomEdit* target = &edit;
        user([target, text] { target->UserType(text); });
        return true;
    }
    case ClipKey::Cut: {
        // Must come before the delete, which takes the selected text away.
        copy();
        TCustomEdit* target = &edit;
        user([target] { target->UserKey(VK_DELETE); });
        return true;
    }
    case ClipKey::SelectAll:
        edit.SelectAll();
        return true;
    case ClipKey::None:
        break;
    }
    return false;
}
// The edit's own password character in place of the style's dot.
class TPasswordCharStyle : public QProxyStyle {
public:
    explicit TPasswordCharStyle(char32_t c) : c_(c) {}
    // Changes this one hint; the others are passed on to the underlying style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return static_cast<int>(c_);
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    char32_t c_;
};
} // namespace

// --- single-line edits -------------------------------------------------------------------

TEditAdapter::TEditAdapter(TQtWidgetSet& ws, TCustomEdit& edit)
    : TControlAdapter(ws, edit, new QLineEdit) {
    QLineEdit* line = LineEdit();
    // Qt's own menu, and dragging and dropping, would change the text in the widget without asking
    // the control.
    line->setContextMenuPolicy(Qt::NoContextMenu);
    line->setDragEnabled(false);
    line->setAcceptDrops(false);
    line->setAttribute(Qt::WA_InputMethodEnabled, true);
}

QLineEdit* TEditAdapter::LineEdit() const {
    return static_cast<QLineEdit*>(widget_.data());
}

TCustomEdit& TEditAdapter::Edit() const {
    return static_cast<TCustomEdit&>(Control());
}

void TEditAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    // Text comes last, as it also sets the selection.
    for (TProp prop : {TProp::ReadOnly, TProp::PasswordChar, TProp::Text})
        Sync(prop);
}

void TEditAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    if (!widget_)
        return;
    switch (prop) {
    case TProp::Text:
    // A new mask can change the text to show, so it is handled like a new text.
    case TProp::EditMask:
        ShowText();
        break;
    case TProp::Selection:
        ShowSelection();
        break;
    case TProp::ReadOnly:
        LineEdit()->setReadOnly(Edit().ReadOnly());
        break;
    case TProp::PasswordChar:
        ShowPasswordChar();
        break;
    case TProp::MaxLength:
        // Preferred derives the width from MaxLength, so the parent has to lay out again.
        RelayoutParent();
        break;
    default:
        break;
    }
}

void TEditAdapter::ShowPasswordChar() {
    QLineEdit* line = LineEdit();
    const char32_t c = Edit().PasswordChar();
    if (c) {
        auto* style = new TPasswordCharStyle(c);
        // setStyle doesn't take ownership; as a child of the line edit the style is deleted with
        // it.
        style->setParent(line);
        line->setStyle(style);
    }
    // A password character of 0 means the text is shown plainly.
    line->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

void TEditAdapter::ShowText() {
    QString text = Q(Edit().EditText());
    QSignalBlocker block(LineEdit());
    // Setting the same text again would needlessly reset Qt's caret and undo history.
    if (LineEdit()->text() != text)
        LineEdit()->setText(text);
    // setText leaves the caret at the end, so the control's position has to be put back.
    ShowSelection();
}

void TEditAdapter::ShowSelection() {
    QLineEdit* line = LineEdit();
    QSignalBlocker block(line);
    const QString text = line->text();
    int start = ToUtf16(text, Edit().SelStart());
    // The end is converted and the start subtracted, because the units depend on which characters
    // are selected. If the second character is a surrogate pair, SelStart 1 and SelLength 1 give
    // start 1, end 3 and length 2.
    int length = ToUtf16(text, Edit().SelStart() + Edit().SelLength()) - start;
    if (length > 0)
        line->setSelection(start, length);
    else
        line->setCursorPosition(start);
}

// Converts Qt's caret or selection to code points and hands it to the control, if it differs from
// what the control has.
void TEditAdapter::AfterMouse() {
    if (!widget_)
        return;
    QLineEdit* line = LineEdit();
    const QString text = line->text();
    int start, length;
    // Kept apart because selectionStart gives -1 when nothing is selected.
    if (line->hasSelectedText()) {
        start = ToCodePoints(text, line->selectionStart());
        length = ToCodePoints(text, line->selectionStart() + line->selectedText().size()) - start;
    } else {
        start = ToCodePoints(text, line->cursorPosition());
        length = 0;
    }
    TCustomEdit& edit = Edit();
    if (edit.SelStart() == start && edit.SelLength() == length)
        return;
    if (length == 0) {
        // A click: a masked field takes the caret no further than its first free position.
        edit.UserPlaceCaret(start);
        // The control may have put the caret elsewhere; Qt's is then moved to match.
        if (edit.SelStart() != start)
            ShowSelection();
        return;
    }
    edit.SetSelStart(start);
    edit.SetSelLength(length);
}

void TEditAdapter::ApplyColors() {
    EditColors(widget_, Control().Color(), Control().Font().Color());
}

bool TEditAdapter::HandleKey(QKeyEvent* event) {
    QLineEdit* line = LineEdit();
    auto copy = [line] {
        // With a password character set nothing is copied, so hidden text doesn't reach the
        // clipboard.
        if (line->hasSelectedText() && line->echoMode() == QLineEdit::Normal)
            QApplication::clipboard()->setText(line->selectedText());
    };
    // Clipboard commands are tried first; other keys go on to the base class.
    if (HandleClipboard(Edit(), event, copy, [this](const auto& a) { User(a); }))
        return true;
    return TControlAdapter::HandleKey(event);
}

QSize TEditAdapter::Preferred() const {
    const TControl& c = Control();
    QSize hint = widget_->sizeHint();
    int chars = Edit().MaxLength();
    if (chars <= 0)
        chars = static_cast<int>(Q(Edit().EditText()).size());
    // Room for two more characters than MaxLength, or than the present text if there is no limit.
    // With an average width of 6, a MaxLength of 10 gives 12 * 6 + 12 = 84, and 100 gives 624, cut
    // to 320. With neither limit nor text it is 121.
    int width = chars > 0 ? widget_->fontMetrics().averageCharWidth() * (chars + 2) + 12 : 121;
    width = std::clamp(width, 40, 320);
    return QSize(c.Width() > 0 ? c.Width() : width, c.Height() > 0 ? c.Height() : hint.height());
}

// --- memos -------------------------------------------------------------------------------

TMemoAdapter::TMemoAdapter(TQtWidgetSet& ws, TMemo& memo)
    : TControlAdapter(ws, memo, new QPlainTextEdit) {
    QPlainTextEdit* text = Text();
    text->setContextMenuPolicy(Qt::NoContextMenu);
    text->setAcceptDrops(false);
    text->setAttribute(Qt::WA_InputMethodEnabled, true);
    // QPlainTextEdit is a scroll area whose mouse events arrive at the viewport, so a filter on
    // the widget alone would miss them.
    text->viewport()->installEventFilter(this);
    text->viewport()->setFocusPolicy(Qt::NoFocus);
}

QPlainTextEdit* TMemoAdapter::Text() const {
    return static_cast<QPlainTextEdit*>(widget_.data());
}

TMemo& TMemoAdapter::Memo() const {
    return static_cast<TMemo&>(Control());
}

void TMemoAdapter::SyncAll() {
    TControlAdapter::SyncAll();
    Sync(TProp::ReadOnly);
    ShowText();
}

void TMemoAdapter::Sync(TProp prop) {
    TControlAdapter::Sync(prop);
    if (!widget_)
        return;
    switch (prop) {
    case TProp::Text:
        ShowText();
        break;
    case TProp::Selection:
        ShowSelection();
        break;
    case TProp::ReadOnly:
        Text()->setReadOnly(Memo().ReadOnly());
        break;
    default:
        break;
    }
}

void TMemoAdapter::ShowText() {
    QString text = Q(Memo().EditText());
    QSignalBlocker block(Text());
    // Setting the text again would reset the cursor and undo history, so an unchanged text is left
    // alone.
    if (Text()->toPlainText() != text)
        Text()->setPlainText(text);
    ShowSelection();
}

void TMemoAdapter::ShowSelection() {
    QSignalBlocker block(Text());
    const QString text = Text()->toPlainText();
    QTextCursor cursor = Text()->textCursor();
    int start = ToUtf16(text, Memo().SelStart());
    // Positions in toPlainText match the cursor's, as a line break counts as one in both.
    int end = ToUtf16(text, Memo().SelStart() + Memo().SelLength());
    cursor.setPosition(start);
    // KeepAnchor leaves the anchor at the start, so the selection runs from there to the caret at
    // its end.
    if (end > start)
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    Text()->setTextCursor(cursor);
}

void TMemoAdapter::AfterMouse() {
    if (!widget_)
        return;
    const QString text = Text()->toPlainText();
    QTextCursor cursor = Text()->textCursor();
    // Without a selection both ends equal the caret position, which gives length 0, so no separate
    // case is needed.
    int start = ToCodePoints(text, cursor.selectionStart());
    int length = ToCodePoints(text, cursor.selectionEnd()) - start;
    TMemo& memo = Memo();
    if (memo.SelStart() == start && memo.SelLength() == length)
        return;
    memo.SetSelStart(start);
    memo.SetSelLength(length);
}

void TMemoAdapter::ApplyColors() {
    EditColors(widget_, Control().Color(), Control().Font().Color());
}

bool TMemoAdapter::HandleKey(QKeyEvent* event) {
    QPlainTextEdit* text = Text();
    auto copy = [text] {
        QString selected = text->textCursor().selectedText();
        // Qt separates the lines of a selection with the paragraph separator character, which is
        // turned into a newline for other programs. With nothing selected the clipboard keeps its
        // content.
        if (!selected.isEmpty())
            QApplication::clipboard()->setText(selected.replace(QChar::ParagraphSeparator, '\n'));
    };
    if (HandleClipboard(Memo(), event, copy, [this](const auto& a) { User(a); }))
        return true;
    return TControlAdapter::HandleKey(event);
}
