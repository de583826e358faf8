// PostgreSQL's read path: the rows of a query go from libpq's result straight into the packet's
// variants, on the connection SOCI already holds. Why: SOCI's rowset turns every value into its
// own holder (a std::string, a std::tm) before the store reads it again into a variant
// (bench/README.md, "GetServPlano on PostgreSQL"). Here each statement is prepared once per
// connection (one round trip per call after that) and each value is read where libpq holds
// it. The packets equal those of the SOCI path (Connection::SociQuery): both read their
// columns through atesql::ReadAs, bind every parameter as its text by atesql::ParamKind, and
// let the server infer the types.
#include <charconv>
#include <memory>
#include <unordered_map>

#include "appserver/store.h"
#include "platform/sql/binding.h"
#include "platform/sql/pg_native.h"

namespace appserver {

namespace {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// The server's message, without the line breaks libpq ends it with.
std::string Message(PGconn* conn, const PGresult* result) {
    std::string text = result ? PQresultErrorMessage(result) : "";
    if (text.empty())
        text = PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "The database gave no answer" : text;
}

// The SQL with its placeholders (":name", in order of appearance) as $1, $2, ...; texts in
// quotes, quoted names and "::" casts are left as they are.
std::string Numbered(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 8);
    int next = 0;
    auto word = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    };
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = sql.find(c, i + 1);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
            out.append(sql.substr(i, stop - i));
            i = stop - 1;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            out += "::";
            ++i;
        } else if (c == ':' && i + 1 < sql.size() && word(sql[i + 1])) {
            while (i + 1 < sql.size() && word(sql[i + 1]))
                ++i;
            out += '$';
            out += std::to_string(++next);
        } else {
            out += c;
        }
    }
    return out;
}

class PgReader final : public RowReader {
public:
    explicit PgReader(Connection& connection)
        : conn_(atesql::PostgresHandle(connection.Session())) {}

    DataPacket Query(std::string_view sql, const std::vector<Variant>& params,
                     const std::vector<FieldDef>& fields) override {
        const Statement& st = Prepare(sql);
        if (st.parameters != static_cast<int>(params.size())) {
            throw EStoreError("The statement takes " + std::to_string(st.parameters) +
                              " parameters and was given " + std::to_string(params.size()));
        }
        const int width = static_cast<int>(fields.size());
        if (static_cast<int>(st.wires.size()) != width) {
            throw EStoreError("The query gives " + std::to_string(st.wires.size()) +
                              " columns for a packet of " + std::to_string(width) + " fields");
        }
        Result result = Execute(st, params);
        const PGresult* r = result.get();
        const int rows = PQntuples(r);
        DataPacket packet;
        packet.fields = fields;
        packet.rows.resize(static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            std::vector<Variant>& values = packet.rows[static_cast<std::size_t>(row)].values;
            values.reserve(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                values.push_back(atesql::ReadAs(
                    atesql::PgColumn(r, row, static_cast<int>(i), st.wires[i]), fields[i]));
            }
        }
        return packet;
    }

    bool Broken() const override { return PQstatus(conn_) == CONNECTION_BAD; }

private:
    struct Statement {
        std::string name;
        int parameters = 0;
        std::vector<atesql::PgWire> wires; // per column
    };

    // The connection's statement for this SQL, prepared and described on its first use.
    const Statement& Prepare(std::string_view sql) {
        if (auto it = statements_.find(sql); it != statements_.end())
            return it->second;
        Statement st;
        st.name = "ate_read_" + std::to_string(++prepared_);
        Result made(PQprepare(conn_, st.name.c_str(), Numbered(sql).c_str(), 0, nullptr));
        if (!made || PQresultStatus(made.get()) != PGRES_COMMAND_OK)
            throw EStoreError(Message(conn_, made.get()));
        Result described(PQdescribePrepared(conn_, st.name.c_str()));
        if (!described || PQresultStatus(described.get()) != PGRES_COMMAND_OK)
            throw EStoreError(Message(conn_, described.get()));
        st.parameters = PQnparams(described.get());
        for (int i = 0; i < PQnfields(described.get()); ++i)
            st.wires.push_back(atesql::PgWireOf(PQftype(described.get(), i)));
        return statements_.emplace(std::string(sql), std::move(st)).first->second;
    }

    // Runs the statement with every parameter as its text (a null as none), as SOCI sends
    // them: one round trip.
    Result Execute(const Statement& st, const std::vector<Variant>& params) {
        constexpr std::size_t kSlot = 32; // a number's or a date-time's text
        const std::size_t n = params.size();
        std::vector<const char*> values(n, nullptr);
        scratch_.resize(n * kSlot);
        for (std::size_t i = 0; i < n; ++i) {
            const Variant& v = params[i];
            char* slot = scratch_.data() + i * kSlot;
            switch (atesql::ParamKind(v, i)) {
            case atesql::SqlParamKind::Null:
                break;
            case atesql::SqlParamKind::Integer:
                *std::to_chars(slot, slot + kSlot - 1, atesql::ParamInteger(v)).ptr = '\0';
                values[i] = slot;
                break;
            case atesql::SqlParamKind::Double:
                *std::to_chars(slot, slot + kSlot - 1, v.AsDouble()).ptr = '\0';
                values[i] = slot;
                break;
            case atesql::SqlParamKind::Text:
                values[i] = v.TextRef().c_str();
                break;
            case atesql::SqlParamKind::DateTime: {
                char stamp[atesql::kSqlTimestampSize];
                const std::size_t size = atesql::FormatSqlTimestamp(v.AsDateTime(), stamp);
                std::copy(stamp, stamp + size, slot);
                slot[size] = '\0';
                values[i] = slot;
                break;
            }
            }
        }
        Result result(PQexecPrepared(conn_, st.name.c_str(), static_cast<int>(n), values.data(),
                                     nullptr, nullptr, 0));
        if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            const std::string message = Message(conn_, result.get());
            // A statement the server no longer has (or whose plan the schema changed) is
            // prepared again on the next call.
            DropStatement(st);
            throw EStoreError(message);
        }
        return result;
    }

    void DropStatement(const Statement& st) {
        for (auto it = statements_.begin(); it != statements_.end(); ++it) {
            if (&it->second == &st) {
                statements_.erase(it);
                return;
            }
        }
    }

    PGconn* conn_;
    int prepared_ = 0;
    std::vector<char> scratch_;
    std::unordered_map<std::string, Statement, StringHash, std::equal_to<>> statements_;
};

} // namespace

std::unique_ptr<RowReader> MakePgReader(Connection& connection) {
    return std::make_unique<PgReader>(connection);
}

} // namespace appserver
