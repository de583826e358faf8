/*
 * Settles the unit prices of one service in two stages. The starting pair comes either from the
 * item itself or, for the proportional type, from two lookups: the class's passenger count in the
 * plan, then the price band around it. The pair is then checked, and when both currencies are
 * wanted a missing one is derived from the other by the day's index. Nothing is written to the
 * store, and refusals leave as MethodError.
 */
#include "appserver/service_prices.h"

#include <cmath>

#include "appserver/error_forms.h"
#include "appserver/reconfig_quantities.h"
#include "appserver/store.h"

namespace appserver {

namespace {

double NumberOr0(const Variant& v) {
    return v.IsNull() ? 0.0 : v.AsDouble();
}

double Cents(double value) {
    return std::round(value * 100) / 100;
}

// The proportional prices of the band that holds the class's passengers.
UnitPrices ProportionalPrices(Connection& db, const PlanKey& key, const PriceItem& item) {
    if (item.proportion != "1")
        throw MethodError(HashForm("Eser_Prpax", item.service));
    // Values go in the order the parameters appear in the SQL: the plan key's first, then the
    // class for the trailing :k.
    std::vector<Variant> values = key.Values();
    values.push_back(item.cls);
    const Variant passengers = db.Value("SELECT QTTOTPAXAT FROM PREVISAOPAX WHERE " +
                                            PlanKeyWhere() + " AND CDCLASSE = :k",
                                        values, FieldKind::Number);
    // A null count becomes 0, so only a band that starts at 0 or below can hold it.
    const double p = NumberOr0(passengers);
    const DataPacket bands = db.Query(
        "SELECT VRPRURESE, VRPRUDOLSE FROM PRECOPROP WHERE CDFILIAL = :f AND CDCIA = :c AND "
        "NRTABPRECO = :t AND CDSERVICO = :s AND QTPAXDE <= :p AND QTPAXATE >= :q",
        {key.branch, key.airline, item.table, item.service, p, p},
        {{"VRPRURESE", FieldKind::Number, 0}, {"VRPRUDOLSE", FieldKind::Number, 0}});
    if (bands.rows.empty())
        throw MethodError(HashForm("Eser_Prepr", item.service));
    // Both ends of a band are inclusive: with bands 1 to 50 and 50 to 100, 50 passengers match two
    // rows and are refused rather than priced from an arbitrary one.
    if (bands.rows.size() > 1)
        throw MethodError(InvertedForm("Evoo_Inter", AirlineName(db, key.airline)));
    return {NumberOr0(bands.rows[0].values[0]), NumberOr0(bands.rows[0].values[1])};
}

} // namespace

UnitPrices ResolveUnitPrices(Connection& db, const PlanKey& key, const PriceItem& item,
                             bool bothCurrencies) {
    UnitPrices prices =
        item.type == "3" ? ProportionalPrices(db, key, item) : UnitPrices{item.local, item.dollar};
    // Here the local price alone decides; the dollar price goes back unchanged, even when it is 0.
    if (!bothCurrencies) {
        if (prices.local <= 0)
            throw MethodError(HashForm("Eser_PreDa", item.service));
        return prices;
    }
    if (prices.local <= 0 && prices.dollar <= 0)
        throw MethodError(HashForm("Eser_PreDa", item.service));
    if (prices.local > 0 && prices.dollar > 0)
        return prices;
    // From here exactly one of the prices is positive, so the index is read only when there is
    // something to convert.
    const Variant index = db.Value("SELECT VRINDICE FROM INDICEFIN WHERE DTINDICE = :d", {key.date},
                                   FieldKind::Number);
    const bool national = db.Value("SELECT IDTIPMANUAL FROM SERVICO WHERE CDSERVICO = :s",
                                   {item.service}, FieldKind::Text)
                              .AsString() != "2";
    if (prices.local <= 0) {
        if (index.IsNull() || index.AsDouble() <= 0) {
            if (national)
                throw MethodError(HashForm("Eser_IndFi", item.service));
            return prices; // an international service is billed in dollars
        }
        // For example, 12.50 dollars at an index of 5.1234 give 64.0425, kept as 64.04.
        prices.local = Cents(prices.dollar * index.AsDouble());
    } else {
        if (index.IsNull() || index.AsDouble() <= 0) {
            if (!national)
                throw MethodError(HashForm("Eser_CAdRe", item.service));
            return prices; // a national service is billed in the local currency
        }
        // The check above leaves only a positive index, so this never divides by zero.
        prices.dollar = Cents(prices.local / index.AsDouble());
    }
    return prices;
}

} // namespace appserver
