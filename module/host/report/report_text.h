#pragma once
// The texts of a report: values in a column's format, "{NAME}" references in band texts, and
// texts cut to a width with an ellipsis.
#include <functional>
#include <optional>
#include <string>

#include "platform/data/variant.h"

class TCanvas;

// A value as shown: null is empty; a date-time by the pattern of FormatDateTime (empty: the
// date, and the time when it has one); a number by the pattern of FormatFloat (empty: its
// shortest form); a text as it is.
std::string FormatReportValue(const Variant& value, const std::string& format);

// "{NAME}" or "{NAME:format}" replaced by the value `lookup` gives for NAME, in the format. A
// name `lookup` does not know stays in the text as written, so a mistake shows on the page.
using TReportLookup = std::function<std::optional<Variant>(const std::string& name)>;
std::string ExpandReportText(const std::string& text, const TReportLookup& lookup);

// The text when it fits `width` on the canvas with its current font; else its longest start
// that fits followed by "…" (whole code points, never a cut character).
std::string ElideText(TCanvas& canvas, const std::string& text, int width);
