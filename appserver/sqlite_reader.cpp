// SQLite's read path: the rows of a query go straight from sqlite3_step into the packet's
// variants, on the native handle SOCI already holds. Why: this is the measured hot path of the
// plan reads. SOCI's rowset turns every value into its own holder (a std::string, a std::tm)
// before the store reads it again into a variant; for 200 rows of 51 columns that was about
// 0.5 ms of a 1.5 ms read (bench/README.md). Statements are prepared once per
// connection and kept; parameters are bound, as everywhere. The packets equal those of the
// SOCI path (Connection::SociQuery), which PostgreSQL keeps.
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "appserver/store.h"
#include "appserver/store_values.h"

namespace appserver {

namespace {

using namespace sqlite_api;

// The backend's typeinfo is not exported by the SOCI library, which the sanitizer's
// dynamic-type check would need for this downcast.
__attribute__((no_sanitize("vptr"))) sqlite3* NativeHandle(soci::session& session) {
    return static_cast<soci::sqlite3_session_backend*>(session.get_backend())->conn_;
}

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// Leaves a statement reset and unbound whatever happens, so that it holds no read lock and
// points at no caller's text between calls.
struct ResetGuard {
    sqlite3_stmt* statement;
    ~ResetGuard() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

std::string_view ColumnText(sqlite3_stmt* st, int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i))};
}

// The value of column `i` as its field's kind, as ReadColumn of the SOCI path reads it.
Variant ReadColumn(sqlite3_stmt* st, int i, const FieldDef& field) {
    const int type = sqlite3_column_type(st, i);
    if (type == SQLITE_NULL)
        return {};
    const bool text = type == SQLITE_TEXT || type == SQLITE_BLOB;
    switch (field.kind) {
    case FieldKind::Text: {
        std::string value = type == SQLITE_INTEGER ? std::to_string(sqlite3_column_int64(st, i))
                            : type == SQLITE_FLOAT ? FloatToStr(sqlite3_column_double(st, i))
                                                   : std::string(ColumnText(st, i));
        // A text of no more bytes than characters allowed needs no counting.
        const auto size = static_cast<std::size_t>(field.size);
        if (field.size > 0 && value.size() > size && Utf8Length(value) > size) {
            throw EStoreError("Column " + field.name + " holds \"" + value + "\", longer than " +
                              std::to_string(field.size) + " characters");
        }
        return Variant(std::move(value));
    }
    case FieldKind::Number:
        if (text)
            return ParseNumber(ColumnText(st, i), field.name);
        return sqlite3_column_double(st, i);
    case FieldKind::Integer:
    case FieldKind::SmallInt:
        if (type == SQLITE_INTEGER)
            return static_cast<long long>(sqlite3_column_int64(st, i));
        if (text) {
            return static_cast<long long>(std::llround(ParseNumber(ColumnText(st, i), field.name)));
        }
        return static_cast<long long>(std::llround(sqlite3_column_double(st, i)));
    case FieldKind::DateTime:
        return Variant::FromDateTime(ParseSqlDateTime(ColumnText(st, i), field.name));
    case FieldKind::Boolean: {
        if (text) {
            std::string_view t = ColumnText(st, i);
            return t == "1" || t == "t" || t == "true" || t == "S";
        }
        return sqlite3_column_double(st, i) != 0;
    }
    }
    return {};
}

class SqliteReader final : public RowReader {
public:
    explicit SqliteReader(Connection& connection) : db_(NativeHandle(connection.Session())) {}
    ~SqliteReader() override {
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
    }

    DataPacket Query(std::string_view sql, const std::vector<Variant>& params,
                     const std::vector<FieldDef>& fields) override {
        sqlite3_stmt* st = Prepare(sql);
        ResetGuard guard{st};
        Bind(st, params);
        const int width = static_cast<int>(fields.size());
        if (sqlite3_column_count(st) != width) {
            throw EStoreError("The query gives " + std::to_string(sqlite3_column_count(st)) +
                              " columns for a packet of " + std::to_string(width) + " fields");
        }
        DataPacket packet;
        packet.fields = fields;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throw EStoreError(sqlite3_errmsg(db_));
            PacketRow& row = packet.rows.emplace_back();
            row.values.reserve(width);
            for (int i = 0; i < width; ++i)
                row.values.push_back(ReadColumn(st, i, fields[i]));
        }
        return packet;
    }

private:
    // The connection's statement for this SQL, prepared on its first use.
    sqlite3_stmt* Prepare(std::string_view sql) {
        if (auto it = statements_.find(sql); it != statements_.end())
            return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            throw EStoreError(sqlite3_errmsg(db_));
        }
        statements_.emplace(std::string(sql), st);
        return st;
    }

    // Parameters in order of appearance, typed as the SOCI path binds them (a date-time as
    // the "YYYY-MM-DD HH:MM:SS" text the schema keeps). Texts stay the caller's until the
    // guard unbinds them.
    void Bind(sqlite3_stmt* st, const std::vector<Variant>& params) {
        const int count = sqlite3_bind_parameter_count(st);
        if (count != static_cast<int>(params.size())) {
            throw EStoreError("The statement takes " + std::to_string(count) +
                              " parameters and was given " + std::to_string(params.size()));
        }
        for (int i = 0; i < count; ++i) {
            const Variant& v = params[i];
            int rc = SQLITE_OK;
            switch (v.Type()) {
            case VarType::Null:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case VarType::Bool:
                rc = sqlite3_bind_int64(st, i + 1, v.AsBool() ? 1 : 0);
                break;
            case VarType::Integer:
                rc = sqlite3_bind_int64(st, i + 1, v.AsInteger());
                break;
            case VarType::Double:
                rc = sqlite3_bind_double(st, i + 1, v.AsDouble());
                break;
            case VarType::Text: {
                const std::string& text = v.TextRef();
                rc = sqlite3_bind_text(st, i + 1, text.data(), static_cast<int>(text.size()),
                                       SQLITE_STATIC);
                break;
            }
            case VarType::DateTime: {
                const std::tm tm = ToTm(v.AsDateTime());
                char text[32];
                const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                                            tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                            tm.tm_hour, tm.tm_min, tm.tm_sec);
                rc = sqlite3_bind_text(st, i + 1, text, n, SQLITE_TRANSIENT);
                break;
            }
            default:
                throw EStoreError("Parameter " + std::to_string(i + 1) + " is " +
                                  VarTypeName(v.Type()) + ", which a column cannot hold");
            }
            if (rc != SQLITE_OK)
                throw EStoreError(sqlite3_errmsg(db_));
        }
    }

    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*, StringHash, std::equal_to<>> statements_;
};

} // namespace

std::unique_ptr<RowReader> MakeSqliteReader(Connection& connection) {
    return std::make_unique<SqliteReader>(connection);
}

} // namespace appserver
