/*
 * Calculates with times written as HHMM text by turning them into minutes and back. Sums may pass
 * 24 hours, while differences wrap within one day; SubtHtoD gives the date that belongs to such a
 * wrapped difference.
 */
#include "module/host/hours.h"

#include <cmath>

#include "platform/data/exceptions.h"

namespace {
constexpr int kMinutesPerDay = 24 * 60;

// Rounds down where C++ division rounds toward zero: -60 over 1440 gives -1, not 0, which is what
// counts as the previous day.
int FloorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
} // namespace

int HHMMToMinutes(const std::string& hhmm) {
    std::string text = hhmm;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    if (text.empty())
        return 0;
    // Six digits at most keep the conversion and the multiplication by 60 well inside the int
    // range.
    bool digits = text.size() <= 6;
    for (char c : text)
        if (c < '0' || c > '9')
            digits = false;
    if (!digits || text.size() < 3)
        throw EConvertError("'" + hhmm + "' is not a time in the form HHMM");
    int minutes = std::stoi(text.substr(text.size() - 2));
    // The last two digits are minutes and the rest hours, so "130" is 1 hour 30, or 90 minutes.
    int hours = std::stoi(text.substr(0, text.size() - 2));
    if (minutes > 59)
        throw EConvertError("'" + hhmm + "' is not a time in the form HHMM");
    return hours * 60 + minutes;
}

std::string MinutesToHHMM(int minutes) {
    // Negative totals become "0000". Hours are not limited to 23: 1530 minutes give "2530".
    if (minutes < 0)
        minutes = 0;
    std::string hours = std::to_string(minutes / 60);
    std::string mins = std::to_string(minutes % 60);
    if (hours.size() < 2)
        hours = "0" + hours;
    if (mins.size() < 2)
        mins = "0" + mins;
    return hours + mins;
}

std::string SomaHtoH(const std::string& a, const std::string& b) {
    return MinutesToHHMM(HHMMToMinutes(a) + HHMMToMinutes(b));
}

std::string SubtHtoH(const std::string& a, const std::string& b) {
    int difference = HHMMToMinutes(a) - HHMMToMinutes(b);
    // "0100" minus "0200" is -60; adding one day gives 1380, so the result is "2300".
    return MinutesToHHMM(difference - FloorDiv(difference, kMinutesPerDay) * kMinutesPerDay);
}

TDateTime SubtHtoD(const std::string& hours, TDateTime date, const std::string& time) {
    int difference = HHMMToMinutes(time) - HHMMToMinutes(hours);
    // Counts back from time by hours: "0100" less "0200" falls on the day before date. The time
    // part of date is dropped.
    return DateOf(date) + FloorDiv(difference, kMinutesPerDay);
}
