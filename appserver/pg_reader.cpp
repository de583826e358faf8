// PostgreSQL's read path: the rows of a query go from libpq's result straight into the packet's
// variants, on the connection SOCI already holds. Why: SOCI's rowset turns every value into its
// own holder (a std::string, a std::tm) before the store reads it again into a variant
// (bench/README.md, "GetServPlano on PostgreSQL"). Here each statement is prepared once per
// connection (one round trip per call after that) and each value is read where libpq holds
// it. The packets equal those of the SOCI path (Connection::SociQuery): both read their
// columns through atesql::ReadAs, bind every parameter as its text by atesql::ParamKind, and
// let the server infer the types.
//
// A read whose rows go straight into an answer (QueryJson) does not build the packet: each
// value is written as JSON from the text libpq holds, as the packet writer would write the
// variant ReadAs would have made of it (a half of the call's time on SQLite, and 0.4 to
// 0.75 ms of a 200-service plan here). What the direct writer does not write exactly as the
// packet path would (a double read as a text, a date-time of another form, a text too long
// for its field, a value that cannot be written) makes it give up and leave the query to the
// packet path, which writes the same text or raises its own error. The store's own failures
// (preparing, running) are raised as they are, as the packet path raises them.
#include <charconv>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "appserver/json_cells.h"
#include "appserver/store.h"
#include "platform/data/json_codec.h"
#include "platform/data/json_writer.h"
#include "platform/data/text.h"
#include "platform/sql/binding.h"
#include "platform/sql/pg_native.h"
#include "platform/sql/sql_error.h"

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

// The direct writer leaves this row set to the packet path.
struct LeftToPacketPath {};

// The largest buffer of a direct read a connection keeps for the next.
constexpr std::size_t keptScratchBytes = 1024 * 1024;

// A timestamp's or a date's text to the second, as PgTextDateTime reads it.
std::string_view ToTheSecond(std::string_view text) {
    return text.substr(0, text.size() > 10 ? 19 : 10);
}

// The value of `column` as the packet writer writes the variant ReadAs reads of it.
void WriteCell(const atesql::PgColumn& column, const FieldDef& field, JsonCells& out) {
    const atesql::SqlColumnType type = column.Type();
    if (type == atesql::SqlColumnType::Null)
        return out.Literal("null");
    using atesql::SqlColumnType;
    bool written = true;
    switch (field.kind) {
    case FieldKind::Text: {
        char own[24];
        std::string_view text;
        if (type == SqlColumnType::Integer) {
            auto r = std::to_chars(own, own + sizeof own, column.Integer());
            text = std::string_view(own, static_cast<std::size_t>(r.ptr - own));
        } else if (type == SqlColumnType::DateTime) {
            // FormatSqlTimestamp's "YYYY-MM-DD HH:MM:SS" of the date-time read
            const std::size_t n = IsoOfSqlText(ToTheSecond(column.Text()), own);
            if (n != 19)
                throw LeftToPacketPath{};
            own[10] = ' ';
            text = std::string_view(own, n);
        } else if (type == SqlColumnType::Text) {
            text = column.Text();
        } else {
            throw LeftToPacketPath{}; // a double's FloatToStr
        }
        const auto size = static_cast<std::size_t>(field.size);
        if (field.size > 0 && text.size() > size && Utf8Length(text) > size)
            throw LeftToPacketPath{};
        written = out.String(text);
        break;
    }
    case FieldKind::Number:
        if (type == SqlColumnType::Integer)
            written = out.Double(static_cast<double>(column.Integer()));
        else if (type == SqlColumnType::Double)
            written = out.Double(column.Double());
        else if (type == SqlColumnType::Text)
            written = out.Double(atesql::SqlNumber(column.Text(), field.name));
        else
            throw LeftToPacketPath{};
        break;
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        long long n;
        if (type == SqlColumnType::Integer)
            n = column.Integer();
        else if (type == SqlColumnType::Double)
            n = std::llround(column.Double());
        else if (type == SqlColumnType::Text)
            n = std::llround(atesql::SqlNumber(column.Text(), field.name));
        else
            throw LeftToPacketPath{};
        if (field.kind == FieldKind::SmallInt && (n < -32768 || n > 32767))
            throw LeftToPacketPath{};
        out.Int(n);
        break;
    }
    case FieldKind::DateTime: {
        char iso[26];
        iso[0] = '"';
        std::size_t n = 0;
        if (type == SqlColumnType::DateTime)
            n = IsoOfSqlText(ToTheSecond(column.Text()), iso + 1);
        else if (type == SqlColumnType::Text)
            n = IsoOfSqlText(column.Text(), iso + 1);
        if (n == 0)
            throw LeftToPacketPath{};
        iso[n + 1] = '"';
        out.Literal(std::string_view(iso, n + 2)); // digits and separators: nothing to escape
        break;
    }
    case FieldKind::Boolean: {
        bool b;
        if (type == SqlColumnType::Integer)
            b = column.Integer() != 0;
        else if (type == SqlColumnType::Double)
            b = column.Double() != 0;
        else if (type == SqlColumnType::Text)
            b = atesql::SqlBoolean(column.Text(), field.name);
        else
            throw LeftToPacketPath{};
        out.Literal(b ? "true" : "false");
        break;
    }
    default:
        throw LeftToPacketPath{};
    }
    if (!written) // a text that is not UTF-8, a number JSON cannot carry
        throw LeftToPacketPath{};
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
        const Statement* st = nullptr;
        Result result = Run(sql, params, fields, st);
        return Packet(result.get(), *st, fields);
    }

    std::size_t QueryJson(std::string_view sql, const std::vector<Variant>& params,
                          const std::vector<FieldDef>& fields, JsonWriter& out) override {
        JsonCells cells(jsonScratch_);
        if (!cells.PacketHead(fields))
            return RowReader::QueryJson(sql, params, fields, out);
        const Statement* st = nullptr;
        Result result = Run(sql, params, fields, st); // raises as the packet path would
        const PGresult* r = result.get();
        const int rows = PQntuples(r);
        const int width = static_cast<int>(fields.size());
        try {
            for (int row = 0; row < rows; ++row) {
                cells.Literal(row == 0 ? "[" : ",[");
                for (int i = 0; i < width; ++i) {
                    if (i > 0)
                        cells.Char(',');
                    const auto f = static_cast<std::size_t>(i);
                    WriteCell(atesql::PgColumn(r, row, i, st->wires[f]), fields[f], cells);
                }
                cells.Char(']');
            }
        } catch (const LeftToPacketPath&) {
            return PacketJson(r, *st, fields, out);
        } catch (const atesql::ESqlError&) {
            return PacketJson(r, *st, fields, out); // raises that value's own error
        }
        cells.Literal("]}}");
        out.Raw(cells.Text());
        if (jsonScratch_.capacity() > keptScratchBytes) // a rare huge answer is not kept
            std::string().swap(jsonScratch_);
        return static_cast<std::size_t>(rows);
    }

    bool Broken() const override { return PQstatus(conn_) == CONNECTION_BAD; }

private:
    struct Statement {
        std::string name;
        int parameters = 0;
        std::vector<atesql::PgWire> wires; // per column
    };

    // Runs the read after checking its parameters and columns against the statement.
    Result Run(std::string_view sql, const std::vector<Variant>& params,
               const std::vector<FieldDef>& fields, const Statement*& st) {
        st = &Prepare(sql);
        if (st->parameters != static_cast<int>(params.size())) {
            throw EStoreError("The statement takes " + std::to_string(st->parameters) +
                              " parameters and was given " + std::to_string(params.size()));
        }
        if (st->wires.size() != fields.size()) {
            throw EStoreError("The query gives " + std::to_string(st->wires.size()) +
                              " columns for a packet of " + std::to_string(fields.size()) +
                              " fields");
        }
        return Execute(*st, params);
    }

    // The packet of the rows read.
    static DataPacket Packet(const PGresult* r, const Statement& st,
                             const std::vector<FieldDef>& fields) {
        DataPacket packet;
        packet.fields = fields;
        packet.rows.resize(static_cast<std::size_t>(PQntuples(r)));
        for (std::size_t row = 0; row < packet.rows.size(); ++row) {
            std::vector<Variant>& values = packet.rows[row].values;
            values.reserve(fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                values.push_back(atesql::ReadAs(
                    atesql::PgColumn(r, static_cast<int>(row), static_cast<int>(i), st.wires[i]),
                    fields[i]));
            }
        }
        return packet;
    }

    // The packet path's text for the rows read: the packet, then written (or its error).
    static std::size_t PacketJson(const PGresult* r, const Statement& st,
                                  const std::vector<FieldDef>& fields, JsonWriter& out) {
        DataPacket packet = Packet(r, st, fields);
        const std::size_t rows = packet.rows.size();
        WriteVariant(out, Variant(std::move(packet)));
        return rows;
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
                values[i] = v.TextRef().data(); // ends in a NUL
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
    std::string jsonScratch_; // the JSON of the last direct read, its memory kept for the next
    std::unordered_map<std::string, Statement, StringHash, std::equal_to<>> statements_;
};

} // namespace

std::unique_ptr<RowReader> MakePgReader(Connection& connection) {
    return std::make_unique<PgReader>(connection);
}

} // namespace appserver
