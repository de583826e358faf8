/*
 * Copies variants into variables that a SOCI statement refers to. ParamKind picks how each value
 * travels, Set stores it, and Bind hands the variable to the statement. To run the statement
 * again, Assign overwrites the same variables, which is valid only for parameters with the same
 * ParamSignature.
 */
#include "platform/sql/binding.h"

#include <cmath>
#include <cstdio>

#include "platform/data/datetime.h"
#include "platform/sql/sql_error.h"

namespace atesql {

SqlParamKind ParamKind(const Variant& value, std::size_t index) {
    switch (value.Type()) {
    case VarType::Null:
        return SqlParamKind::Null;
    case VarType::Bool:
    case VarType::Integer:
        return SqlParamKind::Integer;
    case VarType::Double:
        return SqlParamKind::Double;
    case VarType::Text:
        return SqlParamKind::Text;
    case VarType::DateTime:
        return SqlParamKind::DateTime;
    default:
        break;
    }
    // The index counts from 0 and the message from 1.
    throw ESqlError("Parameter " + std::to_string(index + 1) + " is " + VarTypeName(value.Type()) +
                    ", which a column cannot hold");
}

// Expects a boolean or an integer: a null would come out as 0, not NULL.
long long ParamInteger(const Variant& value) {
    if (value.Type() == VarType::Bool)
        return value.AsBool() ? 1 : 0;
    return value.AsInteger();
}

std::size_t FormatSqlTimestamp(TDateTime value, char (&out)[kSqlTimestampSize]) {
    // Whole seconds: that is what both backends keep of a bound date-time.
    const TDateTime rounded = std::round(value * 86400.0) / 86400.0;
    // The fields are decoded after rounding, so 23:59:59.6 carries into 00:00:00 of the next day
    // and does not show 60 seconds.
    int year, month, day, hour, minute, second, ms;
    DecodeDate(rounded, year, month, day);
    DecodeTime(rounded, hour, minute, second, ms);
    if (year < 1 || year > 9999) {
        const int n = std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", year, month,
                                    day, hour, minute, second);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // The same text without the formatter (every call of a read binds its day).
    char* p = out;
    // Fills the digits from the right, padding with zeros: 5 in width 2 gives "05". A value wider
    // than its width would lose its leading digits, hence the year test above.
    auto digits = [&p](int v, int width) {
        for (int i = width - 1; i >= 0; --i, v /= 10)
            p[i] = static_cast<char>('0' + v % 10);
        p += width;
    };
    digits(year, 4);
    *p++ = '-';
    digits(month, 2);
    *p++ = '-';
    digits(day, 2);
    *p++ = ' ';
    digits(hour, 2);
    *p++ = ':';
    digits(minute, 2);
    *p++ = ':';
    digits(second, 2);
    *p = '\0';
    return static_cast<std::size_t>(p - out);
}

// Letters follow VarType, not SqlParamKind: an integer, a text and a null give "cea", and a
// boolean differs from an integer although both bind as integers.
std::string ParamSignature(const std::vector<Variant>& params) {
    std::string out;
    out.reserve(params.size());
    for (const Variant& v : params)
        out += static_cast<char>('a' + static_cast<int>(v.Type()));
    return out;
}

// Only the null case touches the indicator, so a slot bound as null stays null. This is why new
// values must keep the signature.
void SqlBindings::Set(Value& bound, const Variant& value, SqlParamKind kind) {
    switch (kind) {
    case SqlParamKind::Null:
        bound.indicator = soci::i_null;
        break;
    case SqlParamKind::Integer:
        bound.integer = ParamInteger(value);
        break;
    case SqlParamKind::Double:
        bound.number = value.AsDouble();
        break;
    case SqlParamKind::Text:
        bound.text = value.TextRef();
        break;
    case SqlParamKind::DateTime: {
        char stamp[kSqlTimestampSize];
        bound.text.assign(stamp, FormatSqlTimestamp(value.AsDateTime(), stamp));
        break;
    }
    }
}

void SqlBindings::Bind(soci::statement& statement, const std::vector<Variant>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const SqlParamKind kind = ParamKind(params[i], i);
        // A deque does not move its elements when it grows at the end; a vector could, leaving
        // SOCI with dangling references.
        Value& bound = values_.emplace_back();
        Set(bound, params[i], kind);
        switch (kind) {
        case SqlParamKind::Integer:
            statement.exchange(soci::use(bound.integer, bound.indicator));
            break;
        case SqlParamKind::Double:
            statement.exchange(soci::use(bound.number, bound.indicator));
            break;
        // Date-times travel as text, and a null needs some variable to carry its indicator, so
        // both use the string.
        default:
            statement.exchange(soci::use(bound.text, bound.indicator));
            break;
        }
    }
}

void SqlBindings::Assign(const std::vector<Variant>& params) {
    // Slots match parameters by position from the first one, so one object serves one Bind.
    for (std::size_t i = 0; i < params.size() && i < values_.size(); ++i)
        Set(values_[i], params[i], ParamKind(params[i], i));
}

} // namespace atesql
