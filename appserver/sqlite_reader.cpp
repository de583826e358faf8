// SQLite's read path: the rows of a query go straight from sqlite3_step into the packet's
// variants, on the native handle SOCI already holds. Why: this is the measured hot path of the
// plan reads. SOCI's rowset turns every value into its own holder (a std::string, a std::tm)
// before the store reads it again into a variant; for 200 rows of 51 columns that was about
// 0.5 ms of a 1.5 ms read (bench/README.md). Statements are prepared once per
// connection and kept; parameters are bound, as everywhere. The packets equal those of the
// SOCI path (Connection::SociQuery), which PostgreSQL keeps: both read their columns through
// atesql::ReadAs and bind by atesql::ParamKind.
//
// A read whose rows go straight into an answer (QueryJson) does not build the packet at all:
// each column is written as JSON from the bytes sqlite3_column_* gives, as the packet writer
// would write the variant ReadAs would have made of it. Building the 10,000 variants of a
// 200-service plan and walking them again to write them was half of the call's time. What the
// direct writer does not know how to write exactly as the packet path would (a double read as
// a text, a date-time not in the form SQLite keeps, a text too long for its field, a value that
// cannot be written) makes it give up and leave that query to the packet path, which then
// writes the same text or raises its own error.
#include <soci/soci.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "appserver/json_cells.h"
#include "appserver/store.h"
#include "platform/data/json_writer.h"
#include "platform/data/text.h"
#include "platform/sql/binding.h"
#include "platform/sql/sqlite_column.h"

namespace appserver {

namespace {

using namespace sqlite_api;

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// The direct writer leaves this row set to the packet path.
struct LeftToPacketPath {};

// The largest buffer of a direct read a connection keeps for the next.
constexpr std::size_t keptScratchBytes = 1024 * 1024;

std::string_view ValueText(sqlite3_value* v) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return {text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

// Column `i` of the current row as the packet writer writes the variant ReadAs reads. The
// column's value is taken once (each sqlite3_column_* call checks the statement and the
// connection again); the connection is this thread's alone.
void WriteCell(sqlite3_stmt* st, int i, const FieldDef& field, JsonCells& out) {
    sqlite3_value* v = sqlite3_column_value(st, i);
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return out.Literal("null");
    bool written = true;
    switch (field.kind) {
    case FieldKind::Text: {
        char digits[24];
        std::string_view text;
        if (type == SQLITE_INTEGER) {
            auto r = std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(v));
            text = std::string_view(digits, static_cast<std::size_t>(r.ptr - digits));
        } else if (type == SQLITE_FLOAT) {
            throw LeftToPacketPath{};
        } else {
            text = ValueText(v);
        }
        const auto size = static_cast<std::size_t>(field.size);
        if (field.size > 0 && text.size() > size && Utf8Length(text) > size)
            throw LeftToPacketPath{};
        written = out.String(text);
        break;
    }
    case FieldKind::Number:
        if (type == SQLITE_INTEGER)
            written = out.Double(static_cast<double>(sqlite3_value_int64(v)));
        else if (type == SQLITE_FLOAT)
            written = out.Double(sqlite3_value_double(v));
        else
            written = out.Double(atesql::SqlNumber(ValueText(v), field.name));
        break;
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        long long n;
        if (type == SQLITE_INTEGER)
            n = sqlite3_value_int64(v);
        else if (type == SQLITE_FLOAT)
            n = std::llround(sqlite3_value_double(v));
        else
            n = std::llround(atesql::SqlNumber(ValueText(v), field.name));
        if (field.kind == FieldKind::SmallInt && (n < -32768 || n > 32767))
            throw LeftToPacketPath{};
        out.Int(n);
        break;
    }
    case FieldKind::DateTime: {
        char iso[26];
        iso[0] = '"';
        const std::size_t n = type == SQLITE_INTEGER || type == SQLITE_FLOAT
                                  ? 0
                                  : IsoOfSqlText(ValueText(v), iso + 1);
        if (n == 0)
            throw LeftToPacketPath{};
        iso[n + 1] = '"';
        out.Literal(std::string_view(iso, n + 2)); // digits and separators: nothing to escape
        break;
    }
    case FieldKind::Boolean: {
        bool b;
        if (type == SQLITE_INTEGER)
            b = sqlite3_value_int64(v) != 0;
        else if (type == SQLITE_FLOAT)
            b = sqlite3_value_double(v) != 0;
        else
            b = atesql::SqlBoolean(ValueText(v), field.name);
        out.Literal(b ? "true" : "false");
        break;
    }
    default:
        throw LeftToPacketPath{};
    }
    if (!written) // a text that is not UTF-8, a number JSON cannot carry
        throw LeftToPacketPath{};
}

// Leaves a statement reset and unbound whatever happens, so that it holds no read lock and
// points at no caller's text between calls.
struct ResetGuard {
    sqlite3_stmt* statement;
    ~ResetGuard() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

class SqliteReader final : public RowReader {
public:
    explicit SqliteReader(Connection& connection)
        : db_(atesql::SqliteHandle(connection.Session())) {}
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
                row.values.push_back(atesql::ReadAs(atesql::SqliteColumn(st, i), fields[i]));
        }
        return packet;
    }

    std::size_t QueryJson(std::string_view sql, const std::vector<Variant>& params,
                          const std::vector<FieldDef>& fields, JsonWriter& out) override {
        const JsonWriter::Mark mark = out.GetMark();
        try {
            return WriteRows(sql, params, fields, out);
        } catch (...) {
            // Whatever stopped it (a value it leaves to the packet path, a value that cannot be
            // written, a failure of the store), the packet path writes the rows or raises.
            out.Rewind(mark);
        }
        return RowReader::QueryJson(sql, params, fields, out);
    }

private:
    std::size_t WriteRows(std::string_view sql, const std::vector<Variant>& params,
                          const std::vector<FieldDef>& fields, JsonWriter& out) {
        JsonCells cells(scratch_);
        if (!cells.PacketHead(fields))
            throw LeftToPacketPath{};
        sqlite3_stmt* st = Prepare(sql);
        ResetGuard guard{st};
        Bind(st, params);
        const int width = static_cast<int>(fields.size());
        if (sqlite3_column_count(st) != width)
            throw LeftToPacketPath{};
        std::size_t rows = 0;
        for (;;) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                throw LeftToPacketPath{};
            cells.Literal(rows == 0 ? "[" : ",[");
            for (int i = 0; i < width; ++i) {
                if (i > 0)
                    cells.Char(',');
                WriteCell(st, i, fields[i], cells);
            }
            cells.Char(']');
            ++rows;
        }
        cells.Literal("]}}");
        out.Raw(cells.Text());
        if (scratch_.capacity() > keptScratchBytes) // a rare huge answer is not kept
            std::string().swap(scratch_);
        return rows;
    }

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

    // Parameters in order of appearance, as atesql::SqlBindings binds them on the SOCI path.
    // Texts stay the caller's until the guard unbinds them.
    void Bind(sqlite3_stmt* st, const std::vector<Variant>& params) {
        const int count = sqlite3_bind_parameter_count(st);
        if (count != static_cast<int>(params.size())) {
            throw EStoreError("The statement takes " + std::to_string(count) +
                              " parameters and was given " + std::to_string(params.size()));
        }
        for (int i = 0; i < count; ++i) {
            const Variant& v = params[i];
            int rc = SQLITE_OK;
            switch (atesql::ParamKind(v, i)) {
            case atesql::SqlParamKind::Null:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case atesql::SqlParamKind::Integer:
                rc = sqlite3_bind_int64(st, i + 1, atesql::ParamInteger(v));
                break;
            case atesql::SqlParamKind::Double:
                rc = sqlite3_bind_double(st, i + 1, v.AsDouble());
                break;
            case atesql::SqlParamKind::Text: {
                const std::string_view text = v.TextRef();
                rc = sqlite3_bind_text(st, i + 1, text.data(), static_cast<int>(text.size()),
                                       SQLITE_STATIC);
                break;
            }
            case atesql::SqlParamKind::DateTime: {
                char stamp[atesql::kSqlTimestampSize];
                const std::size_t n = atesql::FormatSqlTimestamp(v.AsDateTime(), stamp);
                rc = sqlite3_bind_text(st, i + 1, stamp, static_cast<int>(n), SQLITE_TRANSIENT);
                break;
            }
            }
            if (rc != SQLITE_OK)
                throw EStoreError(sqlite3_errmsg(db_));
        }
    }

    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*, StringHash, std::equal_to<>> statements_;
    std::string scratch_; // the JSON of the last direct read, its memory kept for the next
};

} // namespace

std::unique_ptr<RowReader> MakeSqliteReader(Connection& connection) {
    return std::make_unique<SqliteReader>(connection);
}

} // namespace appserver
