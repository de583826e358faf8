/*
 * Holds an edit's text as code points with a caret and selection, and turns keys into changes of
 * them. Typing and deleting first ask BeginUserEdit, then build a new text and hand it to Commit,
 * which stores it, notifies and fires OnChange. SetText and LoadText go through Convert instead
 * and clear modified_. With a mask, chars_ keeps one character per mask position, so edits fill or
 * blank slots and nothing shifts; without one they insert and erase.
 */
#include "platform/ui/edit.h"

#include <algorithm>

#include "platform/data/text.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_errors.h"

TCustomEdit::TCustomEdit(TComponent* owner, std::string name)
    : TWinControl(owner, std::move(name)) {
    SetColor(clWindow);
}

char32_t TCustomEdit::ApplyCase(char32_t c) const {
    switch (charCase_) {
    case TEditCharCase::ecUpperCase:
        return UpperCase(c);
    case TEditCharCase::ecLowerCase:
        return LowerCase(c);
    default:
        return c;
    }
}

// Case conversion covers only unmasked text here; stored text under a mask is laid into the slots
// as it comes, and charCase_ reaches it only through typing.
std::u32string TCustomEdit::Convert(const std::string& text) const {
    std::u32string chars = mask_.Empty() ? Utf8ToU32(text) : mask_.FromStored(text);
    if (mask_.Empty())
        for (char32_t& c : chars)
            c = ApplyCase(c);
    return chars;
}

std::string TCustomEdit::Text() const {
    return mask_.Empty() ? U32ToUtf8(chars_) : mask_.ToStored(chars_);
}

std::string TCustomEdit::EditText() const {
    return U32ToUtf8(chars_);
}

// modified_ is cleared before the comparison, so writing the same text still resets it, though the
// caret stays and no OnChange fires. A different text moves the caret to its end.
void TCustomEdit::SetText(const std::string& text) {
    std::u32string chars = Convert(text);
    modified_ = false;
    if (chars == chars_)
        return;
    chars_ = std::move(chars);
    selStart_ = static_cast<int>(chars_.size());
    selLength_ = 0;
    Changed(TProp::Text);
    Change();
}

// Unlike SetText it keeps the caret where it was, cut back to the new length if needed.
void TCustomEdit::LoadText(const std::string& text) {
    std::u32string chars = Convert(text);
    modified_ = false;
    if (chars == chars_)
        return;
    chars_ = std::move(chars);
    selStart_ = std::min(selStart_, static_cast<int>(chars_.size()));
    selLength_ = 0;
    Changed(TProp::Text);
}

void TCustomEdit::SetMask(const std::string& mask) {
    if (maskText_ == mask)
        return;
    // Read the value before mask_ is replaced, because the stored form depends on the old mask.
    // Going from no mask with "2130" to "99:99;0;_" lays it out again as "21:30".
    std::string stored = Text();
    maskText_ = mask;
    mask_ = TEditMask(mask);
    chars_ = Convert(stored);
    selStart_ = selLength_ = 0;
    Changed(TProp::EditMask);
    Changed(TProp::Text);
}

void TCustomEdit::SetMaxLength(int length) {
    if (maxLength_ == length)
        return;
    maxLength_ = length;
    Changed(TProp::MaxLength);
}

void TCustomEdit::SetReadOnly(bool readOnly) {
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    Changed(TProp::ReadOnly);
}

void TCustomEdit::SetCharCase(TEditCharCase charCase) {
    if (charCase_ == charCase)
        return;
    charCase_ = charCase;
    Changed(TProp::CharCase);
    if (mask_.Empty() && charCase_ != TEditCharCase::ecNormal) {
        std::u32string chars = chars_;
        for (char32_t& c : chars)
            c = ApplyCase(c);
        if (chars != chars_)
            Commit(std::move(chars), selStart_);
    }
}

void TCustomEdit::SetPasswordChar(char32_t c) {
    if (passwordChar_ == c)
        return;
    passwordChar_ = c;
    Changed(TProp::PasswordChar);
}

void TCustomEdit::SetSelStart(int start) {
    selStart_ = std::clamp(start, 0, static_cast<int>(chars_.size()));
    selLength_ = 0;
    Changed(TProp::Selection);
}

int TCustomEdit::FirstFreePosition() const {
    if (mask_.Empty())
        return static_cast<int>(chars_.size());
    std::size_t after = 0; // just past the last slot holding a character
    for (std::size_t pos = 0; pos < chars_.size() && pos < mask_.Length(); ++pos)
        if (mask_.IsSlot(pos) && chars_[pos] != mask_.Blank())
            after = pos + 1;
    // For "21:__" under "99:99" after is 2, and NextSlot steps over the colon to 3.
    return static_cast<int>(std::min(mask_.NextSlot(after), chars_.size()));
}

void TCustomEdit::UserPlaceCaret(int position) {
    SetSelStart(mask_.Empty() ? position : std::min(position, FirstFreePosition()));
}

void TCustomEdit::SetSelLength(int length) {
    selLength_ = std::clamp(length, 0, static_cast<int>(chars_.size()) - selStart_);
    Changed(TProp::Selection);
}

void TCustomEdit::SelectAll() {
    selStart_ = 0;
    selLength_ = static_cast<int>(chars_.size());
    Changed(TProp::Selection);
}

std::string TCustomEdit::SelText() const {
    return U32ToUtf8(chars_.substr(selStart_, selLength_));
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::DoEnter() {
    SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::DoExit() {
    // Throwing before the base call keeps the person in the edit: TForm::FocusControl restores the
    // focus when an exit fails. Only a text marked modified is checked, so an incomplete value
    // loaded from code does not trap anyone.
    if (!mask_.Empty() && modified_ && !mask_.Complete(chars_))
        throw EMaskError("Valor incompleto em '" + EditText() +
                         "': preencha todas as posições obrigatórias ou apague o campo.");
    TWinControl::DoExit();
}

// Callers set modified_ themselves. The caret is clamped against the new text, so chars_ must be
// stored first.
void TCustomEdit::Commit(std::u32string chars, int caret) {
    chars_ = std::move(chars);
    selStart_ = std::clamp(caret, 0, static_cast<int>(chars_.size()));
    selLength_ = 0;
    Changed(TProp::Text);
    Change();
}

void TCustomEdit::ReplaceSelection(const std::u32string& with) {
    std::u32string chars = chars_;
    if (mask_.Empty()) {
        chars.replace(selStart_, selLength_, with);
        Commit(std::move(chars), selStart_ + static_cast<int>(with.size()));
        return;
    }
    // Literals stay and the length does not change; the new text is not used here, since masked
    // typing places its character in InsertChar.
    for (int i = selStart_; i < selStart_ + selLength_; ++i)
        if (mask_.IsSlot(i))
            chars[i] = mask_.Blank();
    Commit(std::move(chars), selStart_);
}

void TCustomEdit::InsertChar(char32_t c) {
    if (mask_.Empty()) {
        // The length after typing, with the selection replaced: 10 characters with 3 selected give
        // 8, which a limit of 8 still admits.
        int length = static_cast<int>(chars_.size()) - selLength_ + 1;
        if (maxLength_ > 0 && length > maxLength_)
            return;
        if (!BeginUserEdit())
            return;
        modified_ = true;
        ReplaceSelection(std::u32string(1, ApplyCase(c)));
        return;
    }
    // It reads selStart_ on each call, so the second call follows a caret that BeginUserEdit
    // moved. The mask's own case conversion comes after charCase_ and wins.
    auto slotFor = [&](char32_t& accepted) {
        std::size_t pos = mask_.NextSlot(selStart_);
        accepted = pos < mask_.Length() ? mask_.Accept(pos, ApplyCase(c)) : 0;
        return pos;
    };
    char32_t accepted = 0;
    // Try the character first, so that a key the mask refuses does not start an edit.
    slotFor(accepted);
    if (accepted == 0)
        return; // refused by the mask
    if (!BeginUserEdit())
        return;
    // Starting the edit may have shown the field again: place the character afresh.
    std::size_t pos = slotFor(accepted);
    if (accepted == 0)
        return;
    modified_ = true;
    std::u32string chars = chars_;
    // Blank the selection before placing the character, as its slot may lie inside the selection.
    for (int i = selStart_; i < selStart_ + selLength_; ++i)
        if (mask_.IsSlot(i))
            chars[i] = mask_.Blank();
    chars[pos] = accepted;
    Commit(std::move(chars), static_cast<int>(mask_.NextSlot(pos + 1)));
}

void TCustomEdit::DeleteBack() {
    if (selLength_ == 0 && selStart_ == 0)
        return;
    if (!BeginUserEdit())
        return;
    modified_ = true;
    if (selLength_ > 0) {
        ReplaceSelection({});
        return;
    }
    std::u32string chars = chars_;
    if (mask_.Empty()) {
        chars.erase(selStart_ - 1, 1);
        Commit(std::move(chars), selStart_ - 1);
        return;
    }
    // Literals are skipped: with the caret at 3 in "21:30" this blanks the 1 at position 1 and
    // puts the caret there.
    long slot = mask_.PrevSlot(selStart_);
    if (slot < 0)
        return;
    chars[slot] = mask_.Blank();
    Commit(std::move(chars), static_cast<int>(slot));
}

void TCustomEdit::DeleteForward() {
    if (selLength_ == 0 && selStart_ >= static_cast<int>(chars_.size()))
        return;
    if (!BeginUserEdit())
        return;
    modified_ = true;
    if (selLength_ > 0) {
        ReplaceSelection({});
        return;
    }
    std::u32string chars = chars_;
    if (mask_.Empty()) {
        chars.erase(selStart_, 1);
        Commit(std::move(chars), selStart_);
        return;
    }
    // The caret stays put and later characters do not move up; from a literal, the next slot is
    // the one blanked.
    std::size_t slot = mask_.NextSlot(selStart_);
    if (slot >= mask_.Length())
        return;
    chars[slot] = mask_.Blank();
    Commit(std::move(chars), selStart_);
}

void TCustomEdit::DefaultKeyDown(int& key, TShiftState shift) {
    int length = static_cast<int>(chars_.size());
    switch (key) {
    case VK_DELETE:
        if (!readOnly_)
            DeleteForward();
        key = 0;
        return;
    case VK_LEFT:
        SetSelStart(selStart_ - 1);
        key = 0;
        return;
    case VK_RIGHT:
        // With a selection the caret goes to its end: start 2 and length 3 give 5.
        SetSelStart(selStart_ + std::max(selLength_, 1));
        key = 0;
        return;
    case VK_HOME:
        SetSelStart(0);
        key = 0;
        return;
    case VK_END:
        SetSelStart(length);
        key = 0;
        return;
    default:
        TWinControl::DefaultKeyDown(key, shift);
    }
}

void TCustomEdit::DefaultKeyPress(char32_t& key) {
    if (key == 8) {
        if (!readOnly_)
            DeleteBack();
        return;
    }
    // Control characters are dropped here, so typing Enter adds nothing; TMemo catches it earlier
    // to insert a line break.
    if (key < 32 || readOnly_)
        return;
    InsertChar(key);
}

TEdit::TEdit(TComponent* owner, std::string name) : TCustomEdit(owner, std::move(name)) {}

TMaskEdit::TMaskEdit(TComponent* owner, std::string name) : TCustomEdit(owner, std::move(name)) {}

TMemo::TMemo(TComponent* owner, std::string name) : TCustomEdit(owner, std::move(name)) {}

// Splits at '\n' and strips a '\r' before it, then drops one empty last line: "a\r\nb\n" gives "a"
// and "b", and empty text gives no lines.
std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    std::string text = Text();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

void TMemo::DefaultKeyPress(char32_t& key) {
    if (key == 13) {
        if (!ReadOnly())
            InsertChar(U'\n');
        return;
    }
    TCustomEdit::DefaultKeyPress(key);
}
