#pragma once
// Column `index` of a SQLite statement on its current row, for ReadAs and ReadNatural
// (columns.h): the fast read path reads the same values as SOCI's.
#include <string_view>

#include "platform/sql/columns.h"
#include "platform/sql/sqlite_native.h"

namespace atesql {

class SqliteColumn {
public:
    SqliteColumn(sqlite_api::sqlite3_stmt* statement, int index)
        : statement_(statement), index_(index), type_(TypeOf(statement, index)) {}
    SqlColumnType Type() const { return type_; }
    long long Integer() const { return sqlite_api::sqlite3_column_int64(statement_, index_); }
    double Double() const { return sqlite_api::sqlite3_column_double(statement_, index_); }
    std::string_view Text() const {
        const auto* text =
            reinterpret_cast<const char*>(sqlite_api::sqlite3_column_text(statement_, index_));
        return {text ? text : "",
                static_cast<std::size_t>(sqlite_api::sqlite3_column_bytes(statement_, index_))};
    }
    // SQLite keeps date-times as texts: a column is never one.
    TDateTime DateTime() const { return 0; }
    std::string Name() const { return sqlite_api::sqlite3_column_name(statement_, index_); }

private:
    static SqlColumnType TypeOf(sqlite_api::sqlite3_stmt* statement, int index) {
        switch (sqlite_api::sqlite3_column_type(statement, index)) {
        case SQLITE_NULL:
            return SqlColumnType::Null;
        case SQLITE_INTEGER:
            return SqlColumnType::Integer;
        case SQLITE_FLOAT:
            return SqlColumnType::Double;
        default: // text, and a blob read as its bytes
            return SqlColumnType::Text;
        }
    }
    sqlite_api::sqlite3_stmt* statement_;
    int index_;
    SqlColumnType type_;
};

} // namespace atesql
