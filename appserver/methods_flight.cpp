// The flight data of a plan: the checks the screen asks for before it posts (deliveries issued,
// classes over the new aircraft's capacity), the post itself, and the flight's cancellation.
#include "appserver/delta_applier.h"
#include "appserver/error_forms.h"
#include "appserver/flight_plan.h"
#include "appserver/methods_plan_reads.h"
#include "appserver/plan_lock.h"
#include "appserver/store.h"
#include "appserver/variant_text.h"
#include "contract/flight.h"

namespace appserver {

namespace {

// Copies the name and argument list from the shared contract, so that the server checks calls
// against the same list the screen uses. Only the write flag and the function are given here.
MethodDef Def(const contract::Method& method, bool writes, MethodFn fn) {
    return {method.name, {method.args.begin(), method.args.end()}, writes, fn};
}

// --- GetTestaDelivery(CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) --------------------------
// One row "2" when a delivery note was issued for the plan, else none.
Variant GetTestaDelivery(CallContext& call) {
    // The plan's key fills arguments 0 to 4, so a method's own arguments start at 5.
    const PlanKey key = PlanKey::FromArgs(call, 0);
    DataPacket answer;
    // The columns are set before the deliveries are looked up, so an answer without rows still
    // describes its fields. However many deliveries there are, one row is returned.
    answer.fields = contract::TestaDelivery.Defs();
    if (!PlanDeliveries(call.db, key).empty())
        answer.rows.push_back({RowStatus::Unmodified, {Variant("2")}, {}});
    return answer;
}

// --- GetValidaQtPax(key, SGPREFIXO, CDEQUIP) ---------------------------------------------------
// The classes of the forecast whose passengers exceed the seats of the class: those of the
// flight segment, else of the new prefix, else of the new equipment. A class none of them
// configures has no limit.
Variant GetValidaQtPax(CallContext& call) {
    const PlanKey key = PlanKey::FromArgs(call, 0);
    // The values follow the order in which the parameters first appear in the SQL: the prefix, the
    // equipment, then the key's parts from PlanKeyWhere. Moving a join that holds a parameter
    // means moving its value as well.
    std::vector<Variant> values = {call.Text(5), call.Text(6)};
    for (const Variant& v : key.Values())
        values.push_back(v);
    // COALESCE takes the first limit that is not null: with none for the segment, 12 for the
    // prefix and 20 for the equipment, a forecast of 14 is reported, because 14 is over 12. With
    // no limit at all the comparison is null and the class is left out. The prefix and equipment
    // conditions stand in the joins, since in the WHERE they would drop the classes that lack such
    // a row.
    return call.db.Query(
        "SELECT P.CDCLASSE, P.QTTOTPAXAT FROM PREVISAOPAX P "
        "LEFT JOIN CONFIGVOO V ON V.CDFILIAL = P.CDFILIAL AND V.CDCIA = P.CDCIA "
        "AND V.NRVOO = P.NRVOO AND V.CDTRECHO = P.CDTRECHO AND V.CDCLASSE = P.CDCLASSE "
        "LEFT JOIN CONFIGPREF R ON R.CDFILIAL = P.CDFILIAL AND R.CDCIA = P.CDCIA "
        "AND R.CDCLASSE = P.CDCLASSE AND R.SGPREFIXO = :p "
        "LEFT JOIN CONFIGEQUI E ON E.CDFILIAL = P.CDFILIAL AND E.CDCIA = P.CDCIA "
        "AND E.CDCLASSE = P.CDCLASSE AND E.CDEQUIP = :e WHERE " +
            PlanKeyWhere("P") +
            " AND P.QTTOTPAXAT > COALESCE(V.QTPAXVOO, R.QTPAXPREFIXO, E.QTPAXEQUI) "
            "ORDER BY P.CDCLASSE",
        values, contract::ValidaQtPax.Defs());
}

// --- SetPlanoVoo(delta of cdsPlanoVoo) ---------------------------------------------------------

const DeltaTable planoVooTable{"PLANOVOO",
                               {
                                   {"CDFILIAL", "CDFILIAL", FieldKind::Text, 4, true},
                                   {"CDCIA", "CDCIA", FieldKind::Text, 4, true},
                                   {"NRVOO", "NRVOO", FieldKind::Text, 5, true},
                                   {"CDTRECHO", "CDTRECHO", FieldKind::Text, 4, true},
                                   {"DTHRPLAVOOPV", "DTHRPLAVOOPV", FieldKind::DateTime, 0, true},
                                   {"CDEQUIP", "CDEQUIP", FieldKind::Text, 4},
                                   {"SGPREFIXO", "SGPREFIXO", FieldKind::Text, 10},
                                   {"CDPOSPISTAPV", "CDPOSPISTAPV", FieldKind::Text, 15},
                                   {"HRPREVDECPV", "HRPREVDECPV", FieldKind::Text, 4},
                                   {"HRPREVPOUPV", "HRPREVPOUPV", FieldKind::Text, 4},
                                   {"QTHRKDTCARPV", "QTHRKDTCARPV", FieldKind::Text, 4},
                                   {"QTHRKDTDESPV", "QTHRKDTDESPV", FieldKind::Text, 4},
                                   {"IDSITABASPV", "IDSITABASPV", FieldKind::Text, 1},
                                   {"DTHRABASTPV", "DTHRABASTPV", FieldKind::DateTime},
                                   {"IDBREAKGERA", "IDBREAKGERA", FieldKind::Text, 1},
                                   {"DTHRCANCPV", "DTHRCANCPV", FieldKind::DateTime},
                                   {"TXOBSUSRPV", "TXOBSUSRPV", FieldKind::Text, 400},
                               }};

// The plan a delta's first row belongs to (its values as read; an inserted row's own).
PlanKey DeltaPlan(const DataPacket& delta) {
    // The delta must have at least one row; SetPlanoVoo returns before this call when it has none.
    const PacketRow& row = delta.rows.front();
    // The values as read identify the stored plan even if the screen changed a key field in the
    // row.
    const std::vector<Variant>& values = row.original.empty() ? row.values : row.original;
    auto field = [&](const char* name) -> Variant {
        int i = delta.FieldIndex(name);
        // Catches both a field the packet does not define and a row shorter than its field list,
        // which would otherwise be read out of bounds.
        if (i < 0 || static_cast<std::size_t>(i) >= values.size())
            throw MethodError(std::string("SetPlanoVoo: o pacote não traz o campo ") + name +
                              "; nada foi gravado.");
        return values[static_cast<std::size_t>(i)];
    };
    Variant day = field("DTHRPLAVOOPV");
    // A time sent with the day is cut off: the 10th at 14:30 becomes the 10th at 00:00, the same
    // form CallContext::Day gives.
    if (!day.IsNull())
        day = Variant::FromDateTime(DateOf(day.AsDateTime()));
    return {Trimmed(field("CDFILIAL")), Trimmed(field("CDCIA")), Trimmed(field("NRVOO")),
            Trimmed(field("CDTRECHO")), day};
}

// The equipment must be one of the airline's at the branch, and the prefix one of the
// airline's, of that equipment.
void CheckAircraft(Connection& db, const PlanKey& key, const std::string& equipment,
                   const std::string& prefix) {
    // An empty equipment passes this test; whether it may stand beside a prefix is decided at the
    // end of the method.
    if (!equipment.empty() &&
        db.Value("SELECT COUNT(*) FROM EQUIPCIA WHERE CDFILIAL = :f AND CDCIA = :c AND "
                 "CDEQUIP = :e",
                 {key.branch, key.airline, equipment}, FieldKind::Integer)
                .AsInteger() == 0) {
        throw MethodError("O equipamento " + equipment +
                          " não está cadastrado para esta companhia; nada foi gravado.");
    }
    if (prefix.empty())
        return;
    const Variant of = db.Value("SELECT CDEQUIP FROM PREFIXOCIA WHERE CDFILIAL = :f AND "
                                "CDCIA = :c AND SGPREFIXO = :p",
                                {key.branch, key.airline, prefix}, FieldKind::Text);
    if (of.IsNull())
        throw MethodError("O prefixo " + prefix +
                          " não está cadastrado para esta companhia; nada foi gravado.");
    // An empty equipment fails here too when the prefix is registered under one, so a prefix
    // cannot be posted without its equipment.
    if (Trimmed(of) != equipment)
        throw MethodError("O prefixo " + prefix +
                          " não é do equipamento informado; nada foi "
                          "gravado.");
}

// Null or a delta without rows means there is nothing to post and returns null without touching
// the plan. The result is null after a successful post as well; the screen reads the plan again
// for the new values.
Variant SetPlanoVoo(CallContext& call) {
    if (call.args[0].IsNull())
        return {};
    const DataPacket& delta = call.args[0].AsPacket();
    if (!delta.isDelta)
        throw MethodError("SetPlanoVoo recebe as alterações dos dados do vôo (um delta); nada "
                          "foi gravado.");
    if (delta.rows.empty())
        return {};
    const PlanKey key = DeltaPlan(delta);
    // Read before the write, because it serves twice: for the situation test below and as the
    // "before" side of the history entry.
    const RowValues stored = RequireFlightRow(call.db, key);
    if (Trimmed(ValueOf(stored, "IDSITABASPV")) == "3")
        throw MethodError(CancelledFlightText);

    WritePlan(call, key, "SetPlanoVoo", [&](ChangeHistory& history) {
        DeltaOptions options;
        // The key came from the first row alone. The scope hands its five values to ApplyDelta,
        // which goes through the whole delta.
        options.scope = {{"CDFILIAL", key.branch},
                         {"CDCIA", key.airline},
                         {"NRVOO", key.flight},
                         {"CDTRECHO", key.segment},
                         {"DTHRPLAVOOPV", key.date}};
        // The operator and the time come from the call. Neither column is listed in planoVooTable,
        // so the screen has no field there to set them with.
        options.stamp = {{"CDUSRRESPPV", call.operatorCode},
                         {"DTHRALTPV", Variant::FromDateTime(call.now)}};
        options.check = [&](const DeltaRow& row) {
            // Tested first, because the comparisons below need a row with both its current and its
            // original values.
            if (row.Op() != RowStatus::Modified)
                throw MethodError("SetPlanoVoo altera os dados do vôo do plano; não os inclui "
                                  "nem exclui. Nada foi gravado.");
            // Both sides are trimmed, so a difference in trailing blanks alone, "1 " against "1",
            // is not taken for a change of situation.
            if (Trimmed(row.Current("IDSITABASPV")) != Trimmed(row.Original("IDSITABASPV")))
                throw MethodError("A situação do vôo muda apenas pelo cancelamento; nada foi "
                                  "gravado.");
            // The aircraft is checked only when it changes, so a plan whose equipment has since
            // left the airline's register can still have its other fields edited. Both values are
            // checked together even if one changed: new equipment with the old prefix is refused
            // when that prefix belongs to the old equipment.
            const bool aircraftChanged =
                Trimmed(row.Current("CDEQUIP")) != Trimmed(row.Original("CDEQUIP")) ||
                Trimmed(row.Current("SGPREFIXO")) != Trimmed(row.Original("SGPREFIXO"));
            if (aircraftChanged)
                CheckAircraft(call.db, key, Trimmed(row.Current("CDEQUIP")),
                              Trimmed(row.Current("SGPREFIXO")));
        };
        const DeltaCounts counts = ApplyDelta(call.db, delta, planoVooTable, options);
        // The row is read again so that the history shows it as stored, stamps included. A delta
        // that updated nothing leaves no entry.
        if (counts.updated > 0)
            history.Updated("PLANOVOO", stored, RequireFlightRow(call.db, key));
    });
    return {};
}

// --- CancelaPlanoVoo(key, kind) ------------------------------------------------------------------
// Kind "1": situation "3", the cancellation time, every pending service cancelled; refused with
// erro_delivery when a delivery was issued. Kind "2": situation "4" and the cancellation time,
// the services kept (they are charged); refused with erro_exclvoo when a delivery was issued and
// its production started. Answers the flight data and the services as they are after it.
Variant CancelaPlanoVoo(CallContext& call) {
    const PlanKey key = PlanKey::FromArgs(call, 0);
    const std::string kind = call.Text(5);
    // A null kind arrives as empty text and is refused here, so the code below can treat whatever
    // is not "1" as "2".
    if (kind != "1" && kind != "2")
        throw MethodError("Tipo de cancelamento desconhecido (\"" + kind +
                          "\"): \"1\" sem cobrança, \"2\" com cobrança. Nada foi gravado.");
    const RowValues stored = RequireFlightRow(call.db, key);
    const std::string situation = Trimmed(ValueOf(stored, "IDSITABASPV"));
    // Situation "3" is final for both kinds. A flight in "4" refuses a second kind "2" but passes
    // this test with kind "1", which can still turn it into "3".
    if (situation == "3" || (kind == "2" && situation == "4"))
        throw MethodError(HashForm("Voo_Ja_Can", ""));
    if (kind == "1" && situation == "2")
        throw MethodError("Um vôo atendido só pode ser cancelado com cobrança; nada foi gravado.");
    // Each kind has its own obstacle. A delivery note alone stops kind "1", while kind "2" goes on
    // until production has started.
    if (kind == "1" && !PlanDeliveries(call.db, key).empty())
        throw MethodError("erro_delivery");
    if (kind == "2" && PlanProductionStarted(call.db, key))
        throw MethodError("erro_exclvoo");

    WritePlan(call, key, "CancelaPlanoVoo", [&](ChangeHistory& history) {
        const Variant now = Variant::FromDateTime(call.now);
        // In the order of the parameters in the UPDATE: situation, cancellation time, operator,
        // time of change, then the key. Both times are the start of the call, so they are equal.
        std::vector<Variant> values = {kind == "1" ? "3" : "4", now, call.operatorCode, now};
        for (const Variant& v : key.Values())
            values.push_back(v);
        call.db.Exec("UPDATE PLANOVOO SET IDSITABASPV = :s, DTHRCANCPV = :x, CDUSRRESPPV = :o, "
                     "DTHRALTPV = :a WHERE " +
                         PlanKeyWhere(),
                     values);
        history.Updated("PLANOVOO", stored, RequireFlightRow(call.db, key));
        if (kind != "1")
            return;
        // Must be read before the UPDATE: afterwards these services are no longer in situation '1'
        // and the same condition would not find them. The UPDATE repeats the condition, so
        // services in another situation stay as they are.
        const std::vector<RowValues> before = ReadServiceRows(call.db, key, "IDSITSERSP = '1'");
        values = {now, call.operatorCode, now};
        for (const Variant& v : key.Values())
            values.push_back(v);
        call.db.Exec("UPDATE SERVPLANO SET IDSITSERSP = '3', DTHRCANCSESP = :x, "
                     "CDUSRRESPSP = :o, DTHRALTSP = :a WHERE " +
                         PlanKeyWhere() + " AND IDSITSERSP = '1'",
                     values);
        for (const RowValues& row : before) {
            RowValues after = row;
            for (auto& [column, value] : after) {
                if (column == "IDSITSERSP")
                    value = "3";
                else if (column == "DTHRCANCSESP")
                    value = now;
                else if (column == "CDUSRRESPSP")
                    value = call.operatorCode;
            }
            history.Updated("SERVPLANO", row, after);
        }
    });
    // Read after WritePlan has returned, so the caller gets the flight and services as the
    // cancellation left them. The flight comes first in the array, the services second.
    const std::vector<Variant> values = key.Values();
    return VariantArray{ReadPlanoVoo(call.db, values), ReadServPlano(call.db, values)};
}

} // namespace

// The flag passed to Def decides how a call runs: true for the two methods that change the plan,
// which then take the write lock and need a request id. A method that starts writing must have its
// flag changed here.
void RegisterFlight(MethodRegistry& registry) {
    registry.Add(Def(contract::GetTestaDelivery, false, &GetTestaDelivery));
    registry.Add(Def(contract::GetValidaQtPax, false, &GetValidaQtPax));
    registry.Add(Def(contract::SetPlanoVoo, true, &SetPlanoVoo));
    registry.Add(Def(contract::CancelaPlanoVoo, true, &CancelaPlanoVoo));
    // Adds the reconfiguration methods to the same registry, so BuildRegistry needs no call of its
    // own for them.
    RegisterReconfiguration(registry);
}

} // namespace appserver
