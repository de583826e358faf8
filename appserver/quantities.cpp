/*
 * Computes how many units of a service are requested, billed and produced, and reapplies this to
 * stored services when a class's passengers change. ComputeRequested picks the rule by proportion
 * type and uses the band lookup only for type "3"; the quantities to bill and to produce build on
 * its result. FollowPassengerChange passes each matching row through these steps, updates only
 * rows whose figures differ, and notes old and new values in the caller's history.
 */
#include "appserver/quantities.h"

#include <cmath>

#include "appserver/error_forms.h"
#include "appserver/methods.h"
#include "appserver/store.h"

namespace appserver {

namespace {

// Whole units, upwards; a computed 18.000000000000004 is 18.
double WholeUp(double value) {
    // Without the small subtraction, rounding noise would add a whole unit; a real fraction still
    // rounds up, so 18.01 gives 19.
    return std::ceil(value - 1e-9);
}

// The order is that of the SELECT in FollowPassengerChange, which reads values by position (v[0]
// to v[11]); a column inserted in the middle shifts those indexes.
const std::vector<FieldDef> followFields = {
    {"NRITEMPLANSP", FieldKind::Integer, 0}, {"CDSERVICO", FieldKind::Text, 10},
    {"IDTIPSCBOSP", FieldKind::Text, 1},     {"NRPROPAXSP", FieldKind::Number, 0},
    {"VRLOADSESP", FieldKind::Number, 0},    {"QTSERVFIXSP", FieldKind::Number, 0},
    {"QTSESBYPRSP", FieldKind::Number, 0},   {"QTCORTSERVSP", FieldKind::Number, 0},
    {"IDTPPRECO", FieldKind::Text, 1},       {"QTSESOLICSP", FieldKind::Number, 0},
    {"QTSERFATSP", FieldKind::Number, 0},    {"QTATUAPRODSP", FieldKind::Number, 0},
};

double NumberOr0(const Variant& value) {
    return value.IsNull() ? 0.0 : value.AsDouble();
}

} // namespace

bool FollowsPassengers(const std::string& type) {
    return type == "1" || type == "2" || type == "3" || type == "4";
}

RequestedQuantity ComputeRequested(const QuantityRule& rule, const BandLookup& band) {
    RequestedQuantity q;
    // Missing passengers count as 0 for types "2" to "4"; only type "1" refuses them.
    const double p = rule.passengers.value_or(0);
    if (rule.type == "1") {
        if (!rule.passengers)
            throw MethodError(HashForm("Eser_N_inf", rule.service));
        q.requested = WholeUp(p);
    } else if (rule.type == "2") {
        if (rule.proportion == 0)
            throw MethodError(HashForm("Eser_N_Cad", rule.service));
        q.proportion = rule.proportion;
        // 45 passengers at 1:10 give 4.5, so 5 units.
        q.requested = WholeUp(p / rule.proportion);
    } else if (rule.type == "3") {
        // An empty lookup is treated as no band, because calling an empty std::function would
        // throw its own exception.
        std::optional<double> units = band ? band(p) : std::nullopt;
        if (!units)
            throw MethodError(HashForm("Eser_SerPa", rule.service));
        q.requested = WholeUp(*units);
    } else if (rule.type == "4") {
        if (rule.load == 0)
            throw MethodError(HashForm("Eser_Loadn", rule.service));
        q.load = rule.load;
        // 45 passengers at 110 % give 49.5, so 50 units.
        q.requested = WholeUp(p * rule.load / 100.0);
    } else if (rule.type == "5") {
        if (rule.fixed == 0)
            throw MethodError(HashForm("Eser_V_zer", rule.service));
        q.fixed = rule.fixed;
        // The quantity travels in `fixed` alone, so that requested + fixed counts it once.
        q.requested = 0;
    } else {
        throw MethodError("O serviço " + rule.service + " tem o tipo de proporção \"" + rule.type +
                          "\", que não é um de 1 a 5.");
    }
    return q;
}

BandLookup PropServicoBands(Connection& db, const std::string& branch, const std::string& airline,
                            const std::string& service) {
    // The strings are copied but the connection is held by reference, so the lookup must not
    // outlive `db`.
    return [&db, branch, airline, service](double passengers) -> std::optional<double> {
        // Both band limits are inclusive, and the passenger count is bound twice, once for each
        // placeholder.
        Variant units =
            db.Value("SELECT QTSERVICO FROM PROPSERVICO WHERE CDFILIAL = :f AND "
                     "CDCIA = :c AND CDSERVICO = :s AND QTPAXDE <= :p AND "
                     "QTPAXATE >= :q ORDER BY QTPAXDE",
                     {branch, airline, service, passengers, passengers}, FieldKind::Number);
        if (units.IsNull())
            return std::nullopt;
        return units.AsDouble();
    };
}

double QuantityToBill(const std::string& priceType, double requested, double fixed) {
    // With 40 requested and 5 fixed, price type "2" bills 1 and any other type 45.
    return priceType == "2" ? 1.0 : requested + fixed;
}

double QuantityToProduce(double requested, double fixed, double standby, double courtesy) {
    return requested + fixed + standby + courtesy;
}

int FollowPassengerChange(CallContext& call, const PlanKey& key, const std::string& cls,
                          double passengers, ChangeHistory& history) {
    std::vector<Variant> params = key.Values();
    params.push_back(cls);
    const DataPacket services =
        call.db.Query("SELECT NRITEMPLANSP, CDSERVICO, IDTIPSCBOSP, NRPROPAXSP, VRLOADSESP, "
                      "QTSERVFIXSP, QTSESBYPRSP, QTCORTSERVSP, IDTPPRECO, QTSESOLICSP, "
                      "QTSERFATSP, QTATUAPRODSP FROM SERVPLANO WHERE " +
                          PlanKeyWhere() +
                          " AND CDCLASSE = :k AND IDSITSERSP = '1' AND NRDELIVERY IS NULL "
                          "ORDER BY NRITEMPLANSP",
                      params, followFields);
    int changed = 0;
    for (const PacketRow& row : services.rows) {
        const auto& v = row.values;
        const std::string type = v[2].IsNull() ? "" : v[2].AsString();
        if (!FollowsPassengers(type))
            continue;
        const std::string service = v[1].AsString();
        QuantityRule rule{service,         type,           passengers, NumberOr0(v[3]),
                          NumberOr0(v[4]), NumberOr0(v[5])};
        const RequestedQuantity q =
            ComputeRequested(rule, PropServicoBands(call.db, key.branch, key.airline, service));
        // The fixed part comes from the stored row, because ComputeRequested fills q.fixed only
        // for type "5", which was skipped above.
        const double fixed = NumberOr0(v[5]);
        const double bill =
            QuantityToBill(v[8].IsNull() ? "" : v[8].AsString(), q.requested, fixed);
        const double produce =
            QuantityToProduce(q.requested, fixed, NumberOr0(v[6]), NumberOr0(v[7]));
        // An unchanged service keeps its operator and time stamp and gets no history entry. A
        // stored null compares as 0, so null against a computed 0 is no change.
        if (NumberOr0(v[9]) == q.requested && NumberOr0(v[10]) == bill &&
            NumberOr0(v[11]) == produce)
            continue;
        // Values follow the placeholders of the UPDATE: three quantities, operator, time, the five
        // key values, then the item number.
        std::vector<Variant> update = {q.requested, bill, produce, call.operatorCode,
                                       Variant::FromDateTime(call.now)};
        const std::vector<Variant> keyValues = key.Values();
        update.insert(update.end(), keyValues.begin(), keyValues.end());
        update.push_back(v[0]);
        call.db.Exec("UPDATE SERVPLANO SET QTSESOLICSP = :q, QTSERFATSP = :b, QTATUAPRODSP = :p, "
                     "CDUSRRESPSP = :u, DTHRALTSP = :h WHERE " +
                         PlanKeyWhere() + " AND NRITEMPLANSP = :i",
                     update);
        // The item number and service code appear on both sides unchanged, to tell which row the
        // quantities belong to.
        history.Updated("SERVPLANO",
                        {{"NRITEMPLANSP", v[0]},
                         {"CDSERVICO", service},
                         {"QTSESOLICSP", v[9]},
                         {"QTSERFATSP", v[10]},
                         {"QTATUAPRODSP", v[11]}},
                        {{"NRITEMPLANSP", v[0]},
                         {"CDSERVICO", service},
                         {"QTSESOLICSP", q.requested},
                         {"QTSERFATSP", bill},
                         {"QTATUAPRODSP", produce}});
        ++changed;
    }
    return changed;
}

} // namespace appserver
