#pragma once
// A column of a result as a variant, the same on every backend and read path. A column is read
// either as the kind of the field that shows it, or as what the database says it is.
//
// As a field's kind (ReadAs):
//   Text       a text as it is; a number in its shortest form; a date-time as the text
//              "YYYY-MM-DD HH:MM:SS" that SQLite keeps (so both backends give the same text).
//              A text over the field's size (in characters) raises.
//   Number     a number; a text that is a whole number ("12.5") is parsed.
//   Integer,   a number rounded to the nearest integer; a text is parsed and rounded.
//   SmallInt
//   DateTime   a date-time; a text "YYYY-MM-DD[ HH:MM[:SS[.fff]]]" (also with 'T'), as SQLite
//              keeps date-times.
//   Boolean    a number: not zero; a text: "1", "t", "true" or "S" (sim) are true, "0", "f",
//              "false" or "N" (não) false, any other text raises.
// A null is null whatever the kind; anything else raises ESqlError naming the column.
//
// A column source provides Type(), Integer(), Double(), Text() (a std::string or a view),
// DateTime() and Name(); SociColumn is SOCI's, SqliteColumn (sqlite_column.h) SQLite's own.
#include <cmath>
#include <string>
#include <string_view>

#include "platform/data/data_packet.h"
#include "platform/data/datetime.h"
#include "platform/data/variant.h"
#include "platform/sql/binding.h"

namespace soci {
class row;
}

namespace atesql {

enum class SqlColumnType { Null, Integer, Double, Text, DateTime, Binary };

// The value rules of the texts; each raises ESqlError naming `column` for any other text.
double SqlNumber(std::string_view text, const std::string& column);
TDateTime SqlDateTime(std::string_view text, const std::string& column);
bool SqlBoolean(std::string_view text, const std::string& column);
// Raises when the text is longer than the field allows. A text of no more bytes than the
// characters allowed needs no counting (the hot path: no call).
void CheckCharacterCount(const std::string& text, const FieldDef& field);
inline void CheckTextSize(const std::string& text, const FieldDef& field) {
    if (field.size > 0 && text.size() > static_cast<std::size_t>(field.size))
        CheckCharacterCount(text, field);
}
[[noreturn]] void RaiseNotReadable(SqlColumnType type, const std::string& column,
                                   const char* wanted);

template <class Column> Variant ReadAs(const Column& column, const FieldDef& field) {
    const SqlColumnType type = column.Type();
    if (type == SqlColumnType::Null)
        return {};
    switch (field.kind) {
    case FieldKind::Text: {
        std::string text;
        switch (type) {
        case SqlColumnType::Integer:
            text = std::to_string(column.Integer());
            break;
        case SqlColumnType::Double:
            text = FloatToStr(column.Double());
            break;
        case SqlColumnType::DateTime: {
            char stamp[kSqlTimestampSize];
            text.assign(stamp, FormatSqlTimestamp(column.DateTime(), stamp));
            break;
        }
        case SqlColumnType::Text:
            text = std::string(column.Text());
            break;
        default:
            RaiseNotReadable(type, field.name, "a text");
        }
        CheckTextSize(text, field);
        return Variant(std::move(text));
    }
    case FieldKind::Number:
        switch (type) {
        case SqlColumnType::Integer:
            return static_cast<double>(column.Integer());
        case SqlColumnType::Double:
            return column.Double();
        case SqlColumnType::Text:
            return SqlNumber(column.Text(), field.name);
        default:
            RaiseNotReadable(type, field.name, "a number");
        }
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        switch (type) {
        case SqlColumnType::Integer:
            return static_cast<long long>(column.Integer());
        case SqlColumnType::Double:
            return static_cast<long long>(std::llround(column.Double()));
        case SqlColumnType::Text:
            return static_cast<long long>(std::llround(SqlNumber(column.Text(), field.name)));
        default:
            RaiseNotReadable(type, field.name, "an integer");
        }
    case FieldKind::DateTime:
        switch (type) {
        case SqlColumnType::DateTime:
            return Variant::FromDateTime(column.DateTime());
        case SqlColumnType::Text:
            return Variant::FromDateTime(SqlDateTime(column.Text(), field.name));
        default:
            RaiseNotReadable(type, field.name, "a date-time");
        }
    case FieldKind::Boolean:
        switch (type) {
        case SqlColumnType::Integer:
            return column.Integer() != 0;
        case SqlColumnType::Double:
            return column.Double() != 0;
        case SqlColumnType::Text:
            return SqlBoolean(column.Text(), field.name);
        default:
            RaiseNotReadable(type, field.name, "a boolean");
        }
    }
    return {};
}

// The value as the database gives it: integer, double, text or date-time.
template <class Column> Variant ReadNatural(const Column& column) {
    switch (column.Type()) {
    case SqlColumnType::Null:
        return {};
    case SqlColumnType::Integer:
        return static_cast<long long>(column.Integer());
    case SqlColumnType::Double:
        return column.Double();
    case SqlColumnType::Text:
        return Variant(std::string(column.Text()));
    case SqlColumnType::DateTime:
        return Variant::FromDateTime(column.DateTime());
    case SqlColumnType::Binary:
        break;
    }
    RaiseNotReadable(SqlColumnType::Binary, column.Name(), "a value");
}

// Column `index` of a SOCI row.
class SociColumn {
public:
    SociColumn(const soci::row& row, std::size_t index);
    SqlColumnType Type() const { return type_; }
    long long Integer() const;
    double Double() const;
    std::string Text() const;
    TDateTime DateTime() const;
    std::string Name() const;

private:
    const soci::row& row_;
    std::size_t index_;
    SqlColumnType type_;
};

Variant ReadColumn(const soci::row& row, std::size_t index, const FieldDef& field);
Variant ReadColumn(const soci::row& row, std::size_t index);
// The kind of field that shows column `index` as the database describes it.
FieldKind ColumnKind(const soci::row& row, std::size_t index);

} // namespace atesql
