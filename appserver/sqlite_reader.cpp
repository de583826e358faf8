// SQLite's read path: the rows of a query go straight from sqlite3_step into the packet's
// variants, on the native handle SOCI already holds. Why: this is the measured hot path of the
// plan reads. SOCI's rowset turns every value into its own holder (a std::string, a std::tm)
// before the store reads it again into a variant; for 200 rows of 51 columns that was about
// 0.5 ms of a 1.5 ms read (bench/README.md). Statements are prepared once per
// connection and kept; parameters are bound, as everywhere. The packets equal those of the
// SOCI path (Connection::SociQuery), which PostgreSQL keeps: both read their columns through
// atesql::ReadAs and bind by atesql::ParamKind.
#include <soci/soci.h>

#include <unordered_map>

#include "appserver/store.h"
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
                const std::string& text = v.TextRef();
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
};

} // namespace

std::unique_ptr<RowReader> MakeSqliteReader(Connection& connection) {
    return std::make_unique<SqliteReader>(connection);
}

} // namespace appserver
