// The equipment change: the standard services of the new aircraft (by its prefix or by its
// equipment), what the plan would get from them, the plan's services and deliveries, and the
// replacement of the services not issued in a delivery by the new ones.
#include <algorithm>
#include <map>
#include <set>

#include "appserver/error_forms.h"
#include "appserver/flight_plan.h"
#include "appserver/plan_lock.h"
#include "appserver/quantities.h"
#include "appserver/reconfig_quantities.h"
#include "appserver/store.h"
#include "appserver/variant_text.h"
#include "contract/flight.h"

namespace appserver {

namespace {

// `writes` is passed to the registry with the method; of the five methods here only
// CancelaHandMisc sets it.
MethodDef Def(const contract::Method& method, bool writes, MethodFn fn) {
    return {method.name, {method.args.begin(), method.args.end()}, writes, fn};
}

// The forecast of the plan: passengers and stand-by per class.
struct ClassForecast {
    // Kept as Variants so that a null stays apart from zero: GetMischand answers the null as it
    // is, while GetNovoServ counts it as 0.
    Variant passengers, standby;
};
// Keyed by the trimmed class code, so lookups must use trimmed codes too, as PacketFields::Text
// gives them. A class without a row in PREVISAOPAX is absent from the map, and each caller decides
// what that means.
std::map<std::string, ClassForecast> ReadForecast(Connection& db, const PlanKey& key) {
    DataPacket rows = db.Query("SELECT CDCLASSE, QTTOTPAXAT, QTPAXSBY FROM PREVISAOPAX WHERE " +
                                   PlanKeyWhere() + " ORDER BY CDCLASSE",
                               key.Values(),
                               {{"CDCLASSE", FieldKind::Text, 4},
                                {"QTTOTPAXAT", FieldKind::Number, 0},
                                {"QTPAXSBY", FieldKind::Number, 0}});
    std::map<std::string, ClassForecast> forecast;
    for (const PacketRow& r : rows.rows)
        forecast[Trimmed(r.values[0])] = {r.values[1], r.values[2]};
    return forecast;
}

double NumberOr0(const Variant& v) {
    return v.IsNull() ? 0.0 : v.AsDouble();
}

// A packet's field by name, read from one of its rows; null when the packet lacks it.
class PacketFields {
public:
    // Keeps a reference, not a copy: the packet must outlive this object, so it must not be built
    // on a temporary.
    explicit PacketFields(const DataPacket& packet) : packet_(packet) {}
    // The row is not checked, so the caller keeps it below Rows(). A row shorter than the field
    // list reads as null, like a field the packet lacks.
    Variant Get(std::size_t row, const std::string& name) const {
        int i = packet_.FieldIndex(name);
        const auto& values = packet_.rows[row].values;
        if (i < 0 || static_cast<std::size_t>(i) >= values.size())
            return {};
        return values[static_cast<std::size_t>(i)];
    }
    std::string Text(std::size_t row, const std::string& name) const {
        return Trimmed(Get(row, name));
    }
    // Tells a missing field from a null value, which Get answers alike; CheckFlightAsRead needs
    // the difference.
    bool Has(const std::string& name) const { return packet_.FieldIndex(name) >= 0; }
    std::size_t Rows() const { return packet_.rows.size(); }

private:
    const DataPacket& packet_;
};

// The cycle in force for each class the packet names, refusing Evoo_Ciclo ("¿", the airline's
// name) for a class without one.
std::map<std::string, std::string> CyclesOf(Connection& db, const PlanKey& key,
                                            const PacketFields& rows) {
    std::map<std::string, std::string> cycles;
    for (std::size_t i = 0; i < rows.Rows(); ++i) {
        const std::string cls = rows.Text(i, "CDCLASSE");
        // Many rows share a class, so each class is looked up once. The first class without a
        // cycle ends the whole call, and a caller that gets the map back can use at() for every
        // class of the packet.
        if (cycles.count(cls))
            continue;
        std::string cycle = CycleInForce(db, key.airline, cls, key.date.AsDateTime());
        if (cycle.empty())
            throw MethodError(InvertedForm("Evoo_Ciclo", AirlineName(db, key.airline)));
        cycles[cls] = cycle;
    }
    return cycles;
}

// Refuses a null argument before its packet is touched; both methods that take a configuration
// come through here.
const DataPacket& PacketArg(const CallContext& call, std::size_t index) {
    if (call.args[index].IsNull())
        throw MethodError("A configuração de serviços não foi enviada; nada foi alterado.");
    return call.args[index].AsPacket();
}

// --- GetMischand(key, CDEQUIP, SGPREFIXO, kind) --------------------------------------------------
// The services configured for the prefix ("PADPREFIXO") or the equipment ("PADEQUIP"), for each
// class of the forecast, of the menu cycle in force for the class on the plan's day (of every
// cycle when none is in force: applying them is then refused with Evoo_Ciclo). No row when the
// aircraft has no configuration of that kind. The flight data closes each row as it is stored.
Variant GetMischand(CallContext& call) {
    const PlanKey key = PlanKey::FromArgs(call, 0);
    const std::string equipment = call.Text(5), prefix = call.Text(6), kind = call.Text(7);
    // `by` is joined into the SQL as a column name, so it must come from the two literals below
    // and never from an argument; the value it is compared with is bound.
    std::string level, by, value;
    if (kind == "PADPREFIXO") {
        level = "2", by = "C.SGPREFIXO", value = prefix;
    } else if (kind == "PADEQUIP") {
        level = "3", by = "C.CDEQUIP", value = equipment;
    } else {
        throw MethodError("Tipo de configuração desconhecido (\"" + kind +
                          "\"): \"PADPREFIXO\" ou \"PADEQUIP\".");
    }
    DataPacket answer;
    answer.fields = contract::Mischand.Defs();
    const std::optional<RowValues> flight = ReadFlightRow(call.db, key);
    // Without a code to search by, or without the flight's row, the answer is an empty packet that
    // still carries its fields.
    if (value.empty() || !flight)
        return answer;
    // In the order of the SELECT's columns: the rows are read by position below, v[0] to v[8], so
    // a change to one list must be made in the other and in those positions.
    const std::vector<FieldDef> configFields = {
        {"CDSERVICO", FieldKind::Text, 10},  {"QTSERV", FieldKind::Number, 0},
        {"VRLOADSE", FieldKind::Number, 0},  {"NRPROPAX", FieldKind::Number, 0},
        {"IDPROPSERV", FieldKind::Text, 1},  {"QTSESTBY", FieldKind::Number, 0},
        {"DSSERVICO", FieldKind::Text, 50},  {"CDCICLO", FieldKind::Text, 4},
        {"IDTIPMANUAL", FieldKind::Text, 1},
    };
    const std::string select =
        "SELECT C.CDSERVICO, C.QTSERV, C.VRLOADSE, C.NRPROPAX, C.IDPROPSERV, C.QTSESTBY, "
        "S.DSSERVICO, C.CDCICLO, S.IDTIPMANUAL FROM CONFIGSERV C JOIN SERVICO S ON "
        "S.CDSERVICO = C.CDSERVICO WHERE C.CDFILIAL = :f AND C.CDCIA = :c AND C.IDNIVELCS = :l "
        "AND " +
        by + " = :v AND C.CDCLASSE = :k";
    // The classes come from the forecast, in code order; a configured service of a class without
    // forecast is not answered.
    for (const auto& [cls, forecast] : ReadForecast(call.db, key)) {
        const std::string cycle = CycleInForce(call.db, key.airline, cls, key.date.AsDateTime());
        std::vector<Variant> values = {key.branch, key.airline, level, value, cls};
        std::string sql = select;
        // The condition and its value are added together, so the placeholders and the values stay
        // equal in number: five without a cycle, six with one.
        if (!cycle.empty()) {
            sql += " AND C.CDCICLO = :y";
            values.push_back(cycle);
        }
        const DataPacket rows =
            call.db.Query(sql + " ORDER BY C.CDCICLO, C.CDSERVICO", values, configFields);
        for (const PacketRow& r : rows.rows) {
            const auto& v = r.values;
            // Thirteen values in the order of the fields of contract::Mischand, the last left
            // null, then the flight columns. The class is the one asked for, not a column of the
            // query.
            std::vector<Variant> row = {v[0],
                                        v[1],
                                        v[2],
                                        v[3],
                                        v[4],
                                        v[5],
                                        Variant(cls),
                                        v[6],
                                        v[7],
                                        v[8],
                                        forecast.passengers,
                                        forecast.standby,
                                        Variant()};
            // CancelaHandMisc later finds these columns by name in the first row sent back and
            // compares them with the stored flight, so they must travel with the configuration.
            for (const FieldDef& f : FlightColumns)
                row.push_back(ValueOf(*flight, f.name));
            answer.rows.push_back({RowStatus::Unmodified, std::move(row), {}});
        }
    }
    return answer;
}

// --- GetNovoServ(key, configuration) -------------------------------------------------------------
// The services the plan would get, one per row of the configuration and in its order, with the
// class's passengers and stand-by; Evoo_Ciclo when a class has no menu cycle in force.
Variant GetNovoServ(CallContext& call) {
    const PlanKey key = PlanKey::FromArgs(call, 0);
    const PacketFields rows(PacketArg(call, 5));
    // Called for its refusal only; the cycles themselves are not used here.
    CyclesOf(call.db, key, rows);
    const auto forecast = ReadForecast(call.db, key);
    DataPacket answer;
    answer.fields = contract::NovoServ.Defs();
    for (std::size_t i = 0; i < rows.Rows(); ++i) {
        const std::string cls = rows.Text(i, "CDCLASSE");
        const std::string service = rows.Text(i, "CDSERVICO");
        // A class missing from the forecast counts as 0 people here, where CancelaHandMisc refuses
        // it. Otherwise nulls count as 0 in the sum: 120 passengers and 5 on stand-by give 125.
        auto it = forecast.find(cls);
        const double people =
            it == forecast.end() ? 0.0
                                 : NumberOr0(it->second.passengers) + NumberOr0(it->second.standby);
        const Variant description = call.db.Value(
            "SELECT DSSERVICO FROM SERVICO WHERE CDSERVICO = :s", {service}, FieldKind::Text);
        const Variant delivery = rows.Get(i, "NRDELIVERY");
        const Variant proportion = rows.Get(i, "NRPROPAX");
        // A blank delivery number is answered as null, the form that means no delivery. The
        // proportion is cut to a whole number, not rounded: 2.9 becomes 2.
        answer.rows.push_back(
            {RowStatus::Unmodified,
             {delivery.IsNull() || Trimmed(delivery).empty() ? Variant()
                                                             : Variant(Trimmed(delivery)),
              service, rows.Get(i, "QTSERVFIX"), rows.Get(i, "VRLOADING"),
              proportion.IsNull() ? Variant()
                                  : Variant(static_cast<long long>(proportion.AsDouble())),
              rows.Get(i, "IDPROPSE"), rows.Get(i, "QTSESTBY"), Variant(people), Variant(cls),
              description},
             {}});
    }
    return answer;
}

// --- GetNrDelivery(CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) at the session's branch ---------------
Variant GetNrDelivery(CallContext& call) {
    // The branch comes from the session and not from the caller, so the arguments start at the
    // airline: 0 to 2 are texts and 3 is the day.
    return call.db.Query("SELECT NRDELIVERY FROM DELIVERY WHERE CDFILIAL = :f AND CDCIA = :c AND "
                         "NRVOO = :n AND CDTRECHO = :t AND DTHRPLAVOOPV = :d ORDER BY NRDELIVERY",
                         {call.branch, call.Text(0), call.Text(1), call.Text(2), call.Day(3)},
                         contract::NrDelivery.Defs());
}

// --- GetServAnt(CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) at the session's branch -------------------
// Every service of the plan; those with a delivery number stay when the plan is reconfigured.
Variant GetServAnt(CallContext& call) {
    // Takes the same arguments as GetNrDelivery. The join is an inner one, so a planned service
    // without a row in SERVICO does not appear.
    return call.db.Query(
        "SELECT P.CDSERVICO, S.DSSERVICO, P.NRITEMPLANSP, P.NRDELIVERY FROM SERVPLANO P "
        "JOIN SERVICO S ON S.CDSERVICO = P.CDSERVICO WHERE P.CDFILIAL = :f AND P.CDCIA = :c AND "
        "P.NRVOO = :n AND P.CDTRECHO = :t AND P.DTHRPLAVOOPV = :d ORDER BY P.NRITEMPLANSP",
        {call.branch, call.Text(0), call.Text(1), call.Text(2), call.Day(3)},
        contract::ServAnt.Defs());
}

// --- CancelaHandMisc(key, CDOPERADOR, configuration) ---------------------------------------------

bool SameValue(const Variant& stored, const Variant& sent, FieldKind kind) {
    // Dates are counted in days, so 1/86400000 is one millisecond: two moments half a millisecond
    // apart are equal, which absorbs the rounding of a floating-point value. Two nulls are equal,
    // and a null never equals a date.
    if (kind == FieldKind::DateTime) {
        if (stored.IsNull() || sent.IsNull())
            return stored.IsNull() == sent.IsNull();
        return std::abs(stored.AsDateTime() - sent.AsDateTime()) < 1.0 / 86400000.0;
    }
    // Other kinds are compared as trimmed text, so padding makes no difference: "AB " equals "AB".
    return Trimmed(stored) == Trimmed(sent);
}

// The flight data the configuration was read with must still be stored.
void CheckFlightAsRead(const PlanKey& key, const RowValues& stored, const PacketFields& rows) {
    // Only the first row is compared, as GetMischand repeats the same flight data in each. There
    // must be at least one row, which CancelaHandMisc ensures beforehand. A missing column is
    // refused rather than taken as null, since it could otherwise pass for an unchanged empty
    // value.
    for (const FieldDef& f : FlightColumns) {
        if (!rows.Has(f.name))
            throw MethodError("A configuração não traz os dados do vôo lidos (" + f.name +
                              "); nada foi alterado.");
        if (!SameValue(ValueOf(stored, f.name), rows.Get(0, f.name), f.kind)) {
            throw MethodError("O registro PLANOVOO (" + key.airline + " " + key.flight + "/" +
                              key.segment +
                              ") foi alterado por outro usuário depois de lido: recarregue os "
                              "dados e refaça a alteração. Nada foi gravado.");
        }
    }
}

// A service the plan can take: it has a producing sector and a recipe in force on the day
// whose every item has a sector.
void CheckPlannable(Connection& db, const std::string& service, const Variant& day) {
    // The checks go from the service to its recipe, so the message names the first thing missing.
    // CancelaHandMisc also relies on this one having found the SERVICO row.
    const DataPacket s = db.Query("SELECT CDSETOR FROM SERVICO WHERE CDSERVICO = :s", {service},
                                  {{"CDSETOR", FieldKind::Text, 4}});
    if (s.rows.empty())
        throw MethodError("O serviço " + service + " não está cadastrado; nada foi alterado.");
    if (s.rows.front().values[0].IsNull())
        throw MethodError("O serviço " + service +
                          " não tem setor responsável e não pode ser planejado; nada foi "
                          "alterado.");
    // Both ends of the validity count as in force, and a null end leaves it open. The day is bound
    // twice, once for each placeholder.
    const DataPacket items =
        db.Query("SELECT CDSETOR FROM COMPOSERV WHERE CDSERVICO = :s AND DTINIVIGCOMP <= :d AND "
                 "(DTFIMVIGCOMP IS NULL OR DTFIMVIGCOMP >= :e)",
                 {service, day, day}, {{"CDSETOR", FieldKind::Text, 4}});
    // A recipe without items in force is incomplete, which the loop alone would not notice. One
    // item without a sector is enough to refuse the service.
    bool complete = !items.rows.empty();
    for (const PacketRow& r : items.rows)
        complete = complete && !r.values[0].IsNull();
    if (!complete)
        throw MethodError("O serviço " + service +
                          " não tem composição vigente com setor em todos os itens e não pode "
                          "ser planejado; nada foi alterado.");
}

// Replaces the plan's services not issued in a delivery by the configuration's, quantities from
// the class's forecast, prices from the table in force, each with the delivery number the
// operator picked (one of the plan's). Refuses, with nothing changed, for every reason the
// flight data post would and for each refusal of the quantities and prices.
Variant CancelaHandMisc(CallContext& call) {
    // The key takes the arguments 0 to 4 and the configuration is the argument 6. The operator
    // recorded in the rows is the session's, not the argument between them.
    const PlanKey key = PlanKey::FromArgs(call, 0);
    const PacketFields rows(PacketArg(call, 6));
    const RowValues stored = RequireFlightRow(call.db, key);
    // A flight whose IDSITABASPV is "3" is refused before the configuration is looked at.
    if (Trimmed(ValueOf(stored, "IDSITABASPV")) == "3")
        throw MethodError(HashForm("Man_N_Perm", ""));
    // Has to come before the write: CheckFlightAsRead reads row 0, and an empty configuration
    // would otherwise remove services and add none.
    if (rows.Rows() == 0)
        throw MethodError("A configuração de serviços enviada não tem serviços; nada foi "
                          "alterado.");

    WritePlan(call, key, "CancelaHandMisc", [&](ChangeHistory& history) {
        CheckFlightAsRead(key, stored, rows);
        const auto cycles = CyclesOf(call.db, key, rows);
        const auto forecast = ReadForecast(call.db, key);
        // The numbers a row's NRDELIVERY may name; any other is refused below.
        const std::vector<long long> deliveries = PlanDeliveries(call.db, key);
        const TDateTime day = key.date.AsDateTime();
        // One moment for the whole call, so the new rows share the same inclusion and change
        // times.
        const Variant now = Variant::FromDateTime(call.now);

        // Everything is computed before anything is removed.
        struct NewService {
            // `values` feeds the INSERT by position, and `noted` is the shorter set of named
            // columns the history records for the same row.
            std::vector<Variant> values;
            RowValues noted;
        };
        std::vector<NewService> added;
        // The maximum covers the rows about to be deleted as well, so new numbers collide neither
        // with those that stay nor with those removed. With 7 as the highest the new services get
        // 8, 9 and so on; an empty plan starts at 1.
        long long item = call.db
                             .Value("SELECT COALESCE(MAX(NRITEMPLANSP), 0) FROM SERVPLANO "
                                    "WHERE " +
                                        PlanKeyWhere(),
                                    key.Values(), FieldKind::Integer)
                             .AsInteger();
        for (std::size_t i = 0; i < rows.Rows(); ++i) {
            const std::string cls = rows.Text(i, "CDCLASSE");
            const std::string service = rows.Text(i, "CDSERVICO");
            // Quantities depend on the class's passengers, so a class without forecast cannot be
            // computed and stops the whole change.
            auto fc = forecast.find(cls);
            if (fc == forecast.end())
                throw MethodError("A classe " + cls +
                                  " não está na previsão deste vôo; nada "
                                  "foi alterado.");
            CheckPlannable(call.db, service, key.date);
            Variant delivery = rows.Get(i, "NRDELIVERY");
            if (!delivery.IsNull() && Trimmed(delivery).empty())
                delivery = Variant();
            if (!delivery.IsNull()) {
                // The second test catches fractions: 12.5 is cut to 12, which may be in the list,
                // but 12 differs from 12.5 and the row is refused. A number sent as "12.0" passes
                // and is stored as 12.
                const double number = std::stod(Trimmed(delivery));
                if (std::find(deliveries.begin(), deliveries.end(),
                              static_cast<long long>(number)) == deliveries.end() ||
                    number != static_cast<double>(static_cast<long long>(number))) {
                    throw MethodError("A delivery " + Trimmed(delivery) +
                                      " não foi emitida para este vôo; nada foi alterado.");
                }
                delivery = Variant(static_cast<long long>(number));
            }
            QuantityRule rule;
            rule.service = service;
            rule.type = rows.Text(i, "IDPROPSE");
            // With null passengers the rule keeps its own initial value instead of being given a
            // zero.
            if (!fc->second.passengers.IsNull())
                rule.passengers = fc->second.passengers.AsDouble();
            rule.proportion = NumberOr0(rows.Get(i, "NRPROPAX"));
            rule.load = NumberOr0(rows.Get(i, "VRLOADING"));
            rule.fixed = NumberOr0(rows.Get(i, "QTSERVFIX"));
            // The rule is filled from the row the screen sent, not read again from CONFIGSERV, so
            // amounts edited there are the ones that count.
            const RequestedQuantity q =
                ComputeRequested(rule, PropServicoBands(call.db, key.branch, key.airline, service));
            const double standby = NumberOr0(rows.Get(i, "QTSESTBY"));
            // The price is the one in force on the flight's day, not on the day of the change.
            const ServicePrice price = PriceInForce(call.db, key.branch, key.airline, service, day);
            // front() is used on this result without a test, because CheckPlannable has already
            // refused a service that is not in SERVICO.
            const DataPacket catalog = call.db.Query(
                "SELECT VRPESOSE, IDTIPMANUAL FROM SERVICO WHERE CDSERVICO = :s", {service},
                {{"VRPESOSE", FieldKind::Number, 0}, {"IDTIPMANUAL", FieldKind::Text, 1}});
            // Raised only after the row's checks, once per row, so the new numbers have no gaps
            // and follow the configuration's order.
            ++item;
            const Variant solic = q.requested, fixed = q.fixed;
            NewService s;
            // Twenty-seven values, in the order of the placeholders of the INSERT below. A load or
            // proportion that is not above zero is stored as null, while quantities are stored
            // even when zero.
            s.values = {key.branch,
                        key.airline,
                        key.flight,
                        key.segment,
                        key.date,
                        Variant(item),
                        Variant(cls),
                        Variant(cycles.at(cls)),
                        Variant(service),
                        Variant(QuantityToProduce(q.requested, q.fixed, standby, 0)),
                        Variant(standby),
                        solic,
                        Variant(QuantityToBill(price.type, q.requested, q.fixed)),
                        fixed,
                        q.load > 0 ? Variant(q.load) : Variant(),
                        q.proportion > 0 ? Variant(q.proportion) : Variant(),
                        catalog.rows.front().values[0],
                        price.dollar,
                        price.local,
                        price.standby,
                        Variant(price.type),
                        Variant(price.table),
                        delivery,
                        catalog.rows.front().values[1],
                        now,
                        Variant(call.operatorCode),
                        now};
            // IDSITSERSP repeats the '1' written as a literal in the INSERT, since it is not among
            // the bound values; the two must be changed together.
            s.noted = {{"NRITEMPLANSP", Variant(item)},
                       {"CDCLASSE", Variant(cls)},
                       {"CDSERVICO", Variant(service)},
                       {"IDSITSERSP", Variant("1")},
                       {"QTSESOLICSP", solic},
                       {"NRDELIVERY", delivery},
                       {"CDUSRRESPSP", Variant(call.operatorCode)}};
            added.push_back(std::move(s));
        }

        // The history needs the rows as they were, so they are read before the DELETE, and with
        // the same condition, or it would list other rows than those removed. Rows with IDSITSERSP
        // '2' stay in the plan.
        for (const RowValues& row : ReadServiceRows(call.db, key, "IDSITSERSP <> '2'"))
            history.Deleted("SERVPLANO", row);
        call.db.Exec("DELETE FROM SERVPLANO WHERE " + PlanKeyWhere() + " AND IDSITSERSP <> '2'",
                     key.Values());
        // Inserted after the DELETE, whose condition the new rows, stored with '1', would also
        // meet. The thirty columns take the twenty-seven values and three literals: '1', '1' and
        // 0.
        for (const NewService& s : added) {
            call.db.Exec(
                "INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                "NRITEMPLANSP, CDCLASSE, CDCICLO, CDSERVICO, IDSITSERSP, QTATUAPRODSP, "
                "IDTIPSCBOSP, QTSESBYPRSP, QTSESOLICSP, QTSERFATSP, QTCORTSERVSP, QTSERVFIXSP, "
                "VRLOADSESP, NRPROPAXSP, VRPESOSESP, VRPRUDOLSESP, VRPRURESESP, VRPRUSBYSP, "
                "IDTPPRECO, NRTABPRECO, NRDELIVERY, IDTIPMANUALSP, DTHRINCSESP, CDUSRRESPSP, "
                "DTHRALTSP) VALUES (:f, :c, :n, :t, :d, :i, :k, :y, :s, '1', :qp, '1', :qb, :qs, "
                ":qf, 0, :qx, :vl, :np, :w, :pd, :pr, :ps, :tp, :tb, :nd, :tm, :di, :u, :da)",
                s.values);
            history.Inserted("SERVPLANO", s.noted);
        }
    });
    // Answers nothing; the screen has to read the plan again to see the new services.
    return {};
}

} // namespace

// The flag must agree with what each method does: the first four only read, and the last replaces
// rows.
void RegisterReconfiguration(MethodRegistry& registry) {
    registry.Add(Def(contract::GetMischand, false, &GetMischand));
    registry.Add(Def(contract::GetNovoServ, false, &GetNovoServ));
    registry.Add(Def(contract::GetNrDelivery, false, &GetNrDelivery));
    registry.Add(Def(contract::GetServAnt, false, &GetServAnt));
    registry.Add(Def(contract::CancelaHandMisc, true, &CancelaHandMisc));
}

} // namespace appserver
