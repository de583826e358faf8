/*
 * Collects in memory the rows a write changes, stores them as one HISTPLANO entry and reads a
 * plan's entries back. A write reports its rows through Inserted, Updated and Deleted and then
 * calls Record, which turns them into JSON and inserts the entry through the call's own
 * connection. GetHistPlano offers the entries to clients by way of ReadPlanHistory.
 */
#include "appserver/change_history.h"

#include "appserver/store.h"
#include "platform/data/json_codec.h"
#include "platform/data/json_writer.h"

namespace appserver {

namespace {

// These stand in the same order as the SELECT list in ReadPlanHistory; change the two together.
const std::vector<FieldDef> historyFields = {
    {"NRSEQHIST", FieldKind::Integer, 0},
    {"DTHRHIST", FieldKind::DateTime, 0},
    {"NMMETODO", FieldKind::Text, 40},
    {"CDOPERADOR", FieldKind::Text, 12},
    {"CDOPERLIB", FieldKind::Text, 12},
    // The changed rows as JSON: as long as a write's rows make it (a packet's text needs a size).
    {"TXALTERACAO", FieldKind::Text, 1 << 20},
};

void WriteRow(JsonWriter& w, const std::optional<RowValues>& row) {
    // An absent row becomes null, while a row that is present but has no columns becomes {}, so a
    // reader can tell them apart.
    if (!row) {
        w.Null();
        return;
    }
    w.BeginObject();
    for (const auto& [column, value] : *row) {
        w.Key(column);
        WriteVariant(w, value);
    }
    w.EndObject();
}

} // namespace

// The missing side tells the kind of change: no before is an insert, no after is a delete, and
// both present is an update.
void ChangeHistory::Inserted(std::string table, RowValues after) {
    rows_.push_back({std::move(table), std::nullopt, std::move(after)});
}

void ChangeHistory::Updated(std::string table, RowValues before, RowValues after) {
    rows_.push_back({std::move(table), std::move(before), std::move(after)});
}

void ChangeHistory::Deleted(std::string table, RowValues before) {
    rows_.push_back({std::move(table), std::move(before), std::nullopt});
}

std::string ChangeHistory::Json() const {
    JsonWriter w;
    w.BeginArray();
    for (const Row& row : rows_) {
        w.BeginObject();
        w.Key("table");
        w.String(row.table);
        w.Key("before");
        WriteRow(w, row.before);
        w.Key("after");
        WriteRow(w, row.after);
        w.EndObject();
    }
    w.EndArray();
    return w.Take();
}

void ChangeHistory::Record(CallContext& call, const PlanKey& key, std::string_view method,
                           const std::string& releasedBy) const {
    if (rows_.empty())
        return;
    std::vector<Variant> values = key.Values();
    // Entries are numbered within their plan: with none stored, COALESCE gives 0 and the first
    // number is 1; after a highest of 7 comes 8. This must run before values grows, because its
    // WHERE takes the key's values alone.
    const long long next =
        call.db
            .Value("SELECT COALESCE(MAX(NRSEQHIST), 0) + 1 FROM HISTPLANO WHERE " + PlanKeyWhere(),
                   values, FieldKind::Integer)
            .AsInteger();
    // Appended in the order of the placeholders :q to :x, after the key's values for :f to :d. An
    // empty releasedBy is stored as null.
    values.insert(values.end(), {Variant(next), std::string(method), call.operatorCode,
                                 releasedBy.empty() ? Variant() : Variant(releasedBy),
                                 Variant::FromDateTime(call.now), Json()});
    call.db.Exec("INSERT INTO HISTPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                 "NRSEQHIST, NMMETODO, CDOPERADOR, CDOPERLIB, DTHRHIST, TXALTERACAO) VALUES "
                 "(:f, :c, :n, :t, :d, :q, :m, :o, :l, :h, :x)",
                 values);
}

DataPacket ReadPlanHistory(Connection& db, const PlanKey& key) {
    return db.Query("SELECT NRSEQHIST, DTHRHIST, NMMETODO, CDOPERADOR, CDOPERLIB, TXALTERACAO "
                    "FROM HISTPLANO WHERE " +
                        PlanKeyWhere() + " ORDER BY NRSEQHIST DESC",
                    key.Values(), historyFields);
}

namespace {

// --- GetHistPlano(CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) ------------------------------
Variant GetHistPlano(CallContext& call) {
    // The key is read from argument 0 on, so the registration below must keep the key's arguments
    // first and in their order.
    return ReadPlanHistory(call.db, PlanKey::FromArgs(call, 0));
}

} // namespace

void RegisterChangeHistory(MethodRegistry& registry) {
    registry.Add({"GetHistPlano",
                  {{"CDFILIAL", ArgKind::Text},
                   {"CDCIA", ArgKind::Text},
                   {"NRVOO", ArgKind::Text},
                   {"CDTRECHO", ArgKind::Text},
                   {"DTHRPLAVOOPV", ArgKind::DateTime}},
                  false,
                  &GetHistPlano});
}

} // namespace appserver
