/*
 * Finds what applies on a given day: the menu cycle of a class and the unit prices of a service.
 * PriceInForce first settles the one price table in force, then reads the service's item in it,
 * and refuses when either step gives no clear answer. CycleInForce instead returns an empty string
 * and leaves the refusal to its caller. The functions only read and share no state.
 */
#include "appserver/reconfig_quantities.h"

#include "appserver/error_forms.h"
#include "appserver/store.h"
#include "platform/data/datetime.h"

namespace appserver {

namespace {

[[noreturn]] void RefuseService(const char* key, const std::string& service) {
    throw MethodError(HashForm(key, service));
}

} // namespace

std::string CycleInForce(Connection& db, const std::string& airline, const std::string& cls,
                         TDateTime day) {
    // The time is dropped so that a day with an hour in it still falls within a validity ending
    // that day at midnight.
    const Variant date = Variant::FromDateTime(DateOf(day));
    // A weekday number of 3 becomes the pattern %3%, which matches a frequency of 135 but not 246;
    // a null frequency fits any weekday.
    const std::string weekday = std::to_string(DayOfWeek(day));
    // The class's own validity sorts first (CDCLASSE not null), then the lowest sequence.
    const DataPacket rows = db.Query(
        "SELECT CDCICLO FROM CICLOCIA WHERE CDCIA = :c AND (CDCLASSE = :k OR CDCLASSE IS NULL) "
        "AND (DTINIVIGCC IS NULL OR DTINIVIGCC <= :d) AND (DTFIMVIGCC IS NULL OR DTFIMVIGCC >= :e) "
        "AND (IDFREQSEMCC IS NULL OR IDFREQSEMCC LIKE :w) "
        "ORDER BY CASE WHEN CDCLASSE IS NULL THEN 1 ELSE 0 END, NRSEQCC",
        {airline, cls, date, date, "%" + weekday + "%"}, {{"CDCICLO", FieldKind::Text, 4}});
    return rows.rows.empty() ? std::string() : rows.rows.front().values[0].AsString();
}

std::string AirlineName(Connection& db, const std::string& airline) {
    const Variant name =
        db.Value("SELECT NMCIA FROM COMPANHIA WHERE CDCIA = :c", {airline}, FieldKind::Text);
    return name.IsNull() ? airline : name.AsString();
}

ServicePrice PriceInForce(Connection& db, const std::string& branch, const std::string& airline,
                          const std::string& service, TDateTime day) {
    const Variant date = Variant::FromDateTime(DateOf(day));
    const DataPacket tables =
        db.Query("SELECT NRTABPRECO FROM TABPRECOSE WHERE CDFILIAL = :f AND CDCIA = :c AND "
                 "DTINIVIGTAB <= :d AND (DTFIMVIGTAB IS NULL OR DTFIMVIGTAB >= :e)",
                 {branch, airline, date, date}, {{"NRTABPRECO", FieldKind::Text, 3}});
    // Two tables in force are refused, since choosing one would make the price depend on row
    // order.
    if (tables.rows.size() > 1)
        throw MethodError(InvertedForm("EVoo_valta", AirlineName(db, airline)));
    if (tables.rows.empty())
        RefuseService("Eser_PreDa", service);
    ServicePrice price;
    price.table = tables.rows.front().values[0].AsString();
    const DataPacket items =
        db.Query("SELECT VRPRURESE, VRPRUDOLSE, VRPRUSBYSE, IDTPPRECO FROM ITTABPRECOSE WHERE "
                 "CDFILIAL = :f AND CDCIA = :c AND NRTABPRECO = :t AND CDSERVICO = :s",
                 {branch, airline, price.table, service},
                 {{"VRPRURESE", FieldKind::Number, 0},
                  {"VRPRUDOLSE", FieldKind::Number, 0},
                  {"VRPRUSBYSE", FieldKind::Number, 0},
                  {"IDTPPRECO", FieldKind::Text, 1}});
    if (items.rows.size() > 1)
        RefuseService("Eser_Preco", service);
    // The order of the tests matters: the row must exist before front(), and the price be non-null
    // before AsDouble(). Only the local price is required; the dollar and stand-by prices may be
    // null.
    if (items.rows.empty() || items.rows.front().values[0].IsNull() ||
        items.rows.front().values[0].AsDouble() <= 0)
        RefuseService("Eser_PreDa", service);
    const auto& v = items.rows.front().values;
    price.local = v[0];
    price.dollar = v[1];
    price.standby = v[2];
    price.type = v[3].IsNull() ? std::string() : v[3].AsString();
    return price;
}

} // namespace appserver
