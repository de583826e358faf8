#pragma once
// Date edits: a masked edit for "dd/mm/yyyy" that knows its date.
//
// Date() is the date typed (0 when the text is empty or not a date). OnDateChange fires when
// that date changes, by typing or by code. A valid date is shown in ValidColor (blue); the
// weekday names give the name of the day shown. CheckValidDate shows "'xx' não é uma data
// válida." as an error and aborts when the text is given but is no date.
#include <string>
#include <vector>

#include "platform/data/datetime.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/edit.h"

class TDateEditPlus : public TMaskEdit {
public:
    TDateEditPlus(TComponent* owner, std::string name);

    TDateTime Date() const;
    void SetDate(TDateTime date); // 0 empties the edit
    bool IsEmpty() const;
    bool IsValid() const; // empty or a date
    // Focus back to the edit, show the error and abort when the text is no date.
    void CheckValidDate();

    TColor ValidColor() const { return validColor_; }
    void SetValidColor(TColor color);
    const std::vector<std::string>& WeekDayNames() const { return dayNames_; }
    void SetWeekDayNames(std::vector<std::string> names) { dayNames_ = std::move(names); }
    std::string DayName() const; // of Date(); empty without a date

    TNotifyEvent OnDateChange;

protected:
    void Change() override;

private:
    void ShowValidity();
    TColor validColor_ = clBlue;
    TDateTime lastDate_ = 0;
    std::vector<std::string> dayNames_{"Domingo", "Segunda", "Terça", "Quarta",
                                       "Quinta",  "Sexta",   "Sábado"};
};

// The data-aware date edit: the date part of its date-time field.
class TDBDateEditPlus : public TDBEditOf<TDateEditPlus> {
public:
    TDBDateEditPlus(TComponent* owner, std::string name);

protected:
    std::string FieldText(TField& field, bool editing) const override;
    void WriteField(TField& field, const std::string& text) override;
};
