/*
 * Keeps a masked text and the date it stands for in step. The text is the source: Date() parses it
 * on each call, and Change compares the outcome with lastDate_ to decide whether OnDateChange
 * fires. The data-aware edit maps an empty text to a null field and back.
 */
#include "module/host/date_edit.h"

#include "module/host/catalog.h"
#include "module/host/dialogs.h"
#include "platform/ui/dbedit_impl.h"

// Generates the template's members for this edit here, where dbedit_impl.h is included.
template class TDBEditOf<TDateEditPlus>;

namespace {
std::string InvalidDateText(const std::string& shown) {
    std::string text = "'%s' não é uma data válida.";
    if (HasEmbeddedCatalog("MensagensPadroes"))
        if (const std::string* own = EmbeddedCatalog("MensagensPadroes").Find("Data_Invalida"))
            text = *own;
    return FormatMsg(text, {shown});
}
} // namespace

TDateEditPlus::TDateEditPlus(TComponent* owner, std::string name)
    : TMaskEdit(owner, std::move(name)) {
    SetEditMask("!99/99/9999;1; ");
}

// The mask keeps its slashes in the text, so an edit nobody has filled in still holds blanks and
// slashes; these do not count as content.
bool TDateEditPlus::IsEmpty() const {
    return Text().find_first_not_of(" /") == std::string::npos;
}

TDateTime TDateEditPlus::Date() const {
    TDateTime value = 0;
    if (IsEmpty() || !TryStrToDate(Text(), value))
        return 0;
    return DateOf(value);
}

void TDateEditPlus::SetDate(TDateTime date) {
    SetText(date == 0 ? std::string() : DateToStr(date));
}

bool TDateEditPlus::IsValid() const {
    TDateTime value = 0;
    return IsEmpty() || TryStrToDate(Text(), value);
}

void TDateEditPlus::CheckValidDate() {
    if (IsValid())
        return;
    // The focus has to move first, because MensErro does not return.
    if (CanFocus())
        SetFocus();
    MensErro(InvalidDateText(EditText()));
}

void TDateEditPlus::SetValidColor(TColor color) {
    validColor_ = color;
    ShowValidity();
}

std::string TDateEditPlus::DayName() const {
    TDateTime date = Date();
    if (date == 0 || dayNames_.size() != 7)
        return {};
    // DayOfWeek counts from 1 for Sunday, so Sunday takes index 0, "Domingo".
    return dayNames_[DayOfWeek(date) - 1];
}

void TDateEditPlus::ShowValidity() {
    Font().SetColor(!IsEmpty() && IsValid() ? validColor_ : clWindowText);
}

// While a date is half typed, Date() stays 0 and no event fires. lastDate_ is updated before the
// event, so a handler that sets the same date again does not trigger it a second time.
void TDateEditPlus::Change() {
    ShowValidity();
    TMaskEdit::Change();
    TDateTime now = Date();
    if (now != lastDate_) {
        lastDate_ = now;
        if (OnDateChange)
            OnDateChange(this);
    }
}

TDBDateEditPlus::TDBDateEditPlus(TComponent* owner, std::string name)
    : TDBEditOf(owner, std::move(name)) {}

std::string TDBDateEditPlus::FieldText(TField& field, bool) const {
    return field.IsNull() ? std::string() : DateToStr(field.AsDateTime());
}

// A text that is no date leaves the field untouched, since MensErro aborts before the assignment.
void TDBDateEditPlus::WriteField(TField& field, const std::string& text) {
    TDateTime value = 0;
    if (text.find_first_not_of(" /") == std::string::npos) {
        field.Clear();
        return;
    }
    if (!TryStrToDate(text, value)) {
        MensErro(InvalidDateText(text));
    }
    field.SetAsDateTime(DateOf(value));
}
