/*
 * Runs prepared statements on a read-only SOCI connection and copies the rows into a DataPacket,
 * either in the caller's declared fields or in the result's own columns. The second half keeps one
 * shared connection for the process: HostDatabase opens it on first use and replaces it when the
 * configured location has changed. Each database object has its own mutex for its connection,
 * while the host record has another for the location and the shared pointer.
 */
#include "module/host/query/query_database.h"

#include <cstdlib>

#include <soci/soci.h>

#include "platform/data/exceptions.h"
#include "platform/sql/binding.h"
#include "platform/sql/columns.h"
#include "platform/sql/dialect.h"
#include "platform/sql/location.h"

namespace {
const char* BackendName(TDatabaseBackend backend) {
    return backend == TDatabaseBackend::SQLite ? "SQLite" : "PostgreSQL";
}

// Changes ASCII letters only, so the result does not depend on the locale and other bytes pass
// unchanged.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
} // namespace

struct TQueryDatabase::Session {
    std::unique_ptr<soci::session> sql;
};

// The layer's errors are EDatabaseErrors naming the location without its password.
TQueryDatabase::TQueryDatabase(const std::string& location)
    : session_(std::make_unique<Session>()) {
    const atesql::SqlLocation target = atesql::ParseLocation(location, "ate-host");
    shownLocation_ = target.display;
    backend_ = target.dialect->backend == atesql::SqlBackend::SQLite ? TDatabaseBackend::SQLite
                                                                     : TDatabaseBackend::PostgreSQL;
    session_->sql = atesql::OpenSqlSession(*target.dialect, target.connect, target.display,
                                           atesql::SqlAccess::ReadOnly);
}

TQueryDatabase::~TQueryDatabase() = default;

DataPacket TQueryDatabase::Run(const TPreparedSql& prepared, const std::vector<Variant>& values,
                               const std::vector<FieldDef>& fields) {
    // Values go by position, one per marker and not one per name: a parameter used twice must be
    // given twice.
    if (values.size() != prepared.occurrences.size())
        throw EDatabaseError("The query has " + std::to_string(prepared.occurrences.size()) +
                             " parameter markers but " + std::to_string(values.size()) +
                             " values were given");
    // Held until the packet is complete, because the statement and its fetches use the one
    // connection.
    std::lock_guard lock(mutex_);

    // The suite's dialect takes an empty text for null; so do the query's markers.
    std::vector<Variant> bound = values;
    // Done on a copy, so the caller's values keep their empty texts.
    for (Variant& v : bound)
        if (v.Type() == VarType::Text && v.TextRef().empty())
            v = Variant();

    DataPacket packet;
    try {
        // The bindings and the row are declared before the statement, so they are destroyed after
        // it and outlive its use of them.
        atesql::SqlBindings bindings;
        soci::row row;
        soci::statement st(*session_->sql);
        st.exchange(soci::into(row));
        bindings.Bind(st, bound);
        // SOCI needs this order: the row and values are attached first, then the statement is
        // allocated, prepared and bound, and only then executed.
        st.alloc();
        st.prepare(prepared.text);
        st.define_and_bind();
        // Passing true also fetches the first row, so the result tells whether there is one.
        bool more = st.execute(true);

        // Where each packet field comes from in the row; fixed by the first row described.
        std::vector<std::size_t> source;
        // Fills packet.fields and source together, index for index. With declared fields NMFILIAL,
        // CDFILIAL and columns cdfilial, nmfilial, source becomes 1, 0; columns nobody declared
        // are left out.
        auto describe = [&] {
            if (fields.empty()) {
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const auto& props = row.get_properties(i);
                    packet.fields.push_back(
                        FieldDef{Upper(props.get_name()), atesql::ColumnKind(row, i), 0});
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
            // The first row is already in `row` here, so it is copied before the next fetch
            // overwrites it.
            do {
                PacketRow out;
                out.values.reserve(source.size());
                for (std::size_t f = 0; f < source.size(); ++f) {
                    // Without declared fields a column is read as it comes; with them the field's
                    // definition is passed along to govern the reading.
                    out.values.push_back(
                        fields.empty() ? atesql::ReadColumn(row, source[f])
                                       : atesql::ReadColumn(row, source[f], packet.fields[f]));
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
                             shownLocation_ + ") refused the query: " + atesql::SociMessage(e));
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

// Only records the location; a connection already open is left alone until the next HostDatabase
// call compares the two.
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
    // An ATE_DB that is set but empty counts as not set, and the default applies.
    if (const char* env = std::getenv("ATE_DB"); env && *env)
        return env;
    return "sqlite:data/ate.db";
}

std::shared_ptr<TQueryDatabase> HostDatabase() {
    // Read before the lock is taken: HostDatabaseLocation locks the same mutex, which is not
    // recursive, so calling it under the lock would deadlock.
    const std::string location = HostDatabaseLocation();
    THostDatabase& host = Host();
    std::lock_guard lock(host.mutex);
    if (!host.open || host.openLocation != location) {
        // Opened before openLocation is updated, so a failed connection leaves the old pair
        // matching and the next call tries again. Holders of the earlier pointer keep that
        // connection alive until they release it.
        host.open = std::make_shared<TQueryDatabase>(location);
        host.openLocation = location;
    }
    return host.open;
}
