#include "platform/sql/pg_native.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>

#include <charconv>

#include "platform/sql/sql_error.h"

namespace atesql {

namespace {

// PostgreSQL's type identifiers (pg_type.oid) of the types read here.
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

[[noreturn]] void RaiseValue(const std::string& column, std::string_view text, const char* wanted) {
    throw ESqlError("Column " + column + " holds \"" + std::string(text) + "\", not " + wanted);
}

} // namespace

// SOCI does not export its backend's type information, which the sanitizer's dynamic-type
// check of this downcast would need.
__attribute__((no_sanitize("vptr"))) PGconn* PostgresHandle(soci::session& session) {
    return static_cast<soci::postgresql_session_backend*>(session.get_backend())->conn_;
}

PgWire PgWireOf(Oid type) {
    switch (type) {
    case kBool:
        return PgWire::Bool;
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return PgWire::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return PgWire::Double;
    case kTimestamp:
    case kTimestampTz: // its text, in the session's zone, read without the zone as SOCI does
    case kDate:
        return PgWire::DateTime;
    default:
        return PgWire::Text;
    }
}

TDateTime PgTextDateTime(std::string_view text, const std::string& column) {
    // The date and the time to the second; a fraction and a zone after them are dropped.
    return SqlDateTime(text.substr(0, text.size() > 10 ? 19 : 10), column);
}

long long PgColumn::Integer() const {
    const std::string_view text = Text();
    if (wire_ == PgWire::Bool)
        return text == "t";
    long long value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        RaiseValue(Name(), text, "an integer");
    return value;
}

// The column's name is built only for a message: a packet reads thousands of values.
double PgColumn::Double() const {
    const std::string_view text = Text();
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size())
        return value; // also "NaN", "Infinity" and "-Infinity", as PostgreSQL writes them
    return SqlNumber(text, Name()); // raises, naming the column
}

TDateTime PgColumn::DateTime() const {
    static const std::string unnamed;
    const std::string_view text = Text();
    try {
        return PgTextDateTime(text, unnamed);
    } catch (const ESqlError&) {
    }
    return PgTextDateTime(text, Name()); // raises, naming the column
}

} // namespace atesql
