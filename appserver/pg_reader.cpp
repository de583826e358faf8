// PostgreSQL's read path: the rows of a query go from libpq's result straight into the packet's
// variants, on the connection SOCI already holds. Why: SOCI's rowset turns every value into its
// own holder (a std::string, a std::tm) before the store reads it again into a variant
// (bench/README.md, "GetServPlano on PostgreSQL"). Here each statement is prepared once per
// connection (one round trip per call after that), and the rows are read one by one as they
// arrive (libpq's single-row mode), each value where libpq holds it: the packet is built while
// PostgreSQL is still sending the rest, which is most of the query's time. The packets equal
// those of the SOCI path (Connection::SociQuery): both read their columns through
// atesql::ReadAs, bind every parameter as its text by atesql::ParamKind, and let the server
// infer the types.
#include <charconv>
#include <exception>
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
        Send(st, params);
        DataPacket packet;
        packet.fields = fields;
        // Every result of the query is taken, also after a failure, so that the connection is
        // ready for the next statement.
        std::exception_ptr failure;
        while (PGresult* raw = PQgetResult(conn_)) {
            Result result(raw);
            const ExecStatusType status = PQresultStatus(raw);
            if (failure)
                continue;
            if (status == PGRES_SINGLE_TUPLE) {
                try {
                    ReadRow(raw, st, fields, packet.rows.emplace_back().values);
                } catch (...) {
                    failure = std::current_exception();
                }
            } else if (status != PGRES_TUPLES_OK) {
                failure = std::make_exception_ptr(EStoreError(Message(conn_, raw)));
                // A statement the server no longer has (or whose plan the schema changed) is
                // prepared again on the next call.
                DropStatement(st);
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        return packet;
    }

private:
    struct Statement {
        std::string name;
        int parameters = 0;
        std::vector<atesql::PgWire> wires; // per column
    };

    static void ReadRow(const PGresult* result, const Statement& st,
                        const std::vector<FieldDef>& fields, std::vector<Variant>& values) {
        const std::size_t width = fields.size();
        values.reserve(width);
        for (std::size_t i = 0; i < width; ++i) {
            values.push_back(atesql::ReadAs(
                atesql::PgColumn(result, 0, static_cast<int>(i), st.wires[i]), fields[i]));
        }
    }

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

    // Sends the statement with every parameter as its text (a null as none), as SOCI sends
    // them, its rows to come one by one.
    void Send(const Statement& st, const std::vector<Variant>& params) {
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
        if (!PQsendQueryPrepared(conn_, st.name.c_str(), static_cast<int>(n), values.data(),
                                 nullptr, nullptr, 0))
            throw EStoreError(Message(conn_, nullptr));
        PQsetSingleRowMode(conn_);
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
