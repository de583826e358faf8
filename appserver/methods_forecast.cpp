// The passenger forecast: posting the forecast's changes with its log and the services that
// follow the passengers, the class check and search, the menu cycle of a class, and the class
// cancellation and deletion. Every write is refused for a branch other than the session's, a
// plan that does not exist or whose flight is cancelled, and a locked plan without a release
// (plan_lock.h); each leaves its change history.
#include <algorithm>
#include <cctype>
#include <set>

#include "appserver/change_history.h"
#include "appserver/delta_applier.h"
#include "appserver/error_forms.h"
#include "appserver/methods.h"
#include "appserver/methods_plan_reads.h"
#include "appserver/plan_key.h"
#include "appserver/plan_lock.h"
#include "appserver/quantities.h"
#include "appserver/store.h"
#include "contract/forecast.h"

namespace appserver {

namespace {

// Plain-text refusal, which CheckPlanWritable raises for a caller that passes `coded` as false, as
// the class cancellation and deletion do.
const char* const FlightCancelledText = "Manuteção não permitida. O vôo está cancelado.";
const char* const DeliveryIssuedKey = "erro_deliv_classe";

// The lambda takes unsigned char because std::toupper is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Null becomes empty text and trailing blanks go, so a padded "Y   " compares equal to "Y".
// Leading blanks stay.
std::string TextOf(const Variant& value) {
    if (value.IsNull())
        return {};
    std::string text = value.AsString();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Meant for messages. A null date has to be tested before AsDateTime and reads "sem data".
std::string PlanName(const PlanKey& key) {
    const std::string day =
        key.date.IsNull() ? std::string("sem data") : DateToStr(key.date.AsDateTime());
    return "vôo " + key.flight + ", trecho " + key.segment + ", " + day;
}

// The packet of a plan read, by its method's name.
DataPacket ReadPlanSet(Connection& db, const char* method, const PlanKey& key) {
    // The name is compared by content, not by pointer. The plan's five key values are the only
    // parameters passed, so this suits the reads whose SQL takes exactly those, in that order:
    // GetPrevisaoPax, GetServPlano and GetPlanoVoo.
    for (const PlanReadSelect& read : PlanReadSelects())
        if (std::string(read.name) == method)
            return db.Query(*read.sql, key.Values(), read.packet->Defs());
    throw MethodError(std::string("Leitura desconhecida: ") + method);
}

// The refusals every forecast write shares: another branch, no such plan, a cancelled flight.
// `coded`: the cancelled flight as the "#" form the post's handler decodes, else its text.
void CheckPlanWritable(CallContext& call, const PlanKey& key, bool coded) {
    // Compared before any query, so a key of another branch is refused without looking at its
    // plan.
    if (key.branch != call.branch)
        throw MethodError("A filial " + key.branch + " não é a desta sessão (" + call.branch +
                          "); nada foi gravado.");
    const Variant situation = call.db.Value(
        "SELECT IDSITABASPV FROM PLANOVOO WHERE " + PlanKeyWhere(), key.Values(), FieldKind::Text);
    // Null here is taken to mean that no plan has this key.
    if (situation.IsNull())
        throw MethodError("Não há plano do " + PlanName(key) + "; nada foi gravado.");
    if (TextOf(situation) == "3")
        throw MethodError(coded ? HashForm("Man_N_Perm", "") : std::string(FlightCancelledText));
}

// The values follow the order of the placeholders: the plan key first, then the class. SQL that
// uses this list must therefore put :k after PlanKeyWhere(), and further parameters go before or
// after in the order they appear in the text.
std::vector<Variant> WithClass(const PlanKey& key, const std::string& cls) {
    std::vector<Variant> values = key.Values();
    values.push_back(cls);
    return values;
}

// The bare key when a service of the class was issued in a delivery.
void CheckNoDeliveryIssued(CallContext& call, const PlanKey& key, const std::string& cls) {
    // Either mark is enough: situation '2' or a delivery number. A service already cancelled but
    // still carrying a delivery number therefore counts too. COUNT returns a row even when nothing
    // matches, so there is a number to read.
    const long long issued =
        call.db
            .Value("SELECT COUNT(*) FROM SERVPLANO WHERE " + PlanKeyWhere() +
                       " AND CDCLASSE = :k AND (IDSITSERSP = '2' OR NRDELIVERY IS NOT NULL)",
                   WithClass(key, cls), FieldKind::Integer)
            .AsInteger();
    if (issued > 0)
        throw MethodError(DeliveryIssuedKey);
}

// The columns of a forecast row the history keeps.
const std::vector<FieldDef> forecastRowFields = {
    {"CDCLASSE", FieldKind::Text, 4},      {"QTTOTPAXAT", FieldKind::Number, 0},
    {"QTPAXSBY", FieldKind::Number, 0},    {"QTTOTPAXAN", FieldKind::Number, 0},
    {"CDCICLO", FieldKind::Text, 4},       {"CDUSRRESPPP", FieldKind::Text, 12},
    {"DTHRALTPP", FieldKind::DateTime, 0},
};

// Serves both as the snapshot for the history and as the test of whether a class is in the
// forecast: nullopt means there is no such row.
std::optional<RowValues> ReadForecastRow(Connection& db, const PlanKey& key,
                                         const std::string& cls) {
    // The select list must keep the order of forecastRowFields, because the loop below pairs names
    // and values by position.
    const DataPacket p = db.Query("SELECT CDCLASSE, QTTOTPAXAT, QTPAXSBY, QTTOTPAXAN, CDCICLO, "
                                  "CDUSRRESPPP, DTHRALTPP FROM PREVISAOPAX WHERE " +
                                      PlanKeyWhere() + " AND CDCLASSE = :k",
                                  WithClass(key, cls), forecastRowFields);
    if (p.rows.empty())
        return std::nullopt;
    RowValues row;
    for (std::size_t i = 0; i < forecastRowFields.size(); ++i)
        row.emplace_back(forecastRowFields[i].name, p.rows[0].values[i]);
    return row;
}

// A name the row does not hold gives a null Variant, the same as a stored null, so a misspelled
// column raises no error.
Variant Column(const RowValues& row, std::string_view column) {
    for (const auto& [name, value] : row)
        if (name == column)
            return value;
    return {};
}

// The services of a class as the history keeps them.
const std::vector<FieldDef> serviceRowFields = {
    {"NRITEMPLANSP", FieldKind::Integer, 0},  {"CDSERVICO", FieldKind::Text, 10},
    {"IDSITSERSP", FieldKind::Text, 1},       {"QTSESOLICSP", FieldKind::Number, 0},
    {"QTSERFATSP", FieldKind::Number, 0},     {"QTATUAPRODSP", FieldKind::Number, 0},
    {"DTHRCANCSESP", FieldKind::DateTime, 0},
};

// `filter` is appended to the WHERE as it stands. It must start with " AND" and hold no
// placeholders, since only the key and the class are bound.
std::vector<RowValues> ReadClassServices(Connection& db, const PlanKey& key, const std::string& cls,
                                         const std::string& filter = "") {
    // As with the forecast row, the select list and serviceRowFields must stay in the same order.
    const DataPacket p =
        db.Query("SELECT NRITEMPLANSP, CDSERVICO, IDSITSERSP, QTSESOLICSP, "
                 "QTSERFATSP, QTATUAPRODSP, DTHRCANCSESP FROM SERVPLANO WHERE " +
                     PlanKeyWhere() + " AND CDCLASSE = :k" + filter + " ORDER BY NRITEMPLANSP",
                 WithClass(key, cls), serviceRowFields);
    std::vector<RowValues> rows;
    for (const PacketRow& r : p.rows) {
        RowValues row;
        for (std::size_t i = 0; i < serviceRowFields.size(); ++i)
            row.emplace_back(serviceRowFields[i].name, r.values[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Removes the class's services, noting each in the history.
void DeleteClassServices(CallContext& call, const PlanKey& key, const std::string& cls,
                         ChangeHistory& history) {
    // The rows have to be read before the DELETE below, as the history needs their last values.
    for (RowValues& row : ReadClassServices(call.db, key, cls))
        history.Deleted("SERVPLANO", std::move(row));
    call.db.Exec("DELETE FROM SERVPLANO WHERE " + PlanKeyWhere() + " AND CDCLASSE = :k",
                 WithClass(key, cls));
}

// Called for inserted and changed forecast rows. A deleted row gets no entry here; its trace is in
// the change history.
void WriteLog(CallContext& call, const PlanKey& key, const std::string& cls,
              const Variant& passengers, const Variant& standby) {
    std::vector<Variant> values = WithClass(key, cls);
    // Entries are numbered per plan and class: with 4 as the highest the next is 5, and COALESCE
    // makes the first one 1.
    const long long next =
        call.db
            .Value("SELECT COALESCE(MAX(NRSEQLP), 0) + 1 FROM LOGPREVPAX WHERE " + PlanKeyWhere() +
                       " AND CDCLASSE = :k",
                   values, FieldKind::Integer)
            .AsInteger();
    // `values` already holds the key and the class, six values. These five complete the eleven
    // placeholders of the INSERT, in its order.
    values.insert(values.end(), {Variant(next), passengers, standby,
                                 Variant::FromDateTime(call.now), call.operatorCode});
    call.db.Exec("INSERT INTO LOGPREVPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                 "CDCLASSE, NRSEQLP, QTTOTPAXATLP, QTPAXSBYLP, DTHRINCLP, CDOPERADOR) VALUES "
                 "(:f, :c, :n, :t, :d, :k, :s, :p, :b, :h, :o)",
                 values);
}

// --- SetPrevisaoPax(delta, stCamposNulos, operator) ---------------------------------------------

const DeltaTable previsaoPax{"PREVISAOPAX",
                             {{"CDFILIAL", "CDFILIAL", FieldKind::Text, 4},
                              {"CDCIA", "CDCIA", FieldKind::Text, 4},
                              {"NRVOO", "NRVOO", FieldKind::Text, 5},
                              {"CDTRECHO", "CDTRECHO", FieldKind::Text, 4},
                              {"DTHRPLAVOOPV", "DTHRPLAVOOPV", FieldKind::DateTime},
                              {"CDCLASSE", "CDCLASSE", FieldKind::Text, 4, true},
                              {"QTTOTPAXAT", "QTTOTPAXAT", FieldKind::Number},
                              {"QTPAXSBY", "QTPAXSBY", FieldKind::Number},
                              {"CDCICLO", "CDCICLO", FieldKind::Text, 4}}};

// The columns a client's empty-field list may set to null.
const char* const nullableColumns[] = {"QTPAXSBY", "CDCICLO"};

// The plan the delta's first row belongs to (as changed, or as read for a deletion).
PlanKey DeltaPlan(const DataPacket& delta) {
    // One key is taken for the whole post. SetPrevisaoPax checks this plan for writing and builds
    // the scope given to ApplyDelta from it.
    if (delta.rows.empty())
        throw MethodError("A previsão não trouxe alterações.");
    const PacketRow& row = delta.rows.front();
    // For a deleted row the values as read are the ones that identify the plan.
    const std::vector<Variant>& values =
        row.status == RowStatus::Deleted ? row.original : row.values;
    // A field missing from the delta, or a row shorter than its field list, raises an error
    // instead of reading past the end.
    auto field = [&](const char* name) -> Variant {
        const int i = delta.FieldIndex(name);
        if (i < 0 || static_cast<std::size_t>(i) >= values.size())
            throw MethodError(std::string("O delta da previsão não traz o campo ") + name +
                              ", que identifica o plano.");
        return values[static_cast<std::size_t>(i)];
    };
    // The time of day is dropped because the plan is keyed by day: 14:30 on a date becomes that
    // date alone. A null date stays null.
    const Variant date = field("DTHRPLAVOOPV");
    return {TextOf(field("CDFILIAL")), TextOf(field("CDCIA")), TextOf(field("NRVOO")),
            TextOf(field("CDTRECHO")),
            date.IsNull() ? Variant() : Variant::FromDateTime(DateOf(date.AsDateTime()))};
}

// The delta with the listed empty fields null on every row it inserts or changes.
DataPacket WithNulls(const DataPacket& delta, const std::string& emptyFields) {
    // A name counts only when a '|' follows it: "qtpaxsby|CDCICLO|" yields QTPAXSBY and CDCICLO,
    // while text after the last bar is ignored. Upper-casing makes the names match
    // nullableColumns.
    std::set<std::string> listed;
    std::size_t start = 0;
    for (std::size_t bar; (bar = emptyFields.find('|', start)) != std::string::npos;
         start = bar + 1)
        listed.insert(Upper(emptyFields.substr(start, bar - start)));
    DataPacket copy = delta;
    // The loop runs over the permitted columns, not over the client's list, so naming any other
    // column has no effect.
    for (const char* column : nullableColumns) {
        const int field = copy.FieldIndex(column);
        if (field < 0 || !listed.count(column))
            continue;
        // Deleted rows keep their values, since nothing of them is to be stored.
        for (PacketRow& row : copy.rows)
            if (row.status != RowStatus::Deleted &&
                static_cast<std::size_t>(field) < row.values.size())
                row.values[static_cast<std::size_t>(field)] = Variant();
    }
    return copy;
}

// Works in two passes inside WritePlan. While ApplyDelta runs, the check validates each row and
// records what was stored; afterwards the recorded rows are walked to write the history and the
// log, remove the services of deleted classes and carry passenger changes to the services. The
// second pass needs both states, so the snapshot cannot be taken later.
Variant SetPrevisaoPax(CallContext& call) {
    const Variant& arg = call.args.at(0);
    // A null or empty delta ends here as a success with nothing done, before any check of the
    // plan.
    if (arg.IsNull() || arg.AsPacket().rows.empty())
        return {};
    const DataPacket delta = WithNulls(arg.AsPacket(), call.Text(1));
    const PlanKey key = DeltaPlan(delta);
    CheckPlanWritable(call, key, true);

    // What each row of the delta found stored, taken right before the row is applied.
    struct Applied {
        RowStatus op;
        std::string cls;
        // Empty for an insertion, because the check refuses to insert a class that is already
        // stored.
        std::optional<RowValues> before;
    };
    std::vector<Applied> applied;

    WritePlan(call, key, "SetPrevisaoPax", [&](ChangeHistory& history) {
        DeltaOptions options;
        options.scope = {{"CDFILIAL", key.branch},
                         {"CDCIA", key.airline},
                         {"NRVOO", key.flight},
                         {"CDTRECHO", key.segment},
                         {"DTHRPLAVOOPV", key.date}};
        // These two columns are set by the server from the session and its clock; previsaoPax does
        // not list them as delta fields.
        options.stamp = {{"CDUSRRESPPP", call.operatorCode},
                         {"DTHRALTPP", Variant::FromDateTime(call.now)}};
        options.check = [&](const DeltaRow& row) {
            // A deleted row is identified by the class as it was read, other rows by the class as
            // posted.
            const std::string cls =
                TextOf(row.Op() == RowStatus::Deleted ? row.Original("CDCLASSE")
                                                      : row.Current("CDCLASSE"));
            if (row.Op() != RowStatus::Deleted) {
                if (cls.empty())
                    throw MethodError("A classe deve ser informada; nada foi gravado.");
                // Null, zero and negative counts are refused alike. Removing a class is done by
                // deleting its row, not by setting its count to zero.
                const Variant pax = row.Current("QTTOTPAXAT");
                if (pax.IsNull() || pax.AsDouble() <= 0)
                    throw MethodError("A quantidade de pax da classe " + cls +
                                      " deve ser maior que zero; nada foi gravado.");
            }
            if (row.Op() == RowStatus::Inserted) {
                // Reading the abbreviation proves that the airline has the class, and supplies the
                // name shown in the duplicate message below.
                const Variant sg = call.db.Value(
                    "SELECT SGCLASSE FROM CLASSECIA WHERE CDCIA = :c AND CDCLASSE = :k",
                    {key.airline, cls}, FieldKind::Text);
                if (sg.IsNull())
                    throw MethodError("A classe " + cls +
                                      " não está cadastrada para a companhia; nada foi gravado.");
                // Looked up beforehand so that a class someone else has added meanwhile gives an
                // explanation the operator can act on.
                if (ReadForecastRow(call.db, key, cls))
                    throw MethodError("A classe " + TextOf(sg) + " já está na previsão do " +
                                      PlanName(key) +
                                      ": recarregue a previsão e altere a que já existe. Nada "
                                      "foi gravado.");
            }
            // Services and log entries are tied to the forecast by the class code, so changing it
            // in place would leave them under the old class.
            if (row.Op() == RowStatus::Modified && TextOf(row.Original("CDCLASSE")) != cls)
                throw MethodError("A classe de uma linha da previsão não muda (" +
                                  TextOf(row.Original("CDCLASSE")) + " para " + cls +
                                  "): exclua a linha e inclua a nova classe.");
            // Deleting the row also deletes the services of the class in the second pass, so an
            // issued delivery must stop it here.
            if (row.Op() == RowStatus::Deleted)
                CheckNoDeliveryIssued(call, key, cls);
            // Comes last, so that a row is recorded once every check has passed, and still before
            // its own change is applied.
            applied.push_back({row.Op(), cls, ReadForecastRow(call.db, key, cls)});
        };
        ApplyDelta(call.db, delta, previsaoPax, options);

        for (const Applied& a : applied) {
            // ApplyDelta has already removed the forecast row, so its history entry can only come
            // from the snapshot.
            if (a.op == RowStatus::Deleted) {
                DeleteClassServices(call, key, a.cls, history);
                history.Deleted("PREVISAOPAX", *a.before);
                continue;
            }
            // Read back from the table so that the history and the log show what was stored,
            // including the operator and time stamps.
            std::optional<RowValues> after = ReadForecastRow(call.db, key, a.cls);
            const Variant pax = Column(*after, "QTTOTPAXAT");
            const Variant standby = Column(*after, "QTPAXSBY");
            if (a.op == RowStatus::Inserted) {
                history.Inserted("PREVISAOPAX", *after);
                WriteLog(call, key, a.cls, pax, standby);
                continue;
            }
            const Variant oldPax = Column(*a.before, "QTTOTPAXAT");
            const bool paxChanged = !(oldPax == pax);
            // Only the three editable quantities and cycle are compared. The stamp columns are
            // left out, since a new DTHRALTPP would make every posted row look changed.
            if (!paxChanged && Column(*a.before, "QTPAXSBY") == standby &&
                Column(*a.before, "CDCICLO") == Column(*after, "CDCICLO"))
                continue; // posted as read: nothing changed
            if (paxChanged) {
                // Keeps the previous count beside the new one: going from 120 to 135 leaves
                // QTTOTPAXAT at 135 and QTTOTPAXAN at 120. A change of stand-by or cycle alone
                // leaves QTTOTPAXAN as it was.
                call.db.Exec("UPDATE PREVISAOPAX SET QTTOTPAXAN = :a WHERE " + PlanKeyWhere() +
                                 " AND CDCLASSE = :k",
                             [&] {
                                 // The old count goes first because :a stands before the key's
                                 // placeholders in the statement.
                                 std::vector<Variant> v{oldPax};
                                 for (const Variant& k : WithClass(key, a.cls))
                                     v.push_back(k);
                                 return v;
                             }());
                // Read again so that the history entry below includes the QTTOTPAXAN just written.
                after = ReadForecastRow(call.db, key, a.cls);
            }
            history.Updated("PREVISAOPAX", *a.before, *after);
            WriteLog(call, key, a.cls, pax, standby);
            // Runs after the forecast row is complete, and only when the passenger count itself
            // changed; stand-by and cycle changes do not reach the services from here.
            if (paxChanged)
                FollowPassengerChange(call, key, a.cls, pax.AsDouble(), history);
        }
    });
    return {};
}

// --- GetLogPrevPax(CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDCLASSE, DTHRPLAVOOPV) --------------------

const std::string logPrevPaxSql =
    "SELECT L.QTTOTPAXATLP, L.QTPAXSBYLP, L.DTHRINCLP, "
    "SUBSTR(L.CDOPERADOR || ' - ' || COALESCE(O.NMOPERADOR, ''), 1, 53) "
    "FROM LOGPREVPAX L LEFT JOIN OPERADOR O ON O.CDOPERADOR = L.CDOPERADOR WHERE " +
    PlanKeyWhere("L") + " AND L.CDCLASSE = :k ORDER BY L.NRSEQLP DESC";

// The class comes before the date in this method's arguments, so the key is put together by hand
// instead of with PlanKey::FromArgs.
Variant GetLogPrevPax(CallContext& call) {
    const PlanKey key{call.Text(0), call.Text(1), call.Text(2), call.Text(3), call.Day(5)};
    return call.db.Query(logPrevPaxSql, WithClass(key, call.Text(4)), contract::LogPrevPax.Defs());
}

// --- GetVdClasseCia(CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, SGCLASSE) -------------------
// The airline's class with that abbreviation (without regard to case), or no row.

Variant GetVdClasseCia(CallContext& call) {
    // Both sides are upper-cased, so "y" finds "Y". Of the plan's arguments only the airline takes
    // part in the search.
    return call.db.Query("SELECT IDCLASSE, CDCIA, CDCLASSE, DSCLASSECIA, SGCLASSE FROM CLASSECIA "
                         "WHERE CDCIA = :c AND UPPER(SGCLASSE) = :s",
                         {call.Text(1), Upper(call.Text(5))}, contract::VdClasseCia.Defs());
}

// --- GetClasseCia(CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) -------------------------------

Variant GetClasseCia(CallContext& call) {
    // The list depends on the airline alone; the other arguments of the plan are not used.
    return call.db.Query("SELECT SGCLASSE, DSCLASSECIA, CDCLASSE, CDCIA FROM CLASSECIA "
                         "WHERE CDCIA = :c ORDER BY SGCLASSE",
                         {call.Text(1)}, contract::ClasseCia.Defs());
}

// --- RetornaCiclo(CDFILIAL, CDCIA, NRVOO, CDTRECHO, date, "", CDCLASSE, "9999") ------------------
// The cycle in force for the airline and class on the date: a validity of the class before one
// for all classes, then the latest start. Without one, the Evoo_Ciclo text with the airline's
// name.

const std::vector<FieldDef> cycleFields = {
    {"CDCICLO", FieldKind::Text, 4},        {"CDCLASSE", FieldKind::Text, 4},
    {"DTINIVIGCC", FieldKind::DateTime, 0}, {"DTFIMVIGCC", FieldKind::DateTime, 0},
    {"IDFREQSEMCC", FieldKind::Text, 7},
};

// Both outcomes are returned as plain text, a cycle code or the explanatory message, and no error
// is raised when no cycle applies. A caller has to tell the two apart by the content.
Variant RetornaCiclo(CallContext& call) {
    const std::string airline = call.Text(1);
    const std::string cls = call.Text(6);
    const Variant day = call.Day(4);
    // Without a date no validity can be tested, so the method goes straight to the message.
    if (!day.IsNull()) {
        const TDateTime date = day.AsDateTime();
        const DataPacket cycles = call.db.Query(
            "SELECT CDCICLO, CDCLASSE, DTINIVIGCC, DTFIMVIGCC, IDFREQSEMCC FROM CICLOCIA "
            "WHERE CDCIA = :c AND (CDCLASSE IS NULL OR CDCLASSE = :k) "
            "ORDER BY CASE WHEN CDCLASSE IS NULL THEN 1 ELSE 0 END, DTINIVIGCC DESC, NRSEQCC",
            {airline, cls}, cycleFields);
        // The weekday becomes a digit character so it can be searched for in the list of days: 3
        // becomes '3', found in "135" but not in "246".
        const char weekday = static_cast<char>('0' + DayOfWeek(date));
        // The first row that passes all three tests wins, so the query's ORDER BY sets the
        // priority. For 10 June, a validity of the class starting 1 March is chosen over one for
        // all classes starting 1 June.
        for (const PacketRow& row : cycles.rows) {
            const auto& v = row.values;
            // Both limits are inclusive and compared by day, and a null limit leaves that side
            // open.
            if (!v[2].IsNull() && DateOf(v[2].AsDateTime()) > date)
                continue;
            if (!v[3].IsNull() && DateOf(v[3].AsDateTime()) < date)
                continue;
            // A null list of weekdays sets no restriction.
            if (!v[4].IsNull() && TextOf(v[4]).find(weekday) == std::string::npos)
                continue;
            return TextOf(v[0]);
        }
    }
    // An airline that is not found gives an empty name between the quotes, and the message is
    // still returned.
    const std::string name = TextOf(
        call.db.Value("SELECT NMCIA FROM COMPANHIA WHERE CDCIA = :c", {airline}, FieldKind::Text));
    return "Geração interrompida. Falta ciclo para esta data para a companhia '" + name +
           "'. Verifique a opção Frequência de Ciclo para esta companhia ou cadastre um ciclo "
           "único e tente novamente.";
}

// --- Class cancellation and deletion -----------------------------------------------------------

void CheckClassInForecast(CallContext& call, const PlanKey& key, const std::string& cls) {
    if (!ReadForecastRow(call.db, key, cls))
        throw MethodError("A classe " + cls + " não está na previsão do " + PlanName(key) +
                          ": recarregue a previsão. Nada foi gravado.");
}

// CancelClasseServPlano(CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDCLASSE, DTHRPLAVOOPV): every
// service of the class not yet cancelled gets situation "3" and the cancellation time; the
// forecast comes back.
Variant CancelClasseServPlano(CallContext& call) {
    // Here too the class is argument 4 and the date argument 5, unlike in DelClasseServPlano.
    const PlanKey key{call.Text(0), call.Text(1), call.Text(2), call.Text(3), call.Day(5)};
    const std::string cls = call.Text(4);
    // All three checks come before WritePlan, so a refusal leaves no service touched.
    CheckPlanWritable(call, key, false);
    CheckClassInForecast(call, key, cls);
    CheckNoDeliveryIssued(call, key, cls);
    WritePlan(call, key, "CancelClasseServPlano", [&](ChangeHistory& history) {
        // The same condition goes into the read and the UPDATE, so the history covers the rows
        // being changed, and services cancelled earlier keep their original cancellation time.
        const std::string pending = " AND IDSITSERSP <> '3'";
        std::vector<RowValues> before = ReadClassServices(call.db, key, cls, pending);
        // The three values of the SET clause come before the key and the class, matching the order
        // of the placeholders.
        std::vector<Variant> values{Variant::FromDateTime(call.now), call.operatorCode,
                                    Variant::FromDateTime(call.now)};
        for (const Variant& v : WithClass(key, cls))
            values.push_back(v);
        call.db.Exec("UPDATE SERVPLANO SET IDSITSERSP = '3', DTHRCANCSESP = :x, "
                     "CDUSRRESPSP = :u, DTHRALTSP = :h WHERE " +
                         PlanKeyWhere() + " AND CDCLASSE = :k" + pending,
                     values);
        // Read without the filter: the rows just updated now have situation '3', which `pending`
        // would exclude.
        std::vector<RowValues> after = ReadClassServices(call.db, key, cls);
        for (RowValues& b : before) {
            // Taken out before the inner loop, because `b` is moved into the history there. The
            // item number pairs each old row with its new state, and services that were already
            // cancelled find no partner in `before`.
            const Variant item = Column(b, "NRITEMPLANSP");
            for (RowValues& a : after)
                if (Column(a, "NRITEMPLANSP") == item)
                    history.Updated("SERVPLANO", std::move(b), a);
        }
    });
    // Read after the write, so STSERVICO already reflects the cancelled services.
    return ReadPlanSet(call.db, "GetPrevisaoPax", key);
}

// DelClasseServPlano(CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE): the forecast
// row and every service of the class removed; [forecast, services] come back.
Variant DelClasseServPlano(CallContext& call) {
    // The plan takes arguments 0 to 4 in key order, which leaves the class as argument 5.
    const PlanKey key = PlanKey::FromArgs(call, 0);
    const std::string cls = call.Text(5);
    CheckPlanWritable(call, key, false);
    CheckClassInForecast(call, key, cls);
    CheckNoDeliveryIssued(call, key, cls);
    WritePlan(call, key, "DelClasseServPlano", [&](ChangeHistory& history) {
        DeleteClassServices(call, key, cls, history);
        // The row must be read before the DELETE below. Dereferencing the result relies on
        // CheckClassInForecast having found the row above.
        history.Deleted("PREVISAOPAX", *ReadForecastRow(call.db, key, cls));
        call.db.Exec("DELETE FROM PREVISAOPAX WHERE " + PlanKeyWhere() + " AND CDCLASSE = :k",
                     WithClass(key, cls));
    });
    // The position in the array is what tells the two packets apart, so the order matters to the
    // caller.
    return VariantArray{ReadPlanSet(call.db, "GetPrevisaoPax", key),
                        ReadPlanSet(call.db, "GetServPlano", key)};
}

// Name and arguments come from the contract, so the registration follows any change made there.
// `writes` defaults to false, and a method that changes data has to pass true.
MethodDef Def(const contract::Method& method, MethodFn fn, bool writes = false) {
    return {method.name, {method.args.begin(), method.args.end()}, writes, fn};
}

} // namespace

// The three methods that go through WritePlan are registered with `writes` set; the four reads
// keep the default.
void RegisterForecast(MethodRegistry& registry) {
    registry.Add(Def(contract::SetPrevisaoPax, &SetPrevisaoPax, true));
    registry.Add(Def(contract::GetLogPrevPax, &GetLogPrevPax));
    registry.Add(Def(contract::GetVdClasseCia, &GetVdClasseCia));
    registry.Add(Def(contract::GetClasseCia, &GetClasseCia));
    registry.Add(Def(contract::RetornaCiclo, &RetornaCiclo));
    registry.Add(Def(contract::CancelClasseServPlano, &CancelClasseServPlano, true));
    registry.Add(Def(contract::DelClasseServPlano, &DelClasseServPlano, true));
}

} // namespace appserver
