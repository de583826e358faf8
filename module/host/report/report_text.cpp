/*
 * Turns report values and band texts into the strings drawn on a page. Expanding a text finds each
 * {NAME} or {NAME:format} reference, asks the caller's lookup for its value and formats that value
 * the same way a value passed in directly is formatted. Shortening a text to a width is separate
 * and depends on the canvas's measurements. No state is kept between calls.
 */
#include "module/host/report/report_text.h"

#include <cmath>

#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"
#include "platform/data/field.h"
#include "platform/data/text.h"
#include "platform/ui/canvas.h"

namespace {

// A date-time the database gave as text ("2026-12-18 09:30:00", "2026-12-18").
bool TextDateTime(std::string_view text, TDateTime& value) {
    auto digits = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i)
            if (i >= text.size() || text[i] < '0' || text[i] > '9')
                return false;
        return true;
    };
    bool date = text.size() >= 10 && digits(0, 4) && text[4] == '-' && digits(5, 2) &&
                text[7] == '-' && digits(8, 2);
    // Past ten characters, the text must run at least to the minutes, so "2026-12-18 09" stays
    // plain text.
    if (!date || (text.size() > 10 && !(text.size() >= 16 && (text[10] == ' ' || text[10] == 'T') &&
                                        digits(11, 2) && text[13] == ':' && digits(14, 2))))
        return false;
    try {
        std::string iso(text);
        if (iso.size() > 10)
            iso[10] = 'T';
        value = IsoToDateTime(iso);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

std::string FormatReportValue(const Variant& value, const std::string& format) {
    // Date-like text is formatted again as a real date-time, so columns the database returns as
    // text obey date formats too.
    if (TDateTime t; value.Type() == VarType::Text && TextDateTime(value.TextRef(), t))
        return FormatReportValue(Variant::FromDateTime(t), format);
    switch (value.Type()) {
    case VarType::Null:
        return {};
    case VarType::DateTime: {
        TDateTime t = value.AsDateTime();
        if (!format.empty())
            return FormatDateTime(format, t);
        // Without a format, a time of exactly midnight shows the date alone.
        return TimeOf(t) == 0 ? DateToStr(t) : FormatDateTime("dd/mm/yyyy hh:nn", t);
    }
    case VarType::Integer:
    case VarType::Double:
        return format.empty() ? value.AsString() : FormatFloat(format, value.AsDouble());
    default:
        return value.AsString();
    }
}

std::string ExpandReportText(const std::string& text, const TReportLookup& lookup) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t open = text.find('{', i);
        if (open == std::string::npos)
            break;
        std::size_t close = text.find('}', open);
        if (close == std::string::npos)
            break;
        out.append(text, i, open - i);
        std::string inside = text.substr(open + 1, close - open - 1);
        std::string name = inside, format;
        // Only the first colon splits, so {X:hh:nn} keeps "hh:nn" as its format.
        if (std::size_t colon = inside.find(':'); colon != std::string::npos) {
            name = inside.substr(0, colon);
            format = inside.substr(colon + 1);
        }
        std::optional<Variant> value = name.empty() ? std::nullopt : lookup(name);
        // An unknown name stays in the output with its braces, while a known null prints nothing.
        // Inserted values are not scanned again for references.
        if (value)
            out += FormatReportValue(*value, format);
        else
            out.append(text, open, close - open + 1);
        i = close + 1;
    }
    // Also copies the remainder unchanged when a brace is never closed.
    out.append(text, i, std::string::npos);
    return out;
}

std::string ElideText(TCanvas& canvas, const std::string& text, int width) {
    if (canvas.TextWidth(text) <= width)
        return text;
    static const std::string ellipsis = "…";
    std::u32string chars = Utf8ToU32(text);
    // The longest start that fits with the ellipsis: widths grow with the length.
    std::size_t low = 0, high = chars.size();
    while (low < high) {
        // Rounds up so the search ends: with low 3 and high 4, rounding down would retry 3
        // forever.
        std::size_t mid = (low + high + 1) / 2;
        if (canvas.TextWidth(U32ToUtf8(chars.substr(0, mid)) + ellipsis) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    std::u32string start = chars.substr(0, low);
    while (!start.empty() && start.back() == U' ')
        start.pop_back();
    // When no character fits, the ellipsis alone is returned, even if it is wider than the width.
    return U32ToUtf8(start) + ellipsis;
}
