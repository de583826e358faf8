/*
 * Refuses or carries out the removal of one plan from four tables. CheckPlanDeletable only reads,
 * and throws at the first condition that forbids the deletion. DeletePlan repeats none of those
 * conditions except the need for a flight row, so the check has to run before it. It hands the
 * rows of all four tables to the history before the first DELETE, because their values cannot be
 * read afterwards.
 */
#include "appserver/plan_deletion.h"

#include "appserver/flight_plan.h"
#include "appserver/store.h"
#include "appserver/variant_text.h"
#include "platform/data/datetime.h"

namespace appserver {

const char* const DeliveryIssuedKey = "erro_delivery";
const char* const InvoicesIssuedText =
    "Operação bloqueada! Notas fiscais já foram geradas para esse plano de vôo.";
const char* const BreakdownGeneratedText =
    "Exclusão não permitida. Breakdown já gerado para este vôo.";
const char* const PastPlanText =
    "Exclusão não permitida. A data do plano de vôo é menor do que a data atual.";

namespace {

// The table name is joined into the SQL text and only the key is bound, so `table` must be a name
// fixed in the code.
long long Count(Connection& db, const std::string& table, const PlanKey& key) {
    return db
        .Value("SELECT COUNT(*) FROM " + table + " WHERE " + PlanKeyWhere(), key.Values(),
               FieldKind::Integer)
        .AsInteger();
}

const std::vector<FieldDef> forecastColumns = {
    {"CDCLASSE", FieldKind::Text, 4},      {"QTTOTPAXAT", FieldKind::Number, 0},
    {"QTPAXSBY", FieldKind::Number, 0},    {"QTTOTPAXAN", FieldKind::Number, 0},
    {"CDCICLO", FieldKind::Text, 4},       {"CDUSRRESPPP", FieldKind::Text, 12},
    {"DTHRALTPP", FieldKind::DateTime, 0},
};
const std::vector<FieldDef> logColumns = {
    {"CDCLASSE", FieldKind::Text, 4},       {"NRSEQLP", FieldKind::Integer, 0},
    {"QTTOTPAXATLP", FieldKind::Number, 0}, {"QTPAXSBYLP", FieldKind::Number, 0},
    {"DTHRINCLP", FieldKind::DateTime, 0},  {"CDOPERADOR", FieldKind::Text, 12},
};

// Every row of the plan in one of its tables, with the columns given, as the history notes it.
std::vector<RowValues> Rows(Connection& db, const PlanKey& key, const std::string& table,
                            const std::vector<FieldDef>& fields, const std::string& order) {
    // The select list is built from the same `fields` that describe the result, so names and
    // values cannot drift apart.
    std::string list;
    for (const FieldDef& f : fields)
        list += (list.empty() ? "" : ", ") + f.name;
    return RowsOf(db.Query("SELECT " + list + " FROM " + table + " WHERE " + PlanKeyWhere() +
                               " ORDER BY " + order,
                           key.Values(), fields));
}

} // namespace

void CheckPlanDeletable(CallContext& call, const PlanKey& key) {
    const RowValues flight = RequireFlightRow(call.db, key);
    if (!PlanDeliveries(call.db, key).empty())
        throw MethodError(DeliveryIssuedKey);
    if (Count(call.db, "NOTAFISCAL", key) > 0)
        throw MethodError(InvoicesIssuedText);
    const Variant breakdown = call.db.Value(
        "SELECT IDBREAKGERA FROM PLANOVOO WHERE " + PlanKeyWhere(), key.Values(), FieldKind::Text);
    // Only the value "2" blocks the deletion; any other goes on to the date check.
    if (Trimmed(breakdown) == "2")
        throw MethodError(BreakdownGeneratedText);
    // Both sides are cut to the day, so a plan dated today can still be deleted at any hour.
    if (DateOf(key.date.AsDateTime()) < DateOf(call.now))
        throw MethodError(PastPlanText);
}

void DeletePlan(Connection& db, const PlanKey& key, ChangeHistory& history) {
    // The empty condition takes services of every status, as the DELETE below does.
    for (RowValues& row : ReadServiceRows(db, key, ""))
        history.Deleted("SERVPLANO", std::move(row));
    for (RowValues& row : Rows(db, key, "LOGPREVPAX", logColumns, "CDCLASSE, NRSEQLP"))
        history.Deleted("LOGPREVPAX", std::move(row));
    for (RowValues& row : Rows(db, key, "PREVISAOPAX", forecastColumns, "CDCLASSE"))
        history.Deleted("PREVISAOPAX", std::move(row));
    history.Deleted("PLANOVOO", RequireFlightRow(db, key));
    // The flight's own row goes last, after the rows that share its key, an order that also suits
    // enforced foreign keys.
    for (const char* table : {"SERVPLANO", "LOGPREVPAX", "PREVISAOPAX", "PLANOVOO"})
        db.Exec(std::string("DELETE FROM ") + table + " WHERE " + PlanKeyWhere(), key.Values());
}

} // namespace appserver
