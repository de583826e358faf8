#pragma once
// PostgreSQL's C API (libpq) on the connection SOCI holds, and the columns of its results for
// ReadAs and ReadNatural (columns.h): the read path that skips SOCI's holders.
//
// A column is read from its text form as SOCI reads it: integers (bool as 1 or 0, int2, int4,
// int8), doubles (float4, float8, numeric), date-times (timestamp, date: whole seconds, as
// SOCI's std::tm keeps them) and texts (everything else). The text form, not the binary one:
// PostgreSQL sends this 200-row, 51-column read faster as text (1.20 ms against 1.51 ms a
// query, bench/README.md), since each binary value is built as a value of its own first.
#include <libpq-fe.h>

#include <string>
#include <string_view>

#include "platform/sql/columns.h"

namespace soci {
class session;
}

namespace atesql {

// The native handle of a SOCI PostgreSQL session (the session must be one).
PGconn* PostgresHandle(soci::session& session);

// How a column's values come from the server, by the column's type.
enum class PgWire : unsigned char { Bool, Integer, Double, DateTime, Text };
PgWire PgWireOf(Oid type);

// The text form of a timestamp or a date ("YYYY-MM-DD[ HH:MM:SS[.ffffff][+zone]]") to whole
// seconds.
TDateTime PgTextDateTime(std::string_view text, const std::string& column);

// Column `column` of row `row` of a result in text form.
class PgColumn {
public:
    PgColumn(const PGresult* result, int row, int column, PgWire wire)
        : result_(result), row_(row), column_(column), wire_(wire) {}
    SqlColumnType Type() const {
        if (PQgetisnull(result_, row_, column_))
            return SqlColumnType::Null;
        switch (wire_) {
        case PgWire::Bool:
        case PgWire::Integer:
            return SqlColumnType::Integer;
        case PgWire::Double:
            return SqlColumnType::Double;
        case PgWire::DateTime:
            return SqlColumnType::DateTime;
        default:
            return SqlColumnType::Text;
        }
    }
    long long Integer() const;
    double Double() const;
    std::string_view Text() const {
        return {PQgetvalue(result_, row_, column_),
                static_cast<std::size_t>(PQgetlength(result_, row_, column_))};
    }
    TDateTime DateTime() const;
    std::string Name() const { return PQfname(result_, column_); }

private:
    const PGresult* result_;
    int row_;
    int column_;
    PgWire wire_;
};

} // namespace atesql
