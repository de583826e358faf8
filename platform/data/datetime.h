#pragma once
// Date-times as the platform keeps them: days since 1899-12-30 as a double, the time of day as
// the fraction. Text forms: "dd/mm/yyyy", "hh:nn"; on the wire ISO 8601 local time, no zone.
#include <string>

using TDateTime = double;

// Raise EConvertError for an impossible date or time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second = 0, int millisecond = 0);
// The same of a date or time already checked (a valid date of the years 1 to 9999; hours,
// minutes, seconds and milliseconds in their ranges), without the checks and inline: for
// readers of thousands of dates.
inline TDateTime EncodeCheckedDate(int year, int month, int day) {
    // Days since 1970-01-01 of the proleptic Gregorian date, and 1970-01-01 as a TDateTime.
    const int y = year - (month <= 2);
    const int era = y / 400; // y >= 0
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned m = static_cast<unsigned>(month);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<double>(static_cast<long long>(era) * 146097 + doe - 719468 + 25569);
}
inline TDateTime EncodeCheckedTime(int hour, int minute, int second, int millisecond) {
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
}
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);

TDateTime DateOf(TDateTime value); // midnight of the same day
TDateTime TimeOf(TDateTime value); // the time of day alone, day 0
int DayOfWeek(TDateTime value);    // 1 = Sunday ... 7 = Saturday

std::string DateToStr(TDateTime value);     // "dd/mm/yyyy"
std::string TimeToStr(TDateTime value);     // "hh:nn"
std::string DateTimeToStr(TDateTime value); // "dd/mm/yyyy hh:nn:ss" (time left out at midnight)
// Parse the forms above; raise EConvertError with the text when it is not a valid date or time.
TDateTime StrToDate(const std::string& text);
TDateTime StrToTime(const std::string& text); // "hh:nn" or "hh:nn:ss"
bool TryStrToDate(const std::string& text, TDateTime& value);

// Format by pattern: d dd m mm yy yyyy h hh n nn s ss zzz; anything else is copied.
std::string FormatDateTime(const std::string& pattern, TDateTime value);

std::string DateTimeToIso(TDateTime value); // "2026-12-18T04:30:00" (".zzz" when there are ms)
TDateTime IsoToDateTime(const std::string& text); // also takes a bare "2026-12-18"
