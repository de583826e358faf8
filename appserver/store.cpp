#include "appserver/store.h"

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>

#include "appserver/store_values.h"
#include "platform/data/datetime.h"

namespace appserver {

std::tm ToTm(TDateTime value) {
    // Whole seconds: that is what both backends keep of a bound std::tm.
    double days = std::round(value * 86400.0) / 86400.0;
    int year, month, day, hour, minute, second, ms;
    DecodeDate(days, year, month, day);
    DecodeTime(days, hour, minute, second, ms);
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return tm;
}

TDateTime FromTm(const std::tm& tm) {
    return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           EncodeTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// "YYYY-MM-DD[ HH:MM[:SS[.fff]]]" (also with 'T'), as SQLite keeps date-times.
TDateTime ParseSqlDateTime(std::string_view text, const std::string& field) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    auto num = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > text.size())
            return false;
        auto r = std::from_chars(text.data() + pos, text.data() + pos + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + pos + len;
    };
    bool ok = text.size() >= 10 && num(0, 4, y) && text[4] == '-' && num(5, 2, mo) &&
              text[7] == '-' && num(8, 2, d);
    if (ok && text.size() > 10) {
        ok = (text[10] == ' ' || text[10] == 'T') && num(11, 2, h) && text.size() >= 16 &&
             text[13] == ':' && num(14, 2, mi);
        if (ok && text.size() > 16)
            ok = text[16] == ':' && num(17, 2, s);
        if (ok && text.size() > 19) {
            ok = text[19] == '.' && text.size() > 20;
            std::string frac(text.substr(20, 3));
            while (frac.size() < 3)
                frac += '0';
            for (char c : text.substr(20))
                ok = ok && c >= '0' && c <= '9';
            if (ok)
                ms = std::stoi(frac);
        }
    }
    if (!ok)
        throw EStoreError("Column " + field + " holds \"" + std::string(text) +
                          "\", not a date-time");
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

double ParseNumber(std::string_view text, const std::string& field) {
    double value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        throw EStoreError("Column " + field + " holds \"" + std::string(text) + "\", not a number");
    }
    return value;
}

namespace {

// NVL(a, b): b when a is null or an empty text, as the suite's Oracle queries expect of an
// empty parameter ("WHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL)" lists every branch).
void SqliteNvl(sqlite_api::sqlite3_context* context, int, sqlite_api::sqlite3_value** args) {
    using namespace sqlite_api;
    sqlite3_value* first = args[0];
    int type = sqlite3_value_type(first);
    bool empty = type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(first) == 0);
    sqlite3_result_value(context, empty ? args[1] : first);
}

// The backend's typeinfo is not exported by the SOCI library, which the sanitizer's
// dynamic-type check would need for this downcast.
__attribute__((no_sanitize("vptr"))) void SqliteNativeSetup(soci::session& session) {
    using namespace sqlite_api;
    auto* backend = static_cast<soci::sqlite3_session_backend*>(session.get_backend());
    int rc =
        sqlite3_create_function_v2(backend->conn_, "NVL", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, &SqliteNvl, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw EStoreError(std::string("Could not register NVL on the SQLite connection: ") +
                          sqlite3_errstr(rc));
    }
}

const Dialect sqliteDialect{
    "sqlite",
    "BEGIN",
    "BEGIN IMMEDIATE",
    {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=ON",
     "PRAGMA busy_timeout=10000"},
    &SqliteNativeSetup,
    {},
    "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND UPPER(name) = :name",
    &MakeSqliteReader,
};

const Dialect postgresDialect{
    "postgresql",
    "BEGIN",
    "BEGIN",
    {"SET client_min_messages = warning"},
    nullptr,
    {
        "CREATE OR REPLACE FUNCTION NVL(a TEXT, b TEXT) RETURNS TEXT LANGUAGE SQL IMMUTABLE AS "
        "$$ SELECT CASE WHEN a IS NULL OR a = '' THEN b ELSE a END $$",
        "CREATE OR REPLACE FUNCTION NVL(a INTEGER, b INTEGER) RETURNS INTEGER LANGUAGE SQL "
        "IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
        "CREATE OR REPLACE FUNCTION NVL(a BIGINT, b BIGINT) RETURNS BIGINT LANGUAGE SQL "
        "IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
        "CREATE OR REPLACE FUNCTION NVL(a NUMERIC, b NUMERIC) RETURNS NUMERIC LANGUAGE SQL "
        "IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
        "CREATE OR REPLACE FUNCTION NVL(a DOUBLE PRECISION, b DOUBLE PRECISION) RETURNS DOUBLE "
        "PRECISION LANGUAGE SQL IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
        "CREATE OR REPLACE FUNCTION NVL(a TIMESTAMP, b TIMESTAMP) RETURNS TIMESTAMP LANGUAGE "
        "SQL IMMUTABLE AS $$ SELECT COALESCE(a, b) $$",
    },
    "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema() "
    "AND UPPER(table_name) = :name",
    &MakeSociReader,
};

// The password of a PostgreSQL URI or key=value string, hidden for messages.
std::string HidePassword(const std::string& connect) {
    std::string out = connect;
    auto scheme = out.find("://");
    if (scheme != std::string::npos) {
        auto at = out.find('@', scheme + 3);
        auto colon = out.find(':', scheme + 3);
        if (at != std::string::npos && colon != std::string::npos && colon < at) {
            out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    auto pw = out.find("password=");
    if (pw != std::string::npos) {
        auto end = out.find(' ', pw);
        out.replace(pw + 9, (end == std::string::npos ? out.size() : end) - pw - 9, "***");
    }
    return out;
}

// Bound values live here until the statement has run (SOCI keeps references).
struct BoundValue {
    std::string text;
    long long integer = 0;
    double number = 0;
    std::tm date{};
    soci::indicator ind = soci::i_ok;
};

void Bind(soci::statement& st, std::deque<BoundValue>& storage,
          const std::vector<Variant>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Variant& v = params[i];
        BoundValue& b = storage.emplace_back();
        switch (v.Type()) {
        case VarType::Null:
            b.ind = soci::i_null;
            st.exchange(soci::use(b.text, b.ind));
            break;
        case VarType::Bool:
            b.integer = v.AsBool() ? 1 : 0;
            st.exchange(soci::use(b.integer));
            break;
        case VarType::Integer:
            b.integer = v.AsInteger();
            st.exchange(soci::use(b.integer));
            break;
        case VarType::Double:
            b.number = v.AsDouble();
            st.exchange(soci::use(b.number));
            break;
        case VarType::Text:
            b.text = v.AsString();
            st.exchange(soci::use(b.text));
            break;
        case VarType::DateTime:
            b.date = ToTm(v.AsDateTime());
            st.exchange(soci::use(b.date));
            break;
        default:
            throw EStoreError("Parameter " + std::to_string(i + 1) + " is " +
                              VarTypeName(v.Type()) + ", which a column cannot hold");
        }
    }
}

// Puts new values into the storage of a statement bound by Bind for the same types.
void Assign(std::deque<BoundValue>& storage, const std::vector<Variant>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const Variant& v = params[i];
        BoundValue& b = storage[i];
        switch (v.Type()) {
        case VarType::Bool:
            b.integer = v.AsBool() ? 1 : 0;
            break;
        case VarType::Integer:
            b.integer = v.AsInteger();
            break;
        case VarType::Double:
            b.number = v.AsDouble();
            break;
        case VarType::Text:
            b.text = v.AsString();
            break;
        case VarType::DateTime:
            b.date = ToTm(v.AsDateTime());
            break;
        default:
            break;
        }
    }
}

// The types of the parameters, one letter each: a statement is bound for these.
std::string Signature(const std::vector<Variant>& params) {
    std::string out;
    out.reserve(params.size());
    for (const Variant& v : params)
        out += static_cast<char>('a' + static_cast<int>(v.Type()));
    return out;
}

std::string ColumnText(const soci::row& row, std::size_t i) {
    switch (row.get_properties(i).get_data_type()) {
    case soci::dt_string:
        return row.get<std::string>(i);
    case soci::dt_double:
        return FloatToStr(row.get<double>(i));
    case soci::dt_integer:
        return std::to_string(row.get<int>(i));
    case soci::dt_long_long:
        return std::to_string(row.get<long long>(i));
    case soci::dt_unsigned_long_long:
        return std::to_string(row.get<unsigned long long>(i));
    case soci::dt_date:
        return DateTimeToIso(FromTm(row.get<std::tm>(i)));
    default:
        throw EStoreError("Column " + row.get_properties(i).get_name() +
                          " has a type the store does not read");
    }
}

double ColumnNumber(const soci::row& row, std::size_t i, const std::string& field) {
    switch (row.get_properties(i).get_data_type()) {
    case soci::dt_double:
        return row.get<double>(i);
    case soci::dt_integer:
        return row.get<int>(i);
    case soci::dt_long_long:
        return static_cast<double>(row.get<long long>(i));
    case soci::dt_unsigned_long_long:
        return static_cast<double>(row.get<unsigned long long>(i));
    case soci::dt_string:
        return ParseNumber(row.get<std::string>(i), field);
    default:
        throw EStoreError("Column " + field + " is not a number");
    }
}

Variant ReadColumn(const soci::row& row, std::size_t i, const FieldDef& field) {
    if (row.get_indicator(i) == soci::i_null)
        return {};
    switch (field.kind) {
    case FieldKind::Text: {
        std::string text = ColumnText(row, i);
        // A text of no more bytes than characters allowed needs no counting.
        const auto size = static_cast<std::size_t>(field.size);
        if (field.size > 0 && text.size() > size && Utf8Length(text) > size) {
            throw EStoreError("Column " + field.name + " holds \"" + text + "\", longer than " +
                              std::to_string(field.size) + " characters");
        }
        return text;
    }
    case FieldKind::Number:
        return ColumnNumber(row, i, field.name);
    case FieldKind::Integer:
    case FieldKind::SmallInt: {
        if (row.get_properties(i).get_data_type() == soci::dt_string) {
            return static_cast<long long>(
                std::llround(ParseNumber(row.get<std::string>(i), field.name)));
        }
        return static_cast<long long>(std::llround(ColumnNumber(row, i, field.name)));
    }
    case FieldKind::DateTime:
        if (row.get_properties(i).get_data_type() == soci::dt_date) {
            return Variant::FromDateTime(FromTm(row.get<std::tm>(i)));
        }
        return Variant::FromDateTime(ParseSqlDateTime(ColumnText(row, i), field.name));
    case FieldKind::Boolean: {
        if (row.get_properties(i).get_data_type() == soci::dt_string) {
            std::string t = row.get<std::string>(i);
            return t == "1" || t == "t" || t == "true" || t == "S";
        }
        return ColumnNumber(row, i, field.name) != 0;
    }
    }
    return {};
}

std::string StoreMessage(const soci::soci_error& e) {
    std::string message = e.get_error_message();
    return message.empty() ? e.what() : message;
}

// Fetches every row of an executed query into the packet.
void ReadRows(soci::statement& st, const soci::row& row, DataPacket& packet) {
    const std::size_t width = packet.fields.size();
    while (st.fetch()) {
        if (row.size() != width) {
            throw EStoreError("The query gives " + std::to_string(row.size()) +
                              " columns for a packet of " + std::to_string(width) + " fields");
        }
        PacketRow& out = packet.rows.emplace_back();
        out.values.reserve(width);
        for (std::size_t i = 0; i < width; ++i) {
            out.values.push_back(ReadColumn(row, i, packet.fields[i]));
        }
    }
}

} // namespace

const Dialect& SqliteDialect() {
    return sqliteDialect;
}
const Dialect& PostgresDialect() {
    return postgresDialect;
}

DbTarget ParseDb(const std::string& db) {
    DbTarget target;
    if (db.rfind("sqlite:", 0) == 0) {
        std::string path = db.substr(7);
        if (path.empty())
            throw Exception("The database \"sqlite:\" names no file.");
        if (path.find('"') != std::string::npos) {
            throw Exception("The SQLite file name may not contain a double quote: " + path);
        }
        target.dialect = &sqliteDialect;
        target.connect = "db=\"" + path + "\"";
        target.display = "sqlite:" + path;
        return target;
    }
    if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0) {
        target.dialect = &postgresDialect;
        // SOCI splits its connection text at blanks into key=value pairs and gives a part
        // without "=" one, which would turn a bare URI's database name into "name=". A URI
        // with a query part already has its "=" and reaches libpq whole.
        target.connect =
            db.find('?') == std::string::npos ? db + "?application_name=ate-appserver" : db;
        target.display = HidePassword(db);
        return target;
    }
    if (db.rfind("postgresql:", 0) == 0) {
        target.dialect = &postgresDialect;
        target.connect = db.substr(11);
        target.display = "postgresql:" + HidePassword(target.connect);
        return target;
    }
    throw Exception("Unknown database \"" + HidePassword(db) +
                    "\": use sqlite:PATH or postgresql://user:password@host:port/dbname.");
}

std::unique_ptr<soci::session> OpenSession(const DbTarget& target) {
    std::unique_ptr<soci::session> session;
    try {
        if (target.dialect == &sqliteDialect) {
            // SQLite's allocation statistics take one process-wide mutex on every malloc,
            // which serialises all the connections, and its serialized mode locks a
            // connection's mutex on every column read. A connection here is only ever used by
            // one thread at a time (the pool leases it), so both are switched off before
            // SQLite starts (a no-op when something in the process already started it).
            static std::once_flag configured;
            std::call_once(configured, [] {
                sqlite_api::sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
                sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
            });
            // SQLite creates the file but not its folder (data/ on a fresh checkout).
            std::string path = target.display.substr(7);
            auto parent = std::filesystem::path(path).parent_path();
            if (!parent.empty())
                std::filesystem::create_directories(parent);
            session = std::make_unique<soci::session>(soci::sqlite3, target.connect);
        } else {
            session = std::make_unique<soci::session>(soci::postgresql, target.connect);
        }
        for (auto sql : target.dialect->connectionSetup)
            *session << std::string(sql);
        if (target.dialect->nativeSetup)
            target.dialect->nativeSetup(*session);
    } catch (const soci::soci_error& e) {
        throw EStoreError("Cannot open the database " + target.display + ": " + StoreMessage(e));
    } catch (const std::filesystem::filesystem_error& e) {
        throw EStoreError("Cannot create the folder of " + target.display + ": " + e.what());
    }
    return session;
}

struct Connection::Cached {
    std::unique_ptr<soci::statement> statement;
    std::deque<BoundValue> storage;
    soci::row row;
};

namespace {

class SociReader final : public RowReader {
public:
    explicit SociReader(Connection& connection) : connection_(connection) {}
    DataPacket Query(std::string_view sql, const std::vector<Variant>& params,
                     const std::vector<FieldDef>& fields) override {
        return connection_.SociQuery(sql, params, fields);
    }

private:
    Connection& connection_;
};

} // namespace

std::unique_ptr<RowReader> MakeSociReader(Connection& connection) {
    return std::make_unique<SociReader>(connection);
}

Connection::Connection(std::unique_ptr<soci::session> session, const Dialect& dialect)
    : session_(std::move(session)), dialect_(dialect), reader_(dialect.makeReader(*this)) {}

Connection::~Connection() {
    reader_.reset(); // its statements, then SOCI's, before their session
    cache_.clear();
}

Connection::Cached& Connection::Prepare(const std::string& key, std::string_view sql,
                                        const std::vector<Variant>& params, bool query) {
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        Assign(it->second->storage, params);
        return *it->second;
    }
    auto cached = std::make_unique<Cached>();
    cached->statement = std::make_unique<soci::statement>(*session_);
    Bind(*cached->statement, cached->storage, params);
    cached->statement->alloc();
    cached->statement->prepare(std::string(sql));
    cached->statement->define_and_bind();
    if (query)
        cached->statement->exchange_for_rowset(soci::into(cached->row));
    return *cache_.emplace(key, std::move(cached)).first->second;
}

DataPacket Connection::Query(std::string_view sql, const std::vector<Variant>& params,
                             const std::vector<FieldDef>& fields) {
    return reader_->Query(sql, params, fields);
}

DataPacket Connection::SociQuery(std::string_view sql, const std::vector<Variant>& params,
                                 const std::vector<FieldDef>& fields) {
    std::string key = std::string(sql) + '\x1f' + Signature(params) + 'q';
    DataPacket packet;
    packet.fields = fields;
    try {
        Cached& c = Prepare(key, sql, params, true);
        c.statement->execute(false);
        ReadRows(*c.statement, c.row, packet);
    } catch (const soci::soci_error& e) {
        cache_.erase(key);
        throw EStoreError(StoreMessage(e));
    } catch (...) {
        cache_.erase(key);
        throw;
    }
    return packet;
}

Variant Connection::Value(std::string_view sql, const std::vector<Variant>& params,
                          FieldKind kind) {
    DataPacket packet = Query(sql, params, {{"VALUE", kind, 0}});
    if (packet.rows.empty())
        return {};
    return packet.rows.front().values.front();
}

long long Connection::Exec(std::string_view sql, const std::vector<Variant>& params) {
    std::string key = std::string(sql) + '\x1f' + Signature(params) + 'x';
    try {
        Cached& c = Prepare(key, sql, params, false);
        c.statement->execute(true);
        return c.statement->get_affected_rows();
    } catch (const soci::soci_error& e) {
        cache_.erase(key);
        throw EStoreError(StoreMessage(e));
    } catch (...) {
        cache_.erase(key);
        throw;
    }
}

Store::Store(const std::string& db, std::size_t connections) : target_(ParseDb(db)) {
    if (connections == 0)
        connections = 1;
    for (std::size_t i = 0; i < connections; ++i) {
        idle_.push_back(std::make_unique<Connection>(OpenSession(target_), *target_.dialect));
    }
}

Store::~Store() = default;

Store::Lease::~Lease() {
    if (store_ && connection_)
        store_->Release(std::move(connection_));
}

void Store::Lease::Reopen() {
    try {
        connection_ =
            std::make_unique<Connection>(OpenSession(store_->target_), *store_->target_.dialect);
    } catch (const std::exception&) {
        // Keep the old one: the next call reports the database's own error.
    }
}

Store::Lease Store::Acquire() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return !idle_.empty(); });
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(connection));
}

void Store::Release(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }
    available_.notify_one();
}

Transaction::Transaction(Connection& connection, Kind kind) : connection_(&connection) {
    const Dialect& d = connection.dialect();
    Run(kind == Kind::Write ? d.beginWrite : d.beginRead);
    open_ = true;
}

Transaction::Transaction(soci::session& session, const Dialect& dialect, Kind kind)
    : session_(&session) {
    Run(kind == Kind::Write ? dialect.beginWrite : dialect.beginRead);
    open_ = true;
}

void Transaction::Run(std::string_view sql) {
    if (connection_) {
        connection_->Exec(sql, {});
    } else {
        Exec(*session_, sql, {});
    }
}

Transaction::~Transaction() {
    if (!open_)
        return;
    try {
        Run("ROLLBACK");
    } catch (...) {
        // Nothing to do here: Rollback() is for callers that must know.
    }
}

void Transaction::Rollback() {
    if (!open_)
        return;
    open_ = false;
    Run("ROLLBACK");
}

void Transaction::Commit() {
    try {
        Run("COMMIT");
        open_ = false;
    } catch (const EStoreError& e) {
        throw EStoreError("The transaction could not be committed: " + e.Message());
    }
}

long long ExecCount(soci::session& session, std::string_view sql,
                    const std::vector<Variant>& params) {
    try {
        std::deque<BoundValue> storage;
        soci::statement st(session);
        Bind(st, storage, params);
        st.alloc();
        st.prepare(std::string(sql));
        st.define_and_bind();
        st.execute(true);
        return st.get_affected_rows();
    } catch (const soci::soci_error& e) {
        throw EStoreError(StoreMessage(e));
    }
}

void Exec(soci::session& session, std::string_view sql, const std::vector<Variant>& params) {
    ExecCount(session, sql, params);
}

DataPacket QueryPacket(soci::session& session, std::string_view sql,
                       const std::vector<Variant>& params, std::vector<FieldDef> fields) {
    DataPacket packet;
    packet.fields = std::move(fields);
    try {
        std::deque<BoundValue> storage;
        soci::row row;
        soci::statement st(session);
        Bind(st, storage, params);
        st.alloc();
        st.prepare(std::string(sql));
        st.define_and_bind();
        st.exchange_for_rowset(soci::into(row));
        st.execute(false);
        ReadRows(st, row, packet);
    } catch (const soci::soci_error& e) {
        throw EStoreError(StoreMessage(e));
    }
    return packet;
}

Variant QueryValue(soci::session& session, std::string_view sql, const std::vector<Variant>& params,
                   FieldKind kind) {
    DataPacket packet = QueryPacket(session, sql, params, {{"VALUE", kind, 0}});
    if (packet.rows.empty())
        return {};
    return packet.rows.front().values.front();
}

} // namespace appserver
