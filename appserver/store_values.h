#pragma once
// Conversions between the store's columns and variants, shared by its two read paths.
#include <ctime>
#include <string>
#include <string_view>

#include "platform/data/datetime.h"

namespace appserver {

// Whole seconds: that is what both backends keep of a bound date-time.
std::tm ToTm(TDateTime value);
TDateTime FromTm(const std::tm& tm);
// "YYYY-MM-DD[ HH:MM[:SS[.fff]]]" (also with 'T'), as SQLite keeps date-times; raises
// EStoreError naming `field` for any other text.
TDateTime ParseSqlDateTime(std::string_view text, const std::string& field);
// A whole text as a number; raises EStoreError naming `field` otherwise.
double ParseNumber(std::string_view text, const std::string& field);

} // namespace appserver
