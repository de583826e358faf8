// The services of a plan: the quantities of a proportion type, the passengers of a class, the
// next item number, the catalog and the flight's configured services, the stored state of a
// service, and the two writes (the services page's pending changes, and the deletion of one
// service).
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "appserver/change_history.h"
#include "appserver/delta_applier.h"
#include "appserver/error_forms.h"
#include "appserver/methods.h"
#include "appserver/methods_plan_reads.h"
#include "appserver/new_service.h"
#include "appserver/plan_key.h"
#include "appserver/plan_lock.h"
#include "appserver/quantities.h"
#include "appserver/service_prices.h"
#include "appserver/service_quantities.h"
#include "appserver/store.h"
#include "contract/services.h"

namespace appserver {

namespace {

// A null counts as 0 here, so an empty price or quantity can be compared and calculated with like
// a stored zero.
double Num(const Variant& v) {
    return v.IsNull() ? 0.0 : v.AsDouble();
}
// Null becomes empty text and trailing blanks are dropped, so a value padded to its column's width
// compares equal to the same code without padding. Leading blanks are kept.
std::string Str(const Variant& v) {
    if (v.IsNull())
        return {};
    std::string s = v.AsString();
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A tree code or service code as the screen sends it (digits padded with zeros to 20): the
// SQL condition that matches it, with its values appended.
std::string CodeMatch(const std::string& code, std::vector<Variant>& values) {
    std::string digitsOnly = code;
    // An empty code does not count as digits, so the zero-stripping branch below only sees text
    // with at least one character.
    bool digits = !code.empty();
    for (char c : code)
        digits = digits && c >= '0' && c <= '9';
    // The code is appended twice because each placeholder takes its own value, in the order the
    // placeholders stand in the SQL. A caller must therefore append this condition after every
    // piece whose values are already in the list.
    values.push_back(code);
    values.push_back(code);
    std::string sql = " AND (SV.CDARVSERV = :a1 OR SV.CDSERVICO = :a2";
    // Padding only makes sense for numeric codes, so a code with any other character is matched
    // exactly as typed. For digits, the zeros are removed on both sides: "00000000000000001203" is
    // stripped to "1203", and a stored "01203" is trimmed to "1203" by LTRIM and matches.
    if (digits) {
        std::size_t first = code.find_first_not_of('0');
        std::string stripped = first == std::string::npos ? "" : code.substr(first);
        values.push_back(stripped);
        values.push_back(stripped);
        sql += " OR LTRIM(SV.CDARVSERV, '0') = :a3 OR LTRIM(SV.CDSERVICO, '0') = :a4";
    }
    return sql + ")";
}

// The price item of a service in the airline's first table in force on the day (the search
// sets show it; SetServPlano refuses where it is missing or doubled).
const char* const priceJoin =
    " LEFT JOIN ITTABPRECOSE PR ON PR.CDFILIAL = X.CDFILIAL AND PR.CDCIA = X.CDCIA "
    "AND PR.CDSERVICO = SV.CDSERVICO AND PR.NRTABPRECO = (SELECT MIN(T.NRTABPRECO) "
    "FROM TABPRECOSE T WHERE T.CDFILIAL = X.CDFILIAL AND T.CDCIA = X.CDCIA "
    "AND T.DTINIVIGTAB <= :v1 AND T.DTFIMVIGTAB >= :v2)";

// A plannable service: it has a sector and a recipe in force on the day.
const char* const plannable =
    " AND SV.CDSETOR IS NOT NULL AND EXISTS (SELECT 1 FROM COMPOSERV CP WHERE CP.CDSERVICO = "
    "SV.CDSERVICO AND CP.DTINIVIGCOMP <= :r1 AND (CP.DTFIMVIGCOMP IS NULL OR "
    "CP.DTFIMVIGCOMP >= :r2))";

// The select lists below contain expressions and bare NULLs without aliases, so these definitions
// name and type the result columns by position. Adding, removing or moving a column in a query
// means making the same change in its contract definition.
const std::vector<FieldDef> calculaFields = contract::CalculaQuant.Defs();
const std::vector<FieldDef> qtdePaxFields = contract::QtdePax.Defs();
const std::vector<FieldDef> gerCodigoFields = contract::GerCodigo.Defs();
const std::vector<FieldDef> pesqCadFields = contract::PesqCadServico.Defs();
const std::vector<FieldDef> pesqSerVooFields = contract::PesqSerVoo.Defs();
const std::vector<FieldDef> testaServFields = contract::TestaServ.Defs();

// --- CalculaQuantidades ----------------------------------------------------------------------
// (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDSERVICO, CDCLASSE, CDCICLO, passengers, type, loading,
// fixed proportion, fixed quantity, stand-by): one row of CalculaQuant. The configuration is
// the flight's, else its registered prefix's, else its registered equipment's.
Variant CalculaQuantidades(CallContext& call) {
    // The arguments are gathered into the place of the service first, because both the
    // configuration lookup and the proportion bands work from it.
    ServiceAt at;
    at.branch = call.Text(0);
    at.airline = call.Text(1);
    at.flight = call.Text(2);
    at.segment = call.Text(3);
    at.service = call.Text(4);
    at.cls = call.Text(5);
    at.cycle = call.Text(6);
    // Prefix and equipment are not sent by the screen; they come from the registered flight. If
    // the flight has no row, both keep their initial values and the lookup goes on without them.
    DataPacket voo = call.db.Query(
        "SELECT SGPREFIXO, CDEQUIP FROM VOO WHERE CDFILIAL = :f AND CDCIA = :c AND NRVOO = :n",
        {at.branch, at.airline, at.flight},
        {{"SGPREFIXO", FieldKind::Text, 10}, {"CDEQUIP", FieldKind::Text, 4}});
    if (!voo.rows.empty()) {
        at.prefix = Str(voo.rows[0].values[0]);
        at.equipment = Str(voo.rows[0].values[1]);
    }
    QuantityRequest r;
    r.service = at.service;
    r.passengers = call.Number(7);
    r.type = call.Text(8);
    r.loading = call.Number(9);
    r.proportion = call.Number(10);
    r.fixed = call.Number(11);
    r.standby = call.Number(12);
    // Bands are read only for proportion type "3". For the other types the optional stays empty,
    // which tells ComputeQuantities that there is no band value, as opposed to a band value of 0.
    std::optional<double> band;
    if (r.type == "3")
        band = PropServicoBands(call.db, at.branch, at.airline, at.service)(r.passengers);
    // The request holds what the screen typed and FindConfiguredService supplies what is
    // configured for the same service; ComputeQuantities combines the two with the band.
    const Quantities q = ComputeQuantities(r, FindConfiguredService(call.db, at), band);
    DataPacket packet;
    packet.fields = calculaFields;
    // The five values must stand in the order of the CalculaQuant fields, since the row carries no
    // names of its own.
    packet.rows.push_back(
        {RowStatus::Unmodified, {q.loading, q.proportion, q.fixed, q.requested, q.standby}, {}});
    return packet;
}

// --- GetQtdePax(key, CDCLASSE): the class's forecast passengers --------------------------------
Variant GetQtdePax(CallContext& call) {
    // The plan key takes arguments 0 to 4 and yields five values: branch, airline, flight, segment
    // and date. The method's own arguments therefore start at 5, and their values go after those
    // of the key.
    std::vector<Variant> values = PlanKey::FromArgs(call, 0).Values();
    values.push_back(call.Text(5));
    return call.db.Query("SELECT QTTOTPAXAT FROM PREVISAOPAX WHERE " + PlanKeyWhere() +
                             " AND CDCLASSE = :k",
                         values, qtdePaxFields);
}

// --- GetGerCodigo(key): the plan's highest item number (null for a plan without services) ------
Variant GetGerCodigo(CallContext& call) {
    // An aggregate without GROUP BY gives one row even when nothing matches, so a plan without
    // services answers a single null rather than an empty set.
    return call.db.Query("SELECT MAX(NRITEMPLANSP) FROM SERVPLANO WHERE " + PlanKeyWhere(),
                         PlanKey::FromArgs(call, 0).Values(), gerCodigoFields);
}

// --- GetPesqCadServ(CDCIA, code, kind, CDFILIAL, day, NRVOO, CDTRECHO) -------------------------
// The plannable services of the catalog for each class of the plan's forecast, with the class's
// cycle and the price in force.
Variant GetPesqCadServ(CallContext& call) {
    // One day serves five placeholders: the forecast row, both ends of the price table's validity
    // and both ends of the recipe's validity.
    const Variant day = call.Day(4);
    std::string sql;
    // The inner join on the forecast repeats each service once per class: 40 matching services and
    // 2 forecast classes give 80 rows, and a plan without a forecast gives none. Class, cycle and
    // price are left joins, so a service without a price still appears, with its price columns
    // null.
    sql = "SELECT SV.CDARVSERV, SV.CDSERVICO, SV.DSSERVICO, SV.SGUNIDADE, C.SGCLASSE, "
          "CI.IDCICLO, SV.CDSERVICO || '/' || X.CDCLASSE, X.CDCIA, SV.IDTIPMANUAL, NULL, "
          "SV.VRPESOSE, SV.IDFATSE, SV.IDSERVESP, NULL, PR.NRSEQPRECO, PR.VRPRURESE, "
          "PR.VRPRUDOLSE, X.CDCLASSE, X.CDCICLO FROM SERVICO SV JOIN PREVISAOPAX X ON "
          "X.CDFILIAL = :f AND X.CDCIA = :c AND X.NRVOO = :n AND X.CDTRECHO = :t AND "
          "X.DTHRPLAVOOPV = :d LEFT JOIN CLASSECIA C ON C.CDCIA = X.CDCIA AND C.CDCLASSE = "
          "X.CDCLASSE LEFT JOIN CICLO CI ON CI.CDCICLO = X.CDCICLO";
    sql += priceJoin;
    // The condition that is always true lets the fixed and the optional pieces each begin with
    // AND, whichever of them are present.
    sql += " WHERE 1 = 1";
    sql += plannable;
    // The values follow the placeholders, not the argument list: branch (argument 3), airline (0),
    // flight (5) and segment (6), then the day for :d, :v1, :v2, :r1 and :r2. The filters below
    // append theirs at the end, so their SQL must also come after these pieces.
    std::vector<Variant> values = {call.Text(3), call.Text(0), call.Text(5), call.Text(6), day,
                                   day,          day,          day,          day};
    // An empty code or an empty kind means no filter on it; with both empty the whole plannable
    // catalog is returned.
    if (const std::string code = call.Text(1); !code.empty())
        sql += CodeMatch(code, values);
    if (const std::string kind = call.Text(2); !kind.empty()) {
        sql += " AND SV.IDSERVESP = :e";
        values.push_back(kind);
    }
    sql += " ORDER BY SV.CDARVSERV, X.CDCLASSE";
    return call.db.Query(sql, values, pesqCadFields);
}

} // namespace

// Looks for the configured services at three levels, flight, then prefix, then equipment, and
// returns the first level that gives rows; levels are never merged. Prefix and equipment come from
// the plan itself, not from the registered flight as in CalculaQuantidades. Without a plan row
// both stay empty and only the flight level is tried.
DataPacket ConfiguredServicesOf(Connection& db, const PlanKey& key) {
    DataPacket plan =
        db.Query("SELECT SGPREFIXO, CDEQUIP FROM PLANOVOO WHERE " + PlanKeyWhere(), key.Values(),
                 {{"SGPREFIXO", FieldKind::Text, 10}, {"CDEQUIP", FieldKind::Text, 4}});
    std::string prefix, equipment;
    if (!plan.rows.empty()) {
        prefix = Str(plan.rows[0].values[0]);
        equipment = Str(plan.rows[0].values[1]);
    }
    // The forecast is an inner join by class, so a configured service whose class has no forecast
    // in this plan is dropped. A level where that happens to every service counts as empty, and
    // the search moves on to the next one. The price join sits before the WHERE clause, which puts
    // its two dates between the key and the level values.
    const std::string sql =
        "SELECT CS.CDSERVICO, CS.CDCICLO, CS.CDCLASSE, NULL, SV.DSSERVICO, "
        "SUBSTR(SV.DSSERVICO || '/' || COALESCE(C.SGCLASSE, '') || '/' || "
        "COALESCE(CI.IDCICLO, ''), 1, 71), C.SGCLASSE, CI.IDCICLO, SV.VRPESOSE, SV.IDTIPMANUAL, "
        "CS.IDPROPSERV, SV.SGUNIDADE, SV.CDARVSERV, SV.IDSERVESP, X.QTTOTPAXAT, X.QTPAXSBY, "
        "CS.NRPROPAX, CS.VRLOADSE, CS.QTSERV, CS.QTSESTBY, X.CDFILIAL, X.CDCIA, X.NRVOO, "
        "X.CDTRECHO, NULL, PR.NRSEQPRECO, PR.VRPRURESE, PR.VRPRUDOLSE "
        "FROM CONFIGSERV CS JOIN SERVICO SV ON SV.CDSERVICO = CS.CDSERVICO "
        "JOIN PREVISAOPAX X ON X.CDFILIAL = :f AND X.CDCIA = :c AND X.NRVOO = :n "
        "AND X.CDTRECHO = :t AND X.DTHRPLAVOOPV = :d AND X.CDCLASSE = CS.CDCLASSE "
        "LEFT JOIN CLASSECIA C ON C.CDCIA = X.CDCIA AND C.CDCLASSE = X.CDCLASSE "
        "LEFT JOIN CICLO CI ON CI.CDCICLO = CS.CDCICLO" +
        std::string(priceJoin) +
        " WHERE CS.CDFILIAL = X.CDFILIAL AND CS.CDCIA = X.CDCIA AND CS.IDNIVELCS = :l "
        "AND CS.NRVOO = :vn AND CS.CDTRECHO = :vt AND CS.SGPREFIXO = :vp AND CS.CDEQUIP = :ve "
        "ORDER BY C.SGCLASSE, SV.CDARVSERV";
    // One step of the search: the level code stored in IDNIVELCS and the prefix and equipment to
    // look for at that level.
    struct Level {
        const char* level;
        std::string prefix, equipment;
    };
    // The order of this array is the order of precedence, from the most specific configuration to
    // the most general.
    const Level levels[] = {{"1", "", ""}, {"2", prefix, ""}, {"3", "", equipment}};
    DataPacket found;
    for (const Level& l : levels) {
        // A prefix or equipment level cannot be searched without its value, so it is passed over.
        // The flight level has no such condition and is always queried.
        if ((l.level[0] == '2' && prefix.empty()) || (l.level[0] == '3' && equipment.empty()))
            continue;
        // Twelve values in placeholder order: the five of the key, the date twice for the price
        // table, the level, then flight, segment, prefix and equipment. Flight and segment are
        // filled only at level "1"; at levels "2" and "3" they are bound as empty text, as is the
        // selector of the other level.
        std::vector<Variant> values = key.Values();
        values.push_back(key.date);
        values.push_back(key.date);
        values.push_back(l.level);
        values.push_back(l.level[0] == '1' ? key.flight : std::string());
        values.push_back(l.level[0] == '1' ? key.segment : std::string());
        values.push_back(l.prefix);
        values.push_back(l.equipment);
        found = db.Query(sql, values, pesqSerVooFields);
        if (!found.rows.empty())
            return found;
    }
    // With no rows at any level the answer is an empty set that still carries its column
    // definitions.
    found.fields = pesqSerVooFields;
    return found;
}

namespace {

// --- GetPesqSerVoo(key): ConfiguredServicesOf ---------------------------------------------------
Variant GetPesqSerVoo(CallContext& call) {
    return ConfiguredServicesOf(call.db, PlanKey::FromArgs(call, 0));
}

// --- GetTestaServ(key, CDSERVICO, NRITEMPLANSP as text): the stored state of one service --------
Variant GetTestaServ(CallContext& call) {
    std::vector<Variant> values = PlanKey::FromArgs(call, 0).Values();
    values.push_back(call.Text(5));
    // The item number arrives as text. std::stod throws when there is no number to read or when it
    // is out of range; both exceptions derive from std::exception and become an error that quotes
    // the text received.
    double item = 0;
    try {
        item = std::stod(call.Text(6));
    } catch (const std::exception&) {
        throw MethodError("GetTestaServ: o item do plano \"" + call.Text(6) +
                          "\" não é um número.");
    }
    values.push_back(item);
    return call.db.Query("SELECT IDSITSERSP, CDAGRDECO FROM SERVPLANO WHERE " + PlanKeyWhere() +
                             " AND CDSERVICO = :s AND NRITEMPLANSP = :i",
                         values, testaServFields);
}

// --- The writes --------------------------------------------------------------------------------

const char* const issuedAlteration =
    "Alteração não permitida. Este serviço já foi emitido em um Delivery.";
// Kept apart from the message for alterations because two paths use it: a deleted row in
// SetServPlano's delta and ExcluiServico.
const char* const issuedDeletion =
    "Exclusão não permitida. Este serviço já foi emitido em um Delivery.";

// The stored columns of a service the screen's set carries, as the delta applier writes them.
// The screen's numbers are doubles, so the item and delivery numbers are read as numbers.
const DeltaTable servPlanoTable{"SERVPLANO",
                                {{"CDFILIAL", "CDFILIAL", FieldKind::Text, 4},
                                 {"CDCIA", "CDCIA", FieldKind::Text, 4},
                                 {"NRVOO", "NRVOO", FieldKind::Text, 5},
                                 {"CDTRECHO", "CDTRECHO", FieldKind::Text, 4},
                                 {"DTHRPLAVOOPV", "DTHRPLAVOOPV", FieldKind::DateTime},
                                 {"NRITEMPLANSP", "NRITEMPLANSP", FieldKind::Number, 0, true},
                                 {"IDSITSERSP", "IDSITSERSP", FieldKind::Text, 1},
                                 {"CDSERVICO", "CDSERVICO", FieldKind::Text, 10},
                                 {"CDCLASSE", "CDCLASSE", FieldKind::Text, 4},
                                 {"CDCICLO", "CDCICLO", FieldKind::Text, 4},
                                 {"QTATUAPRODSP", "QTATUAPRODSP", FieldKind::Number},
                                 {"TXOBSUSRSP", "TXOBSUSRSP", FieldKind::Text, 400},
                                 {"IDTIPSCBOSP", "IDTIPSCBOSP", FieldKind::Text, 1},
                                 {"QTSESBYPRSP", "QTSESBYPRSP", FieldKind::Number},
                                 {"QTSESOLICSP", "QTSESOLICSP", FieldKind::Number},
                                 {"QTSERFATSP", "QTSERFATSP", FieldKind::Number},
                                 {"QTCORTSERVSP", "QTCORTSERVSP", FieldKind::Number},
                                 {"QTSERVFIXSP", "QTSERVFIXSP", FieldKind::Number},
                                 {"VRLOADSESP", "VRLOADSESP", FieldKind::Number},
                                 {"NRPROPAXSP", "NRPROPAXSP", FieldKind::Number},
                                 {"DTHRCANCSESP", "DTHRCANCSESP", FieldKind::DateTime},
                                 {"VRPESOSESP", "VRPESOSESP", FieldKind::Number},
                                 {"CDAGRDECO", "CDAGRDECO", FieldKind::Text, 4},
                                 {"CDAGRDEDE", "CDAGRDEDE", FieldKind::Text, 4},
                                 {"VRPRUDOLSESP", "VRPRUDOLSESP", FieldKind::Number},
                                 {"VRPRURESESP", "VRPRURESESP", FieldKind::Number},
                                 {"NRDELIVERY", "NRDELIVERY", FieldKind::Number},
                                 {"IDSEREXTSP", "IDSEREXTSP", FieldKind::Text, 1},
                                 {"IDSTKDTSP", "IDSTKDTSP", FieldKind::Text, 1},
                                 {"QTSESBYUTSP", "QTSESBYUTSP", FieldKind::Number},
                                 {"DTHRFEPRODSP", "DTHRFEPRODSP", FieldKind::DateTime},
                                 {"DTHRINCSESP", "DTHRINCSESP", FieldKind::DateTime},
                                 {"NRLANCTONF", "NRLANCTONF", FieldKind::Text, 10},
                                 {"QTANTAPRODSP", "QTANTAPRODSP", FieldKind::Number},
                                 {"VRPRUSBYSP", "VRPRUSBYSP", FieldKind::Number},
                                 {"IDTPPRECO", "IDTPPRECO", FieldKind::Text, 1},
                                 {"QTREALPROD", "QTREALPROD", FieldKind::Number},
                                 {"IDTIPMANUALSP", "IDTIPMANUALSP", FieldKind::Text, 1},
                                 {"IDTPMANUTSP", "IDTPMANUTSP", FieldKind::Text, 2},
                                 {"NMPAXESPSP", "NMPAXESPSP", FieldKind::Text, 40}}};

// What the server owns in a stored service: the screen sends them back as read and never
// changes them (an empty price counts as 0).
const char* const serverOwned[] = {"CDSERVICO",    "CDCLASSE",   "NRDELIVERY", "VRPRURESESP",
                                   "VRPRUDOLSESP", "VRPRUSBYSP", "IDTPPRECO"};

// One stored service, every column, as the history notes it; empty when there is none.
RowValues StoredService(Connection& db, const PlanKey& key, double item) {
    // Built once, on the first call, from the delta table's columns plus three that only the
    // server writes: the responsible operator, the time of change and the price table. A column
    // added to servPlanoTable is thus read and noted in the history without a change here.
    static const std::vector<FieldDef> fields = [] {
        std::vector<FieldDef> f;
        for (const DeltaColumn& c : servPlanoTable.columns)
            f.push_back({std::string(c.column), c.kind, c.size});
        f.push_back({"CDUSRRESPSP", FieldKind::Text, 12});
        f.push_back({"DTHRALTSP", FieldKind::DateTime, 0});
        f.push_back({"NRTABPRECO", FieldKind::Text, 3});
        return f;
    }();
    // The select list is generated from the same fields in the same order, which is what lets the
    // loop below pair names and values by index.
    static const std::string sql = [] {
        std::string s = "SELECT ";
        for (std::size_t i = 0; i < fields.size(); ++i)
            s += (i ? ", " : "") + fields[i].name;
        return s + " FROM SERVPLANO WHERE " + PlanKeyWhere() + " AND NRITEMPLANSP = :i";
    }();
    std::vector<Variant> values = key.Values();
    values.push_back(item);
    DataPacket found = db.Query(sql, values, fields);
    // An empty list is the sign for "no such service"; callers test it with empty() before they
    // trust any column.
    RowValues row;
    if (found.rows.empty())
        return row;
    for (std::size_t i = 0; i < fields.size(); ++i)
        row.emplace_back(fields[i].name, found.rows[0].values[i]);
    return row;
}

// Returns a reference into the row, or to a shared null when the column is not there. The row must
// outlive the reference, so do not pass a temporary. A misspelt column name looks just like a null
// value, which matters in Issued.
const Variant& ValueOf(const RowValues& row, const std::string& column) {
    static const Variant none;
    for (const auto& [name, value] : row)
        if (name == column)
            return value;
    return none;
}

// Either sign is enough: a delivery number, or situation "2" even when the number is empty.
bool Issued(const RowValues& stored) {
    return !ValueOf(stored, "NRDELIVERY").IsNull() || Str(ValueOf(stored, "IDSITSERSP")) == "2";
}

// The plan's flight data must exist, be of the session's branch and not cancelled.
void CheckPlanWritable(CallContext& call, const PlanKey& key, const char* method) {
    // The branch is compared before any database access, so a key of another branch is refused
    // without revealing whether its plan exists.
    if (key.branch != call.branch) {
        throw MethodError(std::string(method) + ": a filial " + key.branch +
                          " não é a da sessão (" + call.branch + "); nada foi gravado.");
    }
    // A null situation is taken to mean that the plan has no row, hence the message that it does
    // not exist on this date.
    const Variant situation = call.db.Value(
        "SELECT IDSITABASPV FROM PLANOVOO WHERE " + PlanKeyWhere(), key.Values(), FieldKind::Text);
    if (situation.IsNull()) {
        throw MethodError("O plano de vôo " + key.airline + " " + key.flight + "/" + key.segment +
                          " não existe nesta data; nada foi gravado.");
    }
    if (Str(situation) == "3")
        throw MethodError(HashForm("Man_N_Perm", ""));
}

} // namespace

// Refuses a service in three steps: it has no sector, it has no recipe in force on the day, or its
// recipe in force has a component without a sector. The catalog search tests only the first two,
// so a service it lists can still be refused here.
void CheckPlannable(Connection& db, const std::string& service, const Variant& day) {
    const Variant sector =
        db.Value("SELECT CDSETOR FROM SERVICO WHERE CDSERVICO = :s", {service}, FieldKind::Text);
    if (sector.IsNull() || Str(sector).empty())
        throw MethodError("serv_setor_null");
    // Shared by the two counts so that both look at the same recipe rows. Both ends of the
    // validity are inclusive, and a null end date means the recipe is still open.
    const char* inForce = " FROM COMPOSERV WHERE CDSERVICO = :s AND DTINIVIGCOMP <= :d1 "
                          "AND (DTFIMVIGCOMP IS NULL OR DTFIMVIGCOMP >= :d2)";
    if (db.Value(std::string("SELECT COUNT(*)") + inForce, {service, day, day}, FieldKind::Integer)
            .AsInteger() == 0)
        throw MethodError("serv_sem_compos");
    // One incomplete row is enough to refuse: with three components in force and one lacking its
    // sector, the count is 1 and the service is rejected.
    if (db.Value(std::string("SELECT COUNT(*)") + inForce + " AND CDSETOR IS NULL",
                 {service, day, day}, FieldKind::Integer)
            .AsInteger() > 0)
        throw MethodError("receita_sem_setor");
}

// Completes a service that is already stored: it reads the row back, finds its price and
// overwrites the prices, the price type, the quantity to bill and the quantity to produce. It must
// run after the insert, and whatever the row held in those columns is replaced.
void PriceInserted(CallContext& call, const PlanKey& key, double item, bool bothCurrencies) {
    const RowValues row = StoredService(call.db, key, item);
    const std::string service = Str(ValueOf(row, "CDSERVICO"));
    DataPacket tables = call.db.Query(
        "SELECT NRTABPRECO FROM TABPRECOSE WHERE CDFILIAL = :f AND CDCIA = :c "
        "AND DTINIVIGTAB <= :d1 AND DTFIMVIGTAB >= :d2",
        {key.branch, key.airline, key.date, key.date}, {{"NRTABPRECO", FieldKind::Text, 3}});
    // No table in force and no item in the table (further down) give the same message, since in
    // both cases the service has no price on that date.
    if (tables.rows.empty())
        throw MethodError(HashForm("Eser_PreDa", service));
    // Two tables in force at once are refused instead of picking one. The search queries differ:
    // they show the price of the lowest table number, so a service may be listed with a price and
    // still be rejected here.
    if (tables.rows.size() > 1) {
        const Variant name = call.db.Value("SELECT NMCIA FROM COMPANHIA WHERE CDCIA = :c",
                                           {key.airline}, FieldKind::Text);
        throw MethodError(InvertedForm("EVoo_valta", Str(name)));
    }
    const Variant table = tables.rows[0].values[0];
    DataPacket prices =
        call.db.Query("SELECT VRPRURESE, VRPRUDOLSE, VRPRUSBYSE, IDTPPRECO FROM ITTABPRECOSE "
                      "WHERE CDFILIAL = :f AND CDCIA = :c AND NRTABPRECO = :t AND CDSERVICO = :s",
                      {key.branch, key.airline, table, service},
                      {{"VRPRURESE", FieldKind::Number, 0},
                       {"VRPRUDOLSE", FieldKind::Number, 0},
                       {"VRPRUSBYSE", FieldKind::Number, 0},
                       {"IDTPPRECO", FieldKind::Text, 1}});
    // The price must be unique within the table; a doubled item is refused with its own message
    // rather than taking the first row.
    if (prices.rows.size() > 1)
        throw MethodError(HashForm("Eser_Preco", service));
    if (prices.rows.empty())
        throw MethodError(HashForm("Eser_PreDa", service));
    const auto& p = prices.rows[0].values;
    const std::string priceType = Str(p[3]);
    // The class and the stand-by type come from the stored row and the raw prices from the table;
    // the result holds the unit price in local currency and in dollars.
    const UnitPrices unit =
        ResolveUnitPrices(call.db, key,
                          {service, Str(table), Num(p[0]), Num(p[1]), priceType,
                           Str(ValueOf(row, "CDCLASSE")), Str(ValueOf(row, "IDTIPSCBOSP"))},
                          bothCurrencies);
    // Empty quantities count as 0, so a service with only a requested quantity goes through the
    // same two calculations as one with all four filled.
    const double requested = Num(ValueOf(row, "QTSESOLICSP"));
    const double fixed = Num(ValueOf(row, "QTSERVFIXSP"));
    const double standby = Num(ValueOf(row, "QTSESBYPRSP"));
    const double courtesy = Num(ValueOf(row, "QTCORTSERVSP"));
    // These seven values follow the SET list (:a, :b, :e, :g, :h, :j, :k), and the key and the
    // item follow for the WHERE clause, 13 in all. The stand-by price is taken straight from the
    // table, without passing through ResolveUnitPrices.
    std::vector<Variant> values = {Variant(unit.local),
                                   Variant(unit.dollar),
                                   Variant(Num(p[2])),
                                   priceType,
                                   table,
                                   QuantityToBill(priceType, requested, fixed),
                                   QuantityToProduce(requested, fixed, standby, courtesy)};
    for (const Variant& v : key.Values())
        values.push_back(v);
    values.push_back(item);
    call.db.Exec("UPDATE SERVPLANO SET VRPRURESESP = :a, VRPRUDOLSESP = :b, VRPRUSBYSP = :e, "
                 "IDTPPRECO = :g, NRTABPRECO = :h, QTSERFATSP = :j, QTATUAPRODSP = :k WHERE " +
                     PlanKeyWhere() + " AND NRITEMPLANSP = :i",
                 values);
}

namespace {

VariantArray ReloadedServicesAndForecast(Connection& db, const PlanKey& key) {
    return {PlanServices(db, key.Values()), PlanForecast(db, key.Values())};
}

// --- SetServPlano(key, IDSITABASPV, CDSERVICO, DTHRABASTPV, CDEQUIP, SGPREFIXO, delta) ---------
// Applies the services page's pending changes to the plan: inserted services are priced from
// the table in force and their quantities to bill and to produce re-derived; an issued service
// is neither changed nor deleted. Answers the services and the forecast as stored.
Variant SetServPlano(CallContext& call) {
    const PlanKey key = PlanKey::FromArgs(call, 0);
    CheckPlanWritable(call, key, "SetServPlano");
    // A null delta means there is nothing to save: the plan is still checked, but no write is
    // opened and the stored state is returned.
    if (call.args.at(10).IsNull())
        return ReloadedServicesAndForecast(call.db, key);
    const DataPacket& delta = call.args.at(10).AsPacket();
    // Checking, applying, pricing and noting the history all belong in this one callback:
    // PriceInserted can still refuse a service after the delta has been applied.
    WritePlan(call, key, "SetServPlano", [&](ChangeHistory& history) {
        // The check fills these two lists while the delta is applied, and the loops after
        // ApplyDelta use them: item numbers to price, and rows as they were before the update.
        std::vector<double> inserted;
        std::vector<std::pair<double, RowValues>> updated;
        DeltaOptions options;
        // The key columns with the values of the plan that CheckPlanWritable has just accepted, so
        // the delta is tied to that plan and not to whatever key its rows carry.
        options.scope = {{"CDFILIAL", key.branch},
                         {"CDCIA", key.airline},
                         {"NRVOO", key.flight},
                         {"CDTRECHO", key.segment},
                         {"DTHRPLAVOOPV", key.date}};
        // These two columns are not among the delta table's columns; the operator and the time
        // come from the call, not from the screen's rows.
        options.stamp = {{"CDUSRRESPSP", call.operatorCode},
                         {"DTHRALTSP", Variant::FromDateTime(call.now)}};
        // Decides row by row whether the change is allowed, and reads the stored state for the
        // history. That reading relies on being called before the row itself is written.
        options.check = [&](const DeltaRow& row) {
            if (row.Op() == RowStatus::Inserted) {
                if (!row.Current("NRDELIVERY").IsNull())
                    throw MethodError("O registro " + row.Name() +
                                      " é novo e não pode trazer um delivery; nada foi gravado.");
                CheckPlannable(call.db, Str(row.Current("CDSERVICO")), key.date);
                inserted.push_back(Num(row.Current("NRITEMPLANSP")));
                return;
            }
            // The service is looked up by its original item number, because the change may
            // renumber it. If item 3 becomes 5, the state before is read at 3, and the number kept
            // for the reading afterwards is 5.
            const double item = Num(row.Original("NRITEMPLANSP"));
            RowValues stored = StoredService(call.db, key, item);
            if (stored.empty())
                return; // the applier refuses it as overtaken
            // Judged on the stored row, not on the values the screen sent, so a service issued
            // after the screen loaded is also refused.
            if (Issued(stored))
                throw MethodError(row.Op() == RowStatus::Deleted ? issuedDeletion
                                                                 : issuedAlteration);
            // A deletion is noted here because the row can no longer be read once the delta is
            // applied.
            if (row.Op() == RowStatus::Deleted) {
                history.Deleted("SERVPLANO", std::move(stored));
                return;
            }
            for (const char* column : serverOwned) {
                const Variant before = row.Original(column), after = row.Current(column);
                // Columns that begin with "VR" are prices and compare as numbers, so a null sent
                // back as 0 is no change. The others, NRDELIVERY included, compare as text without
                // trailing blanks. A price column named otherwise would lose the equality of null
                // and 0.
                const bool number = std::string(column).rfind("VR", 0) == 0;
                const bool same = number ? Num(before) == Num(after) : Str(before) == Str(after);
                if (!same)
                    throw MethodError("O registro " + row.Name() + ": " + column +
                                      " não é alterado por esta tela; nada foi gravado.");
            }
            updated.emplace_back(Num(row.Current("NRITEMPLANSP")), std::move(stored));
        };
        ApplyDelta(call.db, delta, servPlanoTable, options);
        // Pricing comes before the history entry, so the noted row already has its final prices
        // and quantities. The item numbers are those the delta brought, under which the rows were
        // inserted.
        for (double item : inserted) {
            PriceInserted(call, key, item);
            history.Inserted("SERVPLANO", StoredService(call.db, key, item));
        }
        // The state after is read once the whole delta is in. Updated services are not priced
        // again; only inserted ones go through PriceInserted.
        for (auto& [item, before] : updated)
            history.Updated("SERVPLANO", std::move(before), StoredService(call.db, key, item));
    });
    // Read again from the database, since the prices and quantities derived above are not in what
    // the screen sent.
    return ReloadedServicesAndForecast(call.db, key);
}

// --- ExcluiServico(key, CDSERVICO, NRITEMPLANSP, CDOPERADOR) -----------------------------------
// Deletes one service not issued in a delivery; the history records who. Answers the flight
// data, the services and the forecast as stored.
Variant ExcluiServico(CallContext& call) {
    const PlanKey key = PlanKey::FromArgs(call, 0);
    CheckPlanWritable(call, key, "ExcluiServico");
    const std::string service = call.Text(5);
    // The item number arrives as a floating-point number and is rounded to a whole one before it
    // is used as a key and printed in the message.
    const double item = std::round(call.Number(6));
    WritePlan(call, key, "ExcluiServico", [&](ChangeHistory& history) {
        RowValues stored = StoredService(call.db, key, item);
        // The service code must match as well as the item number. If item 4 now belongs to another
        // service, the request comes from an outdated screen and is refused instead of deleting
        // the wrong row.
        if (stored.empty() || Str(ValueOf(stored, "CDSERVICO")) != service) {
            throw MethodError("O serviço " + service + " (item " +
                              std::to_string(static_cast<long long>(item)) +
                              ") não está mais no plano: recarregue os dados. Nada foi excluído.");
        }
        if (Issued(stored))
            throw MethodError(issuedDeletion);
        std::vector<Variant> values = key.Values();
        values.push_back(item);
        call.db.Exec("DELETE FROM SERVPLANO WHERE " + PlanKeyWhere() + " AND NRITEMPLANSP = :i",
                     values);
        // The row was read before the DELETE and is handed over only now, when the statement has
        // run without throwing.
        history.Deleted("SERVPLANO", std::move(stored));
    });
    // The screen reads this array by position: flight data first, then services and forecast.
    // SetServPlano answers only the last two.
    return VariantArray{PlanFlightData(call.db, key.Values()), PlanServices(call.db, key.Values()),
                        PlanForecast(call.db, key.Values())};
}

// Takes the name and the arguments from the contract, so they are declared in one place. Methods
// count as readers unless the caller says they write.
MethodDef Def(const contract::Method& method, MethodFn fn, bool writes = false) {
    return {method.name, {method.args.begin(), method.args.end()}, writes, fn};
}

} // namespace

void RegisterServices(MethodRegistry& registry) {
    registry.Add(Def(contract::CalculaQuantidades, &CalculaQuantidades));
    registry.Add(Def(contract::GetQtdePax, &GetQtdePax));
    registry.Add(Def(contract::GetGerCodigo, &GetGerCodigo));
    registry.Add(Def(contract::GetPesqCadServ, &GetPesqCadServ));
    registry.Add(Def(contract::GetPesqSerVoo, &GetPesqSerVoo));
    registry.Add(Def(contract::GetTestaServ, &GetTestaServ));
    // The two methods that change data must be registered with the write flag; leaving it out
    // would announce them as reads.
    registry.Add(Def(contract::SetServPlano, &SetServPlano, true));
    registry.Add(Def(contract::ExcluiServico, &ExcluiServico, true));
}

} // namespace appserver
