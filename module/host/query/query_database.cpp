#include "module/host/query/query_database.h"

#include <cstdlib>
#include <ctime>
#include <deque>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"

// The PostgreSQL backend's factory, declared here so that the client library's headers are not
// needed to build the host.
extern "C" soci::backend_factory const* factory_postgresql();

namespace {
const char* BackendName(TDatabaseBackend backend) {
    return backend == TDatabaseBackend::SQLite ? "SQLite" : "PostgreSQL";
}

// SQLite keeps a timestamp as this text (what SOCI writes for a bound std::tm), so a bound
// date compares equal to a stored one; PostgreSQL reads the same text as a timestamp.
std::string SqlTimestamp(TDateTime value) {
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "postgresql://user:secret@host/db" -> "postgresql://user@host/db"; password= settings hidden.
std::string WithoutPassword(std::string location) {
    const std::size_t scheme = location.find("://");
    if (scheme != std::string::npos) {
        const std::size_t at = location.find('@', scheme + 3);
        const std::size_t slash = location.find('/', scheme + 3);
        if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
            const std::size_t colon = location.find(':', scheme + 3);
            if (colon != std::string::npos && colon < at)
                location.erase(colon, at - colon);
        }
    }
    const std::size_t pw = location.find("password=");
    if (pw != std::string::npos) {
        std::size_t end = location.find_first_of("& ", pw);
        if (end == std::string::npos)
            end = location.size();
        location.replace(pw, end - pw, "password=***");
    }
    return location;
}

// NVL(a, b) for SQLite, which has COALESCE but not this name.
void SqliteNvl(sqlite_api::sqlite3_context* context, int, sqlite_api::sqlite3_value** argv) {
    using namespace sqlite_api;
    sqlite3_result_value(context, sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argv[1]);
}

// SOCI does not export its backend's type information, which the sanitizer's dynamic-type
// check of this downcast would need.
__attribute__((no_sanitize("vptr"))) sqlite_api::sqlite3* SqliteHandle(soci::session& session) {
    return static_cast<soci::sqlite3_session_backend*>(session.get_backend())->conn_;
}

Variant ReadColumn(const soci::row& row, std::size_t i) {
    if (row.get_indicator(i) == soci::i_null)
        return {};
    switch (row.get_properties(i).get_data_type()) {
    case soci::dt_string:
    case soci::dt_xml:
        return row.get<std::string>(i);
    case soci::dt_double:
        return row.get<double>(i);
    case soci::dt_integer:
        return row.get<int>(i);
    case soci::dt_long_long:
        return static_cast<long long>(row.get<long long>(i));
    case soci::dt_unsigned_long_long:
        return static_cast<long long>(row.get<unsigned long long>(i));
    case soci::dt_date: {
        const std::tm t = row.get<std::tm>(i);
        return Variant::FromDateTime(EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
                                     EncodeTime(t.tm_hour, t.tm_min, t.tm_sec));
    }
    case soci::dt_blob:
        break;
    }
    throw EDatabaseError("Column " + row.get_properties(i).get_name() +
                         " holds binary data, which a query field cannot show");
}

FieldKind KindOf(soci::data_type type) {
    switch (type) {
    case soci::dt_double:
        return FieldKind::Number;
    case soci::dt_integer:
    case soci::dt_long_long:
    case soci::dt_unsigned_long_long:
        return FieldKind::Integer;
    case soci::dt_date:
        return FieldKind::DateTime;
    default:
        return FieldKind::Text;
    }
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// A database value in the kind of the field that shows it.
Variant Convert(const Variant& value, const FieldDef& field) {
    const VarType type = value.Type();
    if (type == VarType::Null)
        return value;
    try {
        switch (field.kind) {
        case FieldKind::Text:
            if (type == VarType::DateTime)
                return DateTimeToIso(value.AsDateTime());
            return value.AsString();
        case FieldKind::Number:
            if (type == VarType::DateTime)
                break;
            return value.AsDouble();
        case FieldKind::Integer:
        case FieldKind::SmallInt:
            if (type == VarType::DateTime)
                break;
            return static_cast<long long>(value.AsInteger());
        case FieldKind::DateTime:
            if (type == VarType::DateTime)
                return value;
            if (type == VarType::Text)
                return Variant::FromDateTime(IsoToDateTime(Trimmed(value.AsString())));
            break;
        case FieldKind::Boolean:
            if (type == VarType::DateTime)
                break;
            return value.AsBool();
        }
    } catch (const EConvertError&) {
    }
    throw EDatabaseError("The value " + value.DebugString() + " of column " + field.name +
                         " cannot be read as " + FieldKindName(field.kind));
}
} // namespace

struct TQueryDatabase::Session {
    soci::session sql;
};

TQueryDatabase::TQueryDatabase(const std::string& location)
    : shownLocation_(WithoutPassword(location)), session_(std::make_unique<Session>()) {
    try {
        if (StartsWith(location, "sqlite:")) {
            backend_ = TDatabaseBackend::SQLite;
            const std::string path = location.substr(7);
            if (path.empty())
                throw EDatabaseError("no file named");
            // Quoted, the file name keeps its blanks; SOCI has no escape for a quote in it.
            if (path.find('"') != std::string::npos)
                throw EDatabaseError("a SQLite file name may not contain a double quote");
            // Read-only never creates the file.
            session_->sql.open(soci::sqlite3, "db=\"" + path + "\" readonly=1 timeout=5");
            if (sqlite_api::sqlite3_create_function(SqliteHandle(session_->sql), "NVL", 2,
                                                    SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                    SqliteNvl, nullptr, nullptr) != SQLITE_OK)
                throw EDatabaseError("NVL could not be registered");
        } else if (StartsWith(location, "postgresql://") || StartsWith(location, "postgres://")) {
            backend_ = TDatabaseBackend::PostgreSQL;
            // SOCI splits its connection text at blanks into key=value pairs and adds a "="
            // to a part without one, which turns a bare URI's database name into "name=". A
            // URI with a query part already has its "=" and goes through whole.
            std::string uri = location;
            if (uri.find('?') == std::string::npos)
                uri += "?application_name=ate-host";
            session_->sql.open(*factory_postgresql(), uri);
            session_->sql << "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY";
        } else {
            throw EDatabaseError("the location must start with sqlite: or postgresql://");
        }
    } catch (const soci::soci_error& e) {
        throw EDatabaseError("Cannot open the suite database " + shownLocation_ + ": " +
                             Trimmed(e.get_error_message()));
    } catch (const EDatabaseError& e) {
        throw EDatabaseError("Cannot open the suite database " + shownLocation_ + ": " + e.what());
    }
}

TQueryDatabase::~TQueryDatabase() = default;

DataPacket TQueryDatabase::Run(const TPreparedSql& prepared, const std::vector<Variant>& values,
                               const std::vector<FieldDef>& fields) {
    if (values.size() != prepared.occurrences.size())
        throw EDatabaseError("The query has " + std::to_string(prepared.occurrences.size()) +
                             " parameter markers but " + std::to_string(values.size()) +
                             " values were given");
    std::lock_guard lock(mutex_);

    // Bound storage must stay where it is until the statement is done: deques do not move.
    std::deque<std::string> texts;
    std::deque<long long> integers;
    std::deque<double> doubles;
    std::deque<soci::indicator> indicators;

    DataPacket packet;
    try {
        soci::row row;
        soci::statement st(session_->sql);
        st.exchange(soci::into(row));
        for (std::size_t k = 0; k < values.size(); ++k) {
            const Variant& v = values[k];
            const std::string name = "p" + std::to_string(k + 1);
            indicators.push_back(soci::i_ok);
            switch (v.Type()) {
            case VarType::Null:
                indicators.back() = soci::i_null;
                texts.emplace_back();
                break;
            case VarType::Text:
                texts.push_back(v.AsString());
                if (texts.back().empty())
                    indicators.back() = soci::i_null;
                break;
            case VarType::Bool:
                integers.push_back(v.AsBool() ? 1 : 0);
                break;
            case VarType::Integer:
                integers.push_back(v.AsInteger());
                break;
            case VarType::Double:
                doubles.push_back(v.AsDouble());
                break;
            case VarType::DateTime:
                texts.push_back(SqlTimestamp(v.AsDateTime()));
                break;
            case VarType::Array:
            case VarType::Packet:
                throw EDatabaseError("Parameter " + prepared.occurrences[k] + " holds " +
                                     VarTypeName(v.Type()) + ", which cannot be bound");
            }
            switch (v.Type()) {
            case VarType::Bool:
            case VarType::Integer:
                st.exchange(soci::use(integers.back(), indicators.back(), name));
                break;
            case VarType::Double:
                st.exchange(soci::use(doubles.back(), indicators.back(), name));
                break;
            default:
                st.exchange(soci::use(texts.back(), indicators.back(), name));
                break;
            }
        }
        st.alloc();
        st.prepare(prepared.text);
        st.define_and_bind();
        bool more = st.execute(true);

        // Where each packet field comes from in the row; fixed by the first row described.
        std::vector<std::size_t> source;
        auto describe = [&] {
            if (fields.empty()) {
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const auto& props = row.get_properties(i);
                    packet.fields.push_back(
                        FieldDef{Upper(props.get_name()), KindOf(props.get_data_type()), 0});
                    source.push_back(i);
                }
                return;
            }
            packet.fields = fields;
            for (const FieldDef& f : fields) {
                std::size_t i = 0;
                while (i < row.size() && !SameText(row.get_properties(i).get_name(), f.name))
                    ++i;
                if (i == row.size())
                    throw EDatabaseError("Field " + f.name +
                                         " is not a column of the query result");
                source.push_back(i);
            }
        };
        if (more) {
            describe();
            do {
                PacketRow out;
                out.values.reserve(source.size());
                for (std::size_t f = 0; f < source.size(); ++f) {
                    Variant v = ReadColumn(row, source[f]);
                    out.values.push_back(fields.empty() ? std::move(v)
                                                        : Convert(v, packet.fields[f]));
                }
                packet.rows.push_back(std::move(out));
            } while (st.fetch());
        } else {
            if (!fields.empty())
                packet.fields = fields;
            else if (row.size() > 0)
                describe();
        }
    } catch (const soci::soci_error& e) {
        throw EDatabaseError("The suite database (" + std::string(BackendName(backend_)) + " " +
                             shownLocation_ +
                             ") refused the query: " + Trimmed(e.get_error_message()));
    }
    return packet;
}

namespace {
struct THostDatabase {
    std::mutex mutex;
    std::string location;     // set by the host; empty: ATE_DB or the default
    std::string openLocation; // where `open` is connected
    std::shared_ptr<TQueryDatabase> open;
};
THostDatabase& Host() {
    static THostDatabase host;
    return host;
}
} // namespace

void SetHostDatabaseLocation(const std::string& location) {
    THostDatabase& host = Host();
    std::lock_guard lock(host.mutex);
    host.location = location;
}

std::string HostDatabaseLocation() {
    THostDatabase& host = Host();
    std::lock_guard lock(host.mutex);
    if (!host.location.empty())
        return host.location;
    if (const char* env = std::getenv("ATE_DB"); env && *env)
        return env;
    return "sqlite:data/ate.db";
}

std::shared_ptr<TQueryDatabase> HostDatabase() {
    const std::string location = HostDatabaseLocation();
    THostDatabase& host = Host();
    std::lock_guard lock(host.mutex);
    if (!host.open || host.openLocation != location) {
        host.open = std::make_shared<TQueryDatabase>(location);
        host.openLocation = location;
    }
    return host.open;
}
