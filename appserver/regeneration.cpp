/*
 * Rebuilds a plan's services from its configuration, for one class or for every class in the
 * forecast. CheckPlanRegenerable has to run first, because RegeneratePlan does not repeat its
 * status and delivery refusals. RegeneratePlan works out the new services in memory, removes the
 * old ones not yet issued, inserts and prices the new, then reads them back for the history. Last,
 * it sets each forecast class to the cycle its services were built for. The highest item number
 * before the removal separates old rows from new.
 */
#include "appserver/regeneration.h"

#include <map>
#include <optional>

#include "appserver/error_forms.h"
#include "appserver/flight_plan.h"
#include "appserver/new_service.h"
#include "appserver/quantities.h"
#include "appserver/reconfig_quantities.h"
#include "appserver/service_quantities.h"
#include "appserver/store.h"
#include "appserver/variant_text.h"
#include "contract/planwide.h"
#include "contract/services.h"

namespace appserver {

namespace {

// A missing number becomes 0, which ComputeRequested then refuses where the proportion type needs
// it.
double NumberOr0(const Variant& v) {
    return v.IsNull() ? 0.0 : v.AsDouble();
}

// One class of the forecast as regeneration reads it.
struct ForecastClass {
    // Trimmed, because it is compared with trimmed class codes from the configuration and from
    // SERVPLANO.
    std::string cls;
    Variant cycle; // CDCICLO as stored
    RowValues row; // for the history
};

// Same columns in the same order as the SELECT in ForecastClasses; change both together.
const std::vector<FieldDef> forecastFields = {
    {"CDCLASSE", FieldKind::Text, 4},     {"QTTOTPAXAT", FieldKind::Number, 0},
    {"QTPAXSBY", FieldKind::Number, 0},   {"CDCICLO", FieldKind::Text, 4},
    {"CDUSRRESPPP", FieldKind::Text, 12}, {"DTHRALTPP", FieldKind::DateTime, 0},
};

std::vector<ForecastClass> ForecastClasses(Connection& db, const PlanKey& key,
                                           const std::string& classes) {
    std::vector<Variant> values = key.Values();
    std::string sql = "SELECT CDCLASSE, QTTOTPAXAT, QTPAXSBY, CDCICLO, CDUSRRESPPP, DTHRALTPP "
                      "FROM PREVISAOPAX WHERE " +
                      PlanKeyWhere();
    // Any value other than the EveryClass marker is taken as a single class code, bound after the
    // key values.
    if (classes != contract::EveryClass) {
        sql += " AND CDCLASSE = :k";
        values.push_back(classes);
    }
    std::vector<ForecastClass> out;
    for (RowValues& row : RowsOf(db.Query(sql + " ORDER BY CDCLASSE", values, forecastFields))) {
        ForecastClass c;
        // The class and cycle are read out before the row is moved away; after the move there
        // would be nothing to find.
        c.cls = Trimmed(ValueOf(row, "CDCLASSE"));
        c.cycle = ValueOf(row, "CDCICLO");
        c.row = std::move(row);
        out.push_back(std::move(c));
    }
    return out;
}

// The class has a passenger configuration: of the flight segment, of the plan's prefix or of
// its equipment.
bool HasPassengerConfiguration(Connection& db, const PlanKey& key, const std::string& cls,
                               const std::string& prefix, const std::string& equipment) {
    // The three counts are added, so one configuration of any kind is enough. The branch, airline
    // and class are bound again for each subquery under their own placeholder names, thirteen
    // values in placeholder order.
    return db.Value("SELECT (SELECT COUNT(*) FROM CONFIGVOO WHERE CDFILIAL = :f AND CDCIA = :c "
                    "AND NRVOO = :n AND CDTRECHO = :t AND CDCLASSE = :k) + (SELECT COUNT(*) "
                    "FROM CONFIGPREF WHERE CDFILIAL = :f2 AND CDCIA = :c2 AND CDCLASSE = :k2 AND "
                    "SGPREFIXO = :p) + (SELECT COUNT(*) FROM CONFIGEQUI WHERE CDFILIAL = :f3 AND "
                    "CDCIA = :c3 AND CDCLASSE = :k3 AND CDEQUIP = :e)",
                    {key.branch, key.airline, key.flight, key.segment, cls, key.branch, key.airline,
                     cls, prefix, key.branch, key.airline, cls, equipment},
                    FieldKind::Integer)
               .AsInteger() > 0;
}

// The plannable check of a new service, its bare keys as the texts the services page shows
// for them, naming the service.
void CheckRegenerable(Connection& db, const std::string& service, const Variant& day) {
    // Only a MethodError is reworded; other exceptions pass through as they are. Any key besides
    // the two tested by name gets the last text, so a new key in CheckPlannable would need its own
    // case here.
    try {
        CheckPlannable(db, service, day);
    } catch (const MethodError& e) {
        const std::string key = e.what();
        const std::string what = key == "serv_setor_null" ? "não possui setor responsável"
                                 : key == "serv_sem_compos"
                                     ? "não possui composição cadastrada ou não possui "
                                       "composição vigente nesta data"
                                     : "possui receita sem setor responsável cadastrado";
        throw MethodError("Geração interrompida. O serviço " + service + " " + what +
                          ", logo não poderá ser incluído.");
    }
}

// A service the regeneration adds, before its prices.
struct NewService {
    std::string cls, cycle, service, type;
    double requested = 0, fixed = 0, load = 0, proportion = 0, standby = 0;
    // Kept as Variants so that a null in the configuration is stored as null, not as 0.
    Variant weight, manual;
};

// The new service of one configured row (a GetPesqSerVoo row) in the class's cycle.
NewService FromConfiguration(Connection& db, const PlanKey& key, const PacketRow& row,
                             const std::string& cycle) {
    // Looks a column up by name in the row layout and returns a reference into `row`, without
    // copying.
    auto field = [&](const char* name) -> const Variant& {
        return row.values[contract::PesqSerVoo.At(name)];
    };
    NewService s;
    s.cls = Trimmed(field("CDCLASSE"));
    s.cycle = cycle;
    s.service = Trimmed(field("CDSERVICO"));
    s.type = Trimmed(field("IDPROPSERV"));
    QuantityRule rule;
    rule.service = s.service;
    rule.type = s.type;
    // A null leaves the passengers unset, which makes ComputeRequested refuse a type "1" service;
    // a stored 0 is a given number and yields 0 units.
    if (!field("QTTOTPAXAT").IsNull())
        rule.passengers = field("QTTOTPAXAT").AsDouble();
    rule.proportion = WholeUnits(NumberOr0(field("NRPROPAX")));
    rule.load = NumberOr0(field("VRLOADSE"));
    rule.fixed = WholeUnits(NumberOr0(field("QTSERV")));
    const RequestedQuantity q =
        ComputeRequested(rule, PropServicoBands(db, key.branch, key.airline, s.service));
    // ComputeRequested fills only the figures its type uses, so a type "2" service has a
    // proportion but its load and fixed quantity stay 0.
    s.requested = q.requested;
    s.fixed = q.fixed;
    s.load = q.load;
    s.proportion = q.proportion;
    s.standby = WholeUnits(NumberOr0(field("QTSESTBY")));
    s.weight = field("VRPESOSE");
    s.manual = field("IDTIPMANUAL");
    return s;
}

} // namespace

std::string ScreenReadable(const std::string& text) {
    // The two bytes are "¿" in UTF-8. A text holding "#", "¿" or "ORA" anywhere is returned
    // unchanged; any other, such as the refusal of a class outside the forecast, gets the
    // ORA-20002 prefix.
    const bool coded = text.find('#') != std::string::npos ||
                       text.find("\xC2\xBF") != std::string::npos ||
                       text.find("ORA") != std::string::npos;
    return coded ? text : "ORA-20002: " + text;
}

void CheckPlanRegenerable(CallContext& call, const PlanKey& key, const std::string& classes) {
    const RowValues flight = RequireFlightRow(call.db, key);
    if (Trimmed(ValueOf(flight, "IDSITABASPV")) == "3")
        throw MethodError(HashForm("Man_N_Perm", ""));
    if (!PlanDeliveries(call.db, key).empty())
        throw MethodError(HashForm("Re_Pla_voo", ""));
    // An empty forecast is refused only for a named class. With EveryClass it passes, and
    // RegeneratePlan then has no class to work on and changes nothing.
    if (classes != contract::EveryClass && ForecastClasses(call.db, key, classes).empty())
        throw MethodError("A classe " + classes +
                          " não está na previsão deste vôo; nada foi "
                          "alterado.");
}

void RegeneratePlan(CallContext& call, const PlanKey& key, const std::string& classes,
                    ChangeHistory& history) {
    const RowValues flight = RequireFlightRow(call.db, key);
    const std::string prefix = Trimmed(ValueOf(flight, "SGPREFIXO"));
    const std::string equipment = Trimmed(ValueOf(flight, "CDEQUIP"));
    const TDateTime day = key.date.AsDateTime();
    // Read once for the whole plan; the loop below picks out the rows of each class and its cycle.
    const DataPacket configured = ConfiguredServicesOf(call.db, key);
    const std::size_t classAt = contract::PesqSerVoo.At("CDCLASSE");
    const std::size_t cycleAt = contract::PesqSerVoo.At("CDCICLO");

    // Everything is computed before anything is removed.
    const std::vector<ForecastClass> forecast = ForecastClasses(call.db, key, classes);
    std::vector<NewService> added;
    std::map<std::string, std::string> cycles;
    for (const ForecastClass& c : forecast) {
        const std::string cycle = CycleInForce(call.db, key.airline, c.cls, day);
        if (cycle.empty())
            throw MethodError(InvertedForm("Evoo_Ciclo", AirlineName(call.db, key.airline)));
        cycles[c.cls] = cycle;
        // The passenger configuration is checked once per class, at its first matching row. A
        // class with no configured service in its cycle is therefore not checked: its unissued
        // services are removed and none are added.
        bool any = false;
        for (const PacketRow& row : configured.rows) {
            if (Trimmed(row.values[classAt]) != c.cls || Trimmed(row.values[cycleAt]) != cycle)
                continue;
            if (!any && !HasPassengerConfiguration(call.db, key, c.cls, prefix, equipment))
                throw MethodError(HashForm("Evoo_AgDel", key.flight));
            any = true;
            NewService s = FromConfiguration(call.db, key, row, cycle);
            CheckRegenerable(call.db, s.service, key.date);
            added.push_back(std::move(s));
        }
    }

    const Variant now = Variant::FromDateTime(call.now);
    // Taken before the removal, so numbers of removed rows are not used again: if the highest is
    // 7, the first new service is 8 even when row 7 goes. A plan without services starts at 1.
    long long item =
        call.db
            .Value("SELECT COALESCE(MAX(NRITEMPLANSP), 0) FROM SERVPLANO WHERE " + PlanKeyWhere(),
                   key.Values(), FieldKind::Integer)
            .AsInteger();
    const long long lastKept = item;
    // The history read and the DELETE share this condition, so the rows noted are the rows
    // removed. Services with status '2' or a delivery number stay, and so does a null status, for
    // which <> is not true in SQL.
    const std::string notIssued = "IDSITSERSP <> '2' AND NRDELIVERY IS NULL";
    for (const ForecastClass& c : forecast) {
        std::vector<Variant> values = key.Values();
        values.push_back(c.cls);
        // This read covers every class of the plan, so the class is filtered here, while the
        // DELETE filters it in SQL.
        for (RowValues& row : ReadServiceRows(call.db, key, notIssued)) {
            if (Trimmed(ValueOf(row, "CDCLASSE")) == c.cls)
                history.Deleted("SERVPLANO", std::move(row));
        }
        call.db.Exec("DELETE FROM SERVPLANO WHERE " + PlanKeyWhere() + " AND CDCLASSE = :k AND " +
                         notIssued,
                     values);
    }
    for (const NewService& s : added) {
        ++item;
        std::vector<Variant> values = key.Values();
        // These fifteen values follow the five of the key in the order of the placeholders. Status
        // '1' and the 0 of QTCORTSERVSP are literals in the statement and must not be added here.
        // A load or proportion of 0 is stored as null.
        for (const Variant& v : std::vector<Variant>{
                 Variant(item), Variant(s.cls), Variant(s.cycle), Variant(s.service),
                 Variant(s.type), Variant(s.standby), Variant(s.requested), Variant(s.fixed),
                 s.load > 0 ? Variant(s.load) : Variant(),
                 s.proportion > 0 ? Variant(s.proportion) : Variant(), s.weight, s.manual, now,
                 Variant(call.operatorCode), now})
            values.push_back(v);
        call.db.Exec("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                     "NRITEMPLANSP, CDCLASSE, CDCICLO, CDSERVICO, IDSITSERSP, IDTIPSCBOSP, "
                     "QTSESBYPRSP, QTSESOLICSP, QTCORTSERVSP, QTSERVFIXSP, VRLOADSESP, "
                     "NRPROPAXSP, VRPESOSESP, IDTIPMANUALSP, DTHRINCSESP, CDUSRRESPSP, "
                     "DTHRALTSP) VALUES (:f, :c, :n, :t, :d, :i, :k, :y, :s, '1', :tp, :qb, "
                     ":qs, 0, :qx, :vl, :np, :w, :tm, :di, :u, :da)",
                     values);
        // Pricing is given the item number, so the row has to be inserted first.
        PriceInserted(call, key, static_cast<double>(item), true);
    }
    // Read back after pricing, so the history holds the rows as finally stored. Numbers above
    // lastKept can only be the ones inserted above.
    for (RowValues& row : ReadServiceRows(call.db, key, "")) {
        if (ValueOf(row, "NRITEMPLANSP").AsInteger() > lastKept)
            history.Inserted("SERVPLANO", std::move(row));
    }

    // The forecast follows the cycle its services were planned in.
    for (const ForecastClass& c : forecast) {
        // The first loop stored a cycle for each forecast class or threw, so at() finds one here.
        const std::string& cycle = cycles.at(c.cls);
        // A class already on this cycle keeps its old operator and time stamp and gets no history
        // entry.
        if (Trimmed(c.cycle) == cycle)
            continue;
        std::vector<Variant> values = {Variant(cycle), Variant(call.operatorCode), now};
        for (const Variant& v : key.Values())
            values.push_back(v);
        values.push_back(c.cls);
        call.db.Exec("UPDATE PREVISAOPAX SET CDCICLO = :y, CDUSRRESPPP = :u, DTHRALTPP = :a "
                     "WHERE " +
                         PlanKeyWhere() + " AND CDCLASSE = :k",
                     values);
        // Starting from a copy gives both sides of the history entry the same columns; only the
        // three that the UPDATE sets are replaced, and they must stay in step with it.
        RowValues after = c.row;
        for (auto& [column, value] : after) {
            if (column == "CDCICLO")
                value = cycle;
            else if (column == "CDUSRRESPPP")
                value = call.operatorCode;
            else if (column == "DTHRALTPP")
                value = now;
        }
        history.Updated("PREVISAOPAX", c.row, std::move(after));
    }
}

} // namespace appserver
