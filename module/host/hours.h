#pragma once
// Times of day as "HHMM" texts and the limit-hour arithmetic of the screens.
//
// A time text is digits, the last two the minutes (00-59), the rest the hours; an empty text
// is 00:00. Limits may be longer than a day ("4800"). Anything else raises EConvertError.
#include <string>

#include "platform/data/datetime.h"

// Minutes of a time text; raises EConvertError for a text that is not one.
int HHMMToMinutes(const std::string& hhmm);
// "HHMM" of a number of minutes (at least two hour digits; hours past 99 take more).
std::string MinutesToHHMM(int minutes);

// a + b, not wrapped at midnight: "2300" + "0200" is "2500", so comparing the sum with a
// time of the same day as whole numbers stays right after midnight.
std::string SomaHtoH(const std::string& a, const std::string& b);
// a - b as a time of day, wrapped into 00:00..23:59: "0030" - "0100" is "2330".
std::string SubtHtoH(const std::string& a, const std::string& b);
// The day (midnight) on which `time` on `date` minus `hours` falls: the date moved back one
// day for each midnight crossed ("0100" before "0030" is the day before; "0000" keeps it).
// Together with SubtHtoH it gives the moment exactly.
TDateTime SubtHtoD(const std::string& hours, TDateTime date, const std::string& time);
