/*
 * Converts between TDateTime and calendar parts, and between TDateTime and text. Decoding goes
 * through Split, which rounds to whole milliseconds and separates day from time, so the date and
 * time parts of one value agree with each other. FormatDateTime builds the text forms from those
 * parts. The parsers move a shared position through the text with ReadNumber, check the ranges,
 * and then encode. Failures raise EConvertError, except in TryStrToDate, which returns false for
 * text it cannot read.
 */
#include "platform/data/datetime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/data/exceptions.h"
#include "platform/data/text.h"

namespace {
constexpr std::int64_t MsPerDay = 86'400'000;
constexpr std::int64_t UnixEpochOffset = 25'569; // 1970-01-01 as a TDateTime

// Takes days since 1970-01-01 and counts years from 1 March, so that a leap day falls at the end
// of its year. For z = 0 the shifted count is 719468, giving era 4, day 135080 of the era, year
// 369 of the era, day 306 of the year and month index 10, which is 1 January 1970.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Subtracting 146096 first makes the division round down for negative counts, so doe stays
    // within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the right year even on
    // the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    year = static_cast<int>(y + (month <= 2));
}

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12 here; ValidDate tests it before calling, and its && order keeps a
    // bad month from indexing outside the table.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool ValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// Whole milliseconds since the epoch, so that 23:59:59.9995 becomes the next day, not 24:00.
std::int64_t TotalMs(TDateTime value) {
    return static_cast<std::int64_t>(std::llround(value * static_cast<double>(MsPerDay)));
}

void Split(TDateTime value, std::int64_t& days, std::int64_t& msOfDay) {
    std::int64_t total = TotalMs(value);
    days = total / MsPerDay;
    msOfDay = total % MsPerDay;
    if (msOfDay < 0) {
        msOfDay += MsPerDay;
        --days;
    }
}

std::string Two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Reads exactly `width` digits (or 1..width when !exact) starting at pos.
bool ReadNumber(const std::string& s, std::size_t& pos, int minWidth, int maxWidth, int& out) {
    // Succeeds with minWidth to maxWidth digits and leaves any further digit at pos for the caller
    // to refuse. Even on failure pos and out may have changed.
    int n = 0, v = 0;
    while (pos < s.size() && n < maxWidth && s[pos] >= '0' && s[pos] <= '9') {
        v = v * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    out = v;
    return n >= minWidth;
}

// Reads h:nn or hh:nn with optional seconds and stops after them; the caller must check that
// nothing follows. The result is a fraction of a day, so 12:30 gives 45000 / 86400, about 0.5208.
bool ParseTimeText(const std::string& s, std::size_t& pos, TDateTime& out) {
    int h, n, sec = 0;
    if (!ReadNumber(s, pos, 1, 2, h) || pos >= s.size() || s[pos] != ':')
        return false;
    ++pos;
    if (!ReadNumber(s, pos, 2, 2, n))
        return false;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!ReadNumber(s, pos, 2, 2, sec))
            return false;
    }
    if (h > 23 || n > 59 || sec > 59)
        return false;
    out = (h * 3600.0 + n * 60.0 + sec) / 86400.0;
    return true;
}
} // namespace

TDateTime EncodeDate(int year, int month, int day) {
    if (!ValidDate(year, month, day))
        throw EConvertError("Invalid date: " + std::to_string(day) + "/" + std::to_string(month) +
                            "/" + std::to_string(year));
    return EncodeCheckedDate(year, month, day);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        throw EConvertError("Invalid time: " + Two(hour) + ":" + Two(minute) + ":" + Two(second));
    return EncodeCheckedTime(hour, minute, second, millisecond);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    std::int64_t days, ms;
    Split(value, days, ms);
    CivilFromDays(days - UnixEpochOffset, year, month, day);
}

// Cuts the milliseconds of the day into parts: 45296789 gives 12, 34, 56 and 789. Because Split
// has already rounded, the hour cannot reach 24.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
    std::int64_t days, ms;
    Split(value, days, ms);
    hour = static_cast<int>(ms / 3'600'000);
    minute = static_cast<int>(ms / 60'000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    millisecond = static_cast<int>(ms % 1000);
}

// Uses the rounded day, so a value less than half a millisecond before midnight gives the next
// day.
TDateTime DateOf(TDateTime value) {
    std::int64_t days, ms;
    Split(value, days, ms);
    return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime value) {
    std::int64_t days, ms;
    Split(value, days, ms);
    return static_cast<double>(ms) / static_cast<double>(MsPerDay);
}

// Adding 7 keeps the sum positive for days before day 0. Day 0 gives 6 + 1 = 7, Saturday; day 1
// gives 1, Sunday; day -1 gives 6, Friday.
int DayOfWeek(TDateTime value) {
    std::int64_t days, ms;
    Split(value, days, ms);
    // 1899-12-30 was a Saturday.
    return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

// Minutes are n, since m is the month wherever it stands. Patterns have no quoting, so a pattern
// letter inside literal text is replaced too.
std::string FormatDateTime(const std::string& pattern, TDateTime value) {
    int y, m, d, h, n, s, z;
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, z);
    std::string out;
    std::size_t i = 0;
    // Measures the run of one letter in either case; c - 32 is its capital. A whole run yields one
    // value, so "dddd" prints the same as "dd".
    auto run = [&](char c) {
        std::size_t k = i;
        while (k < pattern.size() && (pattern[k] == c || pattern[k] == c - 32))
            ++k;
        return k - i;
    };
    while (i < pattern.size()) {
        char c = static_cast<char>(pattern[i] | 0x20);
        std::size_t len = (c >= 'a' && c <= 'z') ? run(c) : 0;
        char buf[16];
        if (c == 'y' && len >= 3) {
            std::snprintf(buf, sizeof buf, "%04d", y);
            out += buf;
        } else if (c == 'y' && len >= 1) {
            out += Two(y % 100);
        } else if (c == 'd' && len >= 1) {
            out += len >= 2 ? Two(d) : std::to_string(d);
        } else if (c == 'm' && len >= 1) {
            out += len >= 2 ? Two(m) : std::to_string(m);
        } else if (c == 'h' && len >= 1) {
            out += len >= 2 ? Two(h) : std::to_string(h);
        } else if (c == 'n' && len >= 1) {
            out += len >= 2 ? Two(n) : std::to_string(n);
        } else if (c == 's' && len >= 1) {
            out += len >= 2 ? Two(s) : std::to_string(s);
        } else if (c == 'z' && len >= 1) {
            std::snprintf(buf, sizeof buf, "%03d", z);
            out += buf;
        } else {
            out += pattern[i];
            // Moves on by one character: run was not called for a non-letter, so its length of 0
            // would loop forever. An unknown letter such as T is copied in its own case.
            len = 1;
        }
        i += len;
    }
    return out;
}

std::string DateToStr(TDateTime value) {
    return FormatDateTime("dd/mm/yyyy", value);
}
std::string TimeToStr(TDateTime value) {
    return FormatDateTime("hh:nn", value);
}
std::string DateTimeToStr(TDateTime value) {
    // An exact comparison works because TimeOf returns a whole number of milliseconds divided by
    // the day length, which is exactly 0 at midnight.
    if (TimeOf(value) == 0)
        return DateToStr(value);
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

// Allows an optional time after the date, and writes value only on success.
bool TryStrToDate(const std::string& text, TDateTime& value) {
    std::string s = Trim(text);
    std::size_t pos = 0;
    int d, m, y;
    if (!ReadNumber(s, pos, 1, 2, d) || pos >= s.size() || s[pos] != '/')
        return false;
    ++pos;
    if (!ReadNumber(s, pos, 1, 2, m) || pos >= s.size() || s[pos] != '/')
        return false;
    ++pos;
    std::size_t yearStart = pos;
    if (!ReadNumber(s, pos, 2, 4, y))
        return false;
    // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950. ReadNumber also lets three
    // digits through, so the width is tested here.
    if (pos - yearStart == 2)
        y += y < 50 ? 2000 : 1900;
    else if (pos - yearStart != 4)
        return false;
    // Must come before EncodeDate, which would throw where this function promises false.
    if (!ValidDate(y, m, d))
        return false;
    TDateTime time = 0;
    if (pos < s.size()) {
        if (s[pos] != ' ')
            return false;
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
        if (!ParseTimeText(s, pos, time) || pos != s.size())
            return false;
    }
    // The time is added as a positive fraction, as Split expects, also for dates before day 0.
    // "18/12/2026 06:00" gives 46374.25.
    value = EncodeDate(y, m, d) + time;
    return true;
}

// Keeps a time given with the date, so the result is not necessarily midnight.
TDateTime StrToDate(const std::string& text) {
    TDateTime value;
    if (!TryStrToDate(text, value))
        throw EConvertError("'" + text + "' is not a valid date");
    return value;
}

TDateTime StrToTime(const std::string& text) {
    std::string s = Trim(text);
    std::size_t pos = 0;
    TDateTime value;
    if (!ParseTimeText(s, pos, value) || pos != s.size())
        throw EConvertError("'" + text + "' is not a valid time");
    return value;
}

std::string DateTimeToIso(TDateTime value) {
    // The milliseconds are decoded first because they decide whether the pattern gets a fraction.
    int ms = 0, h, n, s;
    DecodeTime(value, h, n, s, ms);
    return FormatDateTime(ms ? "yyyy-mm-ddThh:nn:ss.zzz" : "yyyy-mm-ddThh:nn:ss", value);
}

// Stricter than the typed forms: fixed digit widths and no trimming, so surrounding spaces or a
// zone suffix are refused.
TDateTime IsoToDateTime(const std::string& text) {
    const std::string& s = text;
    std::size_t pos = 0;
    int y, m, d, h = 0, n = 0, sec = 0, ms = 0;
    // Throws on every call; the TDateTime return type just lets callers write return fail().
    auto fail = [&]() -> TDateTime {
        throw EConvertError("'" + text + "' is not an ISO 8601 date-time (yyyy-mm-ddThh:nn:ss)");
    };
    // The bounds test precedes s[pos++], so the separator is read and stepped over only when it
    // exists.
    if (!ReadNumber(s, pos, 4, 4, y) || pos >= s.size() || s[pos++] != '-')
        return fail();
    if (!ReadNumber(s, pos, 2, 2, m) || pos >= s.size() || s[pos++] != '-')
        return fail();
    if (!ReadNumber(s, pos, 2, 2, d))
        return fail();
    if (pos < s.size()) {
        if (s[pos] != 'T' && s[pos] != ' ')
            return fail();
        ++pos;
        if (!ReadNumber(s, pos, 2, 2, h) || pos >= s.size() || s[pos++] != ':')
            return fail();
        if (!ReadNumber(s, pos, 2, 2, n))
            return fail();
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!ReadNumber(s, pos, 2, 2, sec))
                return fail();
        }
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            std::size_t start = pos;
            if (!ReadNumber(s, pos, 1, 3, ms))
                return fail();
            // Scales a short fraction to milliseconds: ".5" becomes 500 and ".25" becomes 250. A
            // fourth digit stays unread and fails the end check below.
            for (std::size_t k = pos - start; k < 3; ++k)
                ms *= 10;
        }
        if (pos != s.size())
            return fail();
    }
    // Checked here so that the error quotes the whole text instead of the part that EncodeDate or
    // EncodeTime would reject.
    if (!ValidDate(y, m, d) || h > 23 || n > 59 || sec > 59)
        return fail();
    return EncodeDate(y, m, d) + EncodeTime(h, n, sec, ms);
}
