/*
 * Turns typed text and variants into the value a field of a given kind stores, with null standing
 * for "no value". ConvertForField dispatches on the type of the incoming value and hands text to
 * ParseFieldText; other types are converted directly or refused. Both raise EConvertError naming
 * the field, while AdaptLoadedValue reports failure by its result. No state is kept between calls.
 */
#include "platform/data/dataset_values.h"

#include <charconv>
#include <cmath>

#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"
#include "platform/data/text.h"

namespace {
bool ParseDecimal(const std::string& text, double& out) {
    std::string s = Trim(text);
    if (s.empty())
        return false;
    // Typed numbers come with a comma or a point as the decimal separator.
    for (char& c : s)
        if (c == ',')
            c = '.';
    // from_chars takes no leading plus, so it is skipped by hand. A lone "+" leaves an empty range
    // and fails.
    const char* first = s.data();
    const char* last = s.data() + s.size();
    if (*first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, out);
    // The whole text must be consumed: "1.234,5" has become "1.234.5", parsing stops at the second
    // point and the text is refused, so thousands separators don't pass. from_chars accepts "inf"
    // and "nan", hence the isfinite test.
    return ec == std::errc() && end == last && std::isfinite(out);
}

[[noreturn]] void NotA(const std::string& text, const char* what, const FieldDef& def) {
    throw EConvertError("'" + text + "' is not a valid " + what + " for field " + def.name);
}

[[noreturn]] void CannotHold(const Variant& value, const FieldDef& def) {
    throw EConvertError("Field " + def.name + " (" + FieldKindName(def.kind) + ") cannot hold " +
                        value.DebugString() + " (" + VarTypeName(value.Type()) + ")");
}

Variant WholeNumber(double value, const Variant& source, const FieldDef& def) {
    if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
        CannotHold(source, def);
    return Variant(static_cast<long long>(std::nearbyint(value)));
}
} // namespace

Variant ParseFieldText(const std::string& text, const FieldDef& def) {
    // Empty text means null for every kind, Text included. Blanks alone stay as text in a Text
    // field, give null for DateTime and raise for the other kinds.
    if (text.empty())
        return {};
    switch (def.kind) {
    case FieldKind::Text:
        return Variant(text);
    case FieldKind::Number: {
        double d;
        if (!ParseDecimal(text, d))
            NotA(text, "number", def);
        return Variant(d);
    }
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        double d;
        // Typed fractions are refused, not rounded as WholeNumber does: "2,0" gives 2, "2,5"
        // raises.
        if (!ParseDecimal(text, d) || d != std::trunc(d) || std::fabs(d) > 9.2e18)
            NotA(text, "whole number", def);
        return Variant(static_cast<long long>(d));
    }
    case FieldKind::DateTime: {
        if (Trim(text).empty())
            return {};
        TDateTime value;
        if (TryStrToDate(text, value))
            return Variant::FromDateTime(value);
        // Text that is no date may still be a time. StrToTime's own error is replaced by one that
        // names the field.
        try {
            return Variant::FromDateTime(StrToTime(text));
        } catch (const EConvertError&) {
            NotA(text, "date (dd/mm/yyyy)", def);
        }
    }
    case FieldKind::Boolean: {
        std::string t = FoldCase(Trim(text));
        if (t == "true" || t == "1" || t == "sim" || t == "s")
            return Variant(true);
        if (t == "false" || t == "0" || t == "não" || t == "n")
            return Variant(false);
        NotA(text, "boolean", def);
    }
    }
    NotA(text, "value", def);
}

Variant ConvertForField(const Variant& value, const FieldDef& def) {
    switch (value.Type()) {
    case VarType::Null:
        return {};
    case VarType::Text:
        return ParseFieldText(value.AsString(), def);
    case VarType::Array:
    case VarType::Packet:
        CannotHold(value, def);
    default:
        break;
    }
    switch (def.kind) {
    case FieldKind::Text:
        return Variant(value.AsString());
    case FieldKind::Number:
        if (value.Type() == VarType::Bool)
            CannotHold(value, def);
        return Variant(value.AsDouble());
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        if (value.Type() == VarType::Integer)
            return value;
        if (value.Type() == VarType::Double)
            return WholeNumber(value.AsDouble(), value, def);
        CannotHold(value, def);
    case FieldKind::DateTime:
        if (value.Type() == VarType::Bool)
            CannotHold(value, def);
        return Variant::FromDateTime(value.AsDateTime());
    case FieldKind::Boolean:
        if (value.Type() == VarType::Bool || value.Type() == VarType::Integer)
            return Variant(value.AsBool());
        CannotHold(value, def);
    }
    CannotHold(value, def);
}

// Narrows a whole double to an integer in place. Returns false, leaving the value untouched, for a
// fraction, NaN or a number out of range. True for other combinations only means nothing needed
// adapting, not that the type suits the field.
bool AdaptLoadedValue(Variant& value, const FieldDef& def) {
    if ((def.kind == FieldKind::Integer || def.kind == FieldKind::SmallInt) &&
        value.Type() == VarType::Double) {
        double d = value.AsDouble();
        if (d != std::trunc(d) || std::fabs(d) > 9.2e18)
            return false;
        value = Variant(static_cast<long long>(d));
        return true;
    }
    return true;
}

// Lowercases ASCII and the accented Latin-1 capitals in UTF-8, keeping the byte length; other
// characters pass unchanged. "NÃO" holds C3 83 for its Ã, which becomes C3 A3, so it matches
// "não".
std::string FoldCase(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00C0..U+00DE are the capitals of U+00E0..U+00FE, but for U+00D7 (×).
            unsigned char next = static_cast<unsigned char>(out[i + 1]);
            // In both ranges the small letter is 32 above the capital. Without the 0x97 exception
            // × would turn into ÷.
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                out[i + 1] = static_cast<char>(next + 32);
            ++i;
        }
    }
    return out;
}
