/*
 * Reads result columns from SOCI rows and checks the texts that stand for numbers, dates and
 * booleans. ReadColumn wraps a row's column in a SociColumn and passes it to ReadAs, which follows
 * the field's kind, or to ReadNatural, which follows the database's type. ReadAs calls the Sql...
 * functions for texts, and a value that does not fit raises ESqlError naming the column.
 */
#include "platform/sql/columns.h"

#include <soci/soci.h>

#include <charconv>

#include "platform/sql/sql_error.h"

namespace atesql {

namespace {

// The names carry their article because they complete the sentence "Column x holds ..., not ...".
const char* TypeName(SqlColumnType type) {
    switch (type) {
    case SqlColumnType::Null:
        return "null";
    case SqlColumnType::Integer:
        return "an integer";
    case SqlColumnType::Double:
        return "a number";
    case SqlColumnType::Text:
        return "a text";
    case SqlColumnType::DateTime:
        return "a date-time";
    case SqlColumnType::Binary:
        break;
    }
    return "binary data";
}

[[noreturn]] void RaiseText(std::string_view text, const std::string& column, const char* wanted) {
    throw ESqlError("Column " + column + " holds \"" + std::string(text) + "\", not " + wanted);
}

// Integer widths are merged here, so SociColumn::Integer looks at the SOCI type again to fetch the
// value. Binary is refused by ReadAs for every field kind.
SqlColumnType TypeOf(soci::data_type type) {
    switch (type) {
    case soci::dt_string:
    case soci::dt_xml:
        return SqlColumnType::Text;
    case soci::dt_double:
        return SqlColumnType::Double;
    case soci::dt_integer:
    case soci::dt_long_long:
    case soci::dt_unsigned_long_long:
        return SqlColumnType::Integer;
    case soci::dt_date:
        return SqlColumnType::DateTime;
    case soci::dt_blob:
        break;
    }
    return SqlColumnType::Binary;
}

} // namespace

// Stricter than the parsing of a Variant's text: no blanks, plus sign or decimal comma. "12.5" is
// read, while "12,5" stops at the comma and raises, as does a number out of a double's range.
double SqlNumber(std::string_view text, const std::string& column) {
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        RaiseText(text, column, "a number");
    return value;
}

// Reads fields at fixed positions: "2024-05-17 08:30:15.25" gives 15 seconds and 250 milliseconds.
// Parts left out stay 0, so a date alone means midnight.
TDateTime SqlDateTime(std::string_view text, const std::string& column) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // Fails when the field runs past the end of the text or is not a number over its full length.
    auto num = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > text.size())
            return false;
        const auto r = std::from_chars(text.data() + pos, text.data() + pos + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + pos + len;
    };
    bool ok = text.size() >= 10 && num(0, 4, y) && text[4] == '-' && num(5, 2, mo) &&
              text[7] == '-' && num(8, 2, d);
    if (ok && text.size() > 10) {
        ok = (text[10] == ' ' || text[10] == 'T') && num(11, 2, h) && text.size() >= 16 &&
             text[13] == ':' && num(14, 2, mi);
        // A seconds field cut to one digit fails in num, since 17 + 2 exceeds the length.
        if (ok && text.size() > 16)
            ok = text[16] == ':' && num(17, 2, s);
        if (ok && text.size() > 19) {
            // A point needs at least one digit after it. Digits past the third are checked but
            // dropped: ".2567" gives 256.
            ok = text[19] == '.' && text.size() > 20;
            for (char c : text.substr(std::min<std::size_t>(20, text.size())))
                ok = ok && c >= '0' && c <= '9';
            // Milliseconds: the first three digits, padded.
            for (std::size_t k = 20; ok && k < 23; ++k)
                ms = ms * 10 + (k < text.size() ? text[k] - '0' : 0);
        }
    }
    if (ok) {
        // A conversion error from encoding is swallowed so that the caller gets the ESqlError
        // below, with the column and the text.
        try {
            return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
        } catch (const EConvertError&) {
        }
    }
    RaiseText(text, column, "a date-time");
}

// The comparison is exact: "s", "True" and an empty text raise.
bool SqlBoolean(std::string_view text, const std::string& column) {
    if (text == "1" || text == "t" || text == "true" || text == "S")
        return true;
    if (text == "0" || text == "f" || text == "false" || text == "N")
        return false;
    RaiseText(text, column, "a boolean (S or N, 1 or 0, t or f, true or false)");
}

// CheckTextSize comes here only when the bytes exceed a positive size. With size 5, "ação" has 6
// bytes but 4 characters, and passes.
void CheckCharacterCount(const std::string& text, const FieldDef& field) {
    if (Utf8Length(text) > static_cast<std::size_t>(field.size)) {
        throw ESqlError("Column " + field.name + " holds \"" + text + "\", longer than " +
                        std::to_string(field.size) + " characters");
    }
}

void RaiseNotReadable(SqlColumnType type, const std::string& column, const char* wanted) {
    throw ESqlError("Column " + column + " holds " + TypeName(type) + ", not " + wanted);
}

// The null indicator is looked at first, so a null is Null whatever type the column declares. The
// row is kept by reference and must outlive this object.
SociColumn::SociColumn(const soci::row& row, std::size_t index)
    : row_(row), index_(index), type_(row.get_indicator(index) == soci::i_null
                                          ? SqlColumnType::Null
                                          : TypeOf(row.get_properties(index).get_data_type())) {}

// Call only when Type() is Integer; the default branch is then dt_long_long.
long long SociColumn::Integer() const {
    switch (row_.get_properties(index_).get_data_type()) {
    case soci::dt_integer:
        return row_.get<int>(index_);
    case soci::dt_unsigned_long_long:
        return static_cast<long long>(row_.get<unsigned long long>(index_));
    default:
        return row_.get<long long>(index_);
    }
}

double SociColumn::Double() const {
    return row_.get<double>(index_);
}

std::string SociColumn::Text() const {
    return row_.get<std::string>(index_);
}

TDateTime SociColumn::DateTime() const {
    const std::tm t = row_.get<std::tm>(index_);
    // std::tm counts years from 1900 and months from 0: May 2024 is 124 and 4. It has no fraction
    // of a second.
    return EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
           EncodeTime(t.tm_hour, t.tm_min, t.tm_sec);
}

std::string SociColumn::Name() const {
    return row_.get_properties(index_).get_name();
}

Variant ReadColumn(const soci::row& row, std::size_t index, const FieldDef& field) {
    return ReadAs(SociColumn(row, index), field);
}

Variant ReadColumn(const soci::row& row, std::size_t index) {
    return ReadNatural(SociColumn(row, index));
}

// Uses the declared type and not the indicator, so a null in this row does not change the kind.
// Binary columns are shown as Text, though reading a value from one raises.
FieldKind ColumnKind(const soci::row& row, std::size_t index) {
    switch (TypeOf(row.get_properties(index).get_data_type())) {
    case SqlColumnType::Double:
        return FieldKind::Number;
    case SqlColumnType::Integer:
        return FieldKind::Integer;
    case SqlColumnType::DateTime:
        return FieldKind::DateTime;
    default:
        return FieldKind::Text;
    }
}

} // namespace atesql
