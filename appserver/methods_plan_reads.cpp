// Plan reads: the branch parameters, the airlines, flights and segments with a plan on a day,
// and the three sets of a segment's plan (forecast, services, flight data). Each answers the
// packet of its method in contract/methods.h; every SELECT's columns are built from that
// packet's fields, in its order, so that the two cannot drift apart.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "appserver/methods.h"
#include "appserver/methods_plan_reads.h"
#include "appserver/store.h"
#include "contract/methods.h"
#include "platform/data/data_packet.h"

namespace appserver {

namespace {

// A column whose expression is not `table.FIELD`.
struct Column {
    const char* field;
    const char* expression;
};

// The select list of a packet: each field in the packet's order, read as `table`.FIELD (FIELD
// alone when `table` is empty) unless `columns` gives its expression. Raises std::logic_error
// for a column of a field the packet lacks, or one given twice.
std::string SelectList(const contract::Packet& packet, const char* table,
                       std::initializer_list<Column> columns) {
    std::vector<const char*> expressions(packet.fields.size(), nullptr);
    for (const Column& c : columns) {
        const char*& slot = expressions[packet.At(c.field)];
        if (slot)
            throw std::logic_error(std::string(packet.name) + ": column " + c.field +
                                   " given twice");
        slot = c.expression;
    }
    std::string list;
    for (std::size_t i = 0; i < packet.fields.size(); ++i) {
        if (i)
            list += ", ";
        if (expressions[i]) {
            list += expressions[i];
        } else {
            if (*table)
                list += std::string(table) + ".";
            list += packet.fields[i].name;
        }
    }
    return list;
}

// SERVICO: the tree code and the description, as the grid shows it; QTTOTPAX_STBY: the
// class's passengers plus its stand-by.
const std::string servPlanoSql =
    "SELECT " +
    SelectList(contract::ServPlano, "S",
               {{"CDARVSERV", "SV.CDARVSERV"},
                {"DSSERVICO", "SV.DSSERVICO"},
                {"SGUNIDADE", "SV.SGUNIDADE"},
                {"SGCLASSE", "C.SGCLASSE"},
                {"IDCICLO", "CI.IDCICLO"},
                {"QTTOTPAXAT", "X.QTTOTPAXAT"},
                {"QTPAXSBY", "X.QTPAXSBY"},
                {"SERVICO", "SUBSTR(SV.CDARVSERV || ' - ' || SV.DSSERVICO, 1, 67)"},
                {"IDSERVESP", "SV.IDSERVESP"},
                {"QTTOTPAX_STBY", "COALESCE(X.QTTOTPAXAT, 0) + COALESCE(X.QTPAXSBY, 0)"}}) +
    " FROM SERVPLANO S JOIN SERVICO SV ON SV.CDSERVICO = S.CDSERVICO "
    "LEFT JOIN CLASSECIA C ON C.CDCIA = S.CDCIA AND C.CDCLASSE = S.CDCLASSE "
    "LEFT JOIN CICLO CI ON CI.CDCICLO = S.CDCICLO "
    "LEFT JOIN PREVISAOPAX X ON X.CDFILIAL = S.CDFILIAL AND X.CDCIA = S.CDCIA "
    "AND X.NRVOO = S.NRVOO AND X.CDTRECHO = S.CDTRECHO AND X.DTHRPLAVOOPV = S.DTHRPLAVOOPV "
    "AND X.CDCLASSE = S.CDCLASSE "
    "WHERE S.CDFILIAL = :f AND S.CDCIA = :c AND S.NRVOO = :n AND S.CDTRECHO = :t "
    "AND S.DTHRPLAVOOPV = :d ORDER BY S.NRITEMPLANSP";

// The version of every row servPlanoSql reads for a plan (migration 8): the plan's services
// and forecast, then the catalogs joined. Null when the plan has no version yet.
const std::string servPlanoVersionSql =
    "SELECT CAST(P.NRVERSAO AS VARCHAR(20)) || '/' || CAST(C.NRVERSAO AS VARCHAR(20)) "
    "FROM VERSAOCADASTRO C LEFT JOIN VERSAOPLANO P ON P.CDFILIAL = :f AND P.CDCIA = :c "
    "AND P.NRVOO = :n AND P.CDTRECHO = :t AND P.DTHRPLAVOOPV = :d WHERE C.IDVERSAO = 1";

const std::string paramComisSql =
    "SELECT " + SelectList(contract::ParamComis, "", {}) + " FROM PARAMCOMIS WHERE CDFILIAL = :f";

// Airlines served by the branch that have a plan on the day.
const std::string companhiaSql =
    "SELECT " + SelectList(contract::Companhia, "C", {{"CDFILIAL", "F.CDFILIAL"}}) +
    " FROM COMPANHIA C JOIN CIAFILI F ON F.CDCIA = C.CDCIA "
    "WHERE F.CDFILIAL = :f AND EXISTS (SELECT 1 FROM PLANOVOO P WHERE P.CDFILIAL = "
    "F.CDFILIAL AND P.CDCIA = C.CDCIA AND P.DTHRPLAVOOPV = :d) ";

// Flights of the airline at the branch with a plan on the day.
const std::string vooSql =
    "SELECT " +
    SelectList(contract::Voo, "V", {{"SGBASEORI", "BO.SGBASE"}, {"SGBASEDES", "BD.SGBASE"}}) +
    " FROM VOO V LEFT JOIN BASE BO ON BO.CDBASE = V.CDBASEORI "
    "LEFT JOIN BASE BD ON BD.CDBASE = V.CDBASEDES "
    "WHERE V.CDFILIAL = :f AND V.CDCIA = :c AND EXISTS (SELECT 1 FROM PLANOVOO P "
    "WHERE P.CDFILIAL = V.CDFILIAL AND P.CDCIA = V.CDCIA AND P.NRVOO = V.NRVOO "
    "AND P.DTHRPLAVOOPV = :d) ";

// The flight's segments that have a plan on the day, in segment order, with the plan's state.
const std::string vooTrechoSql =
    "SELECT " +
    SelectList(contract::VooTrecho, "T",
               {{"SGBASEORI", "BO.SGBASE"},
                {"SGBASEDES", "BD.SGBASE"},
                {"IDBREAKGERA", "P.IDBREAKGERA"},
                {"IDSITABASPV", "P.IDSITABASPV"},
                {"HRPREVDECPV", "P.HRPREVDECPV"}}) +
    " FROM VOOTRECHO T JOIN PLANOVOO P ON P.CDFILIAL = T.CDFILIAL AND P.CDCIA = T.CDCIA "
    "AND P.NRVOO = T.NRVOO AND P.CDTRECHO = T.CDTRECHO AND P.DTHRPLAVOOPV = :d "
    "LEFT JOIN BASE BO ON BO.CDBASE = T.CDBASEORI "
    "LEFT JOIN BASE BD ON BD.CDBASE = T.CDBASEDES "
    "WHERE T.CDFILIAL = :f AND T.CDCIA = :c AND T.NRVOO = :n ORDER BY T.CDTRECHO";

// STSERVICO "Ca": the class has services and every one of them is cancelled.
const std::string previsaoPaxSql =
    "SELECT " +
    SelectList(
        contract::PrevisaoPax, "X",
        {{"SGCLASSE", "C.SGCLASSE"},
         {"IDBREAKGERA", "P.IDBREAKGERA"},
         {"HRPREVDECPV", "P.HRPREVDECPV"},
         {"IDCLASSE", "C.IDCLASSE"},
         {"IDCICLO", "CI.IDCICLO"},
         {"NRCORCICLO", "CI.NRCORCICLO"},
         {"STSERVICO", "CASE WHEN EXISTS (SELECT 1 FROM SERVPLANO S WHERE S.CDFILIAL = X.CDFILIAL "
                       "AND S.CDCIA = X.CDCIA AND S.NRVOO = X.NRVOO AND S.CDTRECHO = X.CDTRECHO "
                       "AND S.DTHRPLAVOOPV = X.DTHRPLAVOOPV AND S.CDCLASSE = X.CDCLASSE) "
                       "AND NOT EXISTS (SELECT 1 FROM SERVPLANO S WHERE S.CDFILIAL = X.CDFILIAL "
                       "AND S.CDCIA = X.CDCIA AND S.NRVOO = X.NRVOO AND S.CDTRECHO = X.CDTRECHO "
                       "AND S.DTHRPLAVOOPV = X.DTHRPLAVOOPV AND S.CDCLASSE = X.CDCLASSE "
                       "AND S.IDSITSERSP <> '3') THEN 'Ca' ELSE 'Pe' END"}}) +
    " FROM PREVISAOPAX X JOIN PLANOVOO P ON P.CDFILIAL = X.CDFILIAL AND P.CDCIA = X.CDCIA "
    "AND P.NRVOO = X.NRVOO AND P.CDTRECHO = X.CDTRECHO AND P.DTHRPLAVOOPV = X.DTHRPLAVOOPV "
    "LEFT JOIN CLASSECIA C ON C.CDCIA = X.CDCIA AND C.CDCLASSE = X.CDCLASSE "
    "LEFT JOIN CICLO CI ON CI.CDCICLO = X.CDCICLO "
    "WHERE X.CDFILIAL = :f AND X.CDCIA = :c AND X.NRVOO = :n AND X.CDTRECHO = :t "
    "AND X.DTHRPLAVOOPV = :d ORDER BY X.CDCLASSE";

const std::string planoVooSql =
    "SELECT " +
    SelectList(contract::PlanoVoo, "P", {{"SGEQUIP", "E.SGEQUIP"}, {"DSEQUIP", "E.DSEQUIP"}}) +
    " FROM PLANOVOO P LEFT JOIN EQUIPAMENTO E ON E.CDEQUIP = P.CDEQUIP "
    "WHERE P.CDFILIAL = :f AND P.CDCIA = :c AND P.NRVOO = :n AND P.CDTRECHO = :t "
    "AND P.DTHRPLAVOOPV = :d";

const std::vector<FieldDef> paramComisFields = contract::ParamComis.Defs();
const std::vector<FieldDef> companhiaFields = contract::Companhia.Defs();
const std::vector<FieldDef> vooFields = contract::Voo.Defs();
const std::vector<FieldDef> vooTrechoFields = contract::VooTrecho.Defs();
const std::vector<FieldDef> previsaoPaxFields = contract::PrevisaoPax.Defs();
const std::vector<FieldDef> servPlanoFields = contract::ServPlano.Defs();
const std::vector<FieldDef> planoVooFields = contract::PlanoVoo.Defs();

} // namespace

const char* const ServPlanoSql = servPlanoSql.c_str();
const char* const ServPlanoVersionSql = servPlanoVersionSql.c_str();

DataPacket ReadServPlano(Connection& db, const std::vector<Variant>& key) {
    return db.Query(servPlanoSql, key, servPlanoFields);
}

DataPacket ReadPlanoVoo(Connection& db, const std::vector<Variant>& key) {
    return db.Query(planoVooSql, key, planoVooFields);
}

std::vector<PlanReadSelect> PlanReadSelects() {
    return {
        {"GetParamComis", &contract::ParamComis, &paramComisSql},
        {"GetCompanhia", &contract::Companhia, &companhiaSql},
        {"GetVoo", &contract::Voo, &vooSql},
        {"GetVooTrecho", &contract::VooTrecho, &vooTrechoSql},
        {"GetPrevisaoPax", &contract::PrevisaoPax, &previsaoPaxSql},
        {"GetServPlano", &contract::ServPlano, &servPlanoSql},
        {"GetPlanoVoo", &contract::PlanoVoo, &planoVooSql},
    };
}

namespace {

std::vector<Variant> SegmentKey(const CallContext& call) {
    return {call.Text(0), call.Text(1), call.Text(2), call.Text(3), call.Day(4)};
}

// A read's one query: its SQL, parameters and packet. Each read is answered either as the
// packet (the method's Variant) or straight into the answer's JSON (its answer writer); both
// give the same text.
struct Read {
    const std::string& sql;
    std::vector<Variant> params;
    const std::vector<FieldDef>& fields;
};
using ReadFn = Read (*)(const CallContext&);

template <ReadFn read> Variant AsPacket(CallContext& call) {
    Read r = read(call);
    return call.db.Query(r.sql, r.params, r.fields);
}
template <ReadFn read> std::size_t AsAnswer(CallContext& call, JsonWriter& out) {
    Read r = read(call);
    return call.db.QueryJson(r.sql, r.params, r.fields, out);
}

// --- GetParamComis(CDFILIAL) -------------------------------------------------------------------

Read ParamComis(const CallContext& call) {
    return {paramComisSql, {call.Text(0)}, paramComisFields};
}

// --- GetCompanhia(SGCIA or "T", CDFILIAL, date) ------------------------------------------------
// Airlines served by the branch that have a plan on the day; "T" lists all of them.

const std::string companhiaAllSql = companhiaSql + "ORDER BY C.SGCIA";
const std::string companhiaOneSql = companhiaSql + "AND C.SGCIA = :s ORDER BY C.SGCIA";

Read Companhia(const CallContext& call) {
    std::string sgcia = call.Text(0);
    if (sgcia == "T")
        return {companhiaAllSql, {call.Text(1), call.Day(2)}, companhiaFields};
    return {companhiaOneSql, {call.Text(1), call.Day(2), std::move(sgcia)}, companhiaFields};
}

// --- GetVoo(CDFILIAL, CDCIA, NRVOO or "todosvoos", date) ---------------------------------------
// Flights of the airline at the branch with a plan on the day.

const std::string vooAllSql = vooSql + "ORDER BY V.NRVOO";
const std::string vooOneSql = vooSql + "AND V.NRVOO = :n ORDER BY V.NRVOO";

Read Voo(const CallContext& call) {
    std::string nrvoo = call.Text(2);
    bool all = nrvoo.size() == 9 && std::equal(nrvoo.begin(), nrvoo.end(), "todosvoos",
                                               [](char a, char b) { return std::tolower(a) == b; });
    if (all)
        return {vooAllSql, {call.Text(0), call.Text(1), call.Day(3)}, vooFields};
    return {vooOneSql, {call.Text(0), call.Text(1), call.Day(3), std::move(nrvoo)}, vooFields};
}

// --- GetVooTrecho(CDFILIAL, CDCIA, NRVOO, date) ------------------------------------------------
// The flight's segments that have a plan on the day, in segment order, with the plan's state.

Read VooTrecho(const CallContext& call) {
    return {vooTrechoSql, {call.Day(3), call.Text(0), call.Text(1), call.Text(2)}, vooTrechoFields};
}

// --- The three sets of a segment's plan ---------------------------------------------------------

DataPacket ReadPrevisaoPax(Connection& db, const std::vector<Variant>& key) {
    return db.Query(previsaoPaxSql, key, previsaoPaxFields);
}

Variant GetDados(CallContext& call) {
    auto key = SegmentKey(call);
    return VariantArray{ReadPrevisaoPax(call.db, key), ReadPlanoVoo(call.db, key)};
}

Read ServPlano(const CallContext& call) {
    return {servPlanoSql, SegmentKey(call), servPlanoFields};
}
std::size_t ServPlanoAnswer(CallContext& call, JsonWriter& out) {
    return AnswerPlanServices(call.db, SegmentKey(call), out);
}
Read PlanoVoo(const CallContext& call) {
    return {planoVooSql, SegmentKey(call), planoVooFields};
}
Read PrevisaoPax(const CallContext& call) {
    return {previsaoPaxSql, SegmentKey(call), previsaoPaxFields};
}

// The method's entry as the contract gives its name and arguments.
MethodDef Def(const contract::Method& method, MethodFn fn) {
    return {method.name, {method.args.begin(), method.args.end()}, false, fn};
}
template <ReadFn read> MethodDef Def(const contract::Method& method) {
    MethodDef def = Def(method, &AsPacket<read>);
    def.answer = &AsAnswer<read>;
    return def;
}

} // namespace

DataPacket PlanServices(Connection& db, const std::vector<Variant>& key) {
    return ReadServPlano(db, key);
}
DataPacket PlanForecast(Connection& db, const std::vector<Variant>& key) {
    return ReadPrevisaoPax(db, key);
}
DataPacket PlanFlightData(Connection& db, const std::vector<Variant>& key) {
    return ReadPlanoVoo(db, key);
}
std::size_t WritePlanServices(Connection& db, const std::vector<Variant>& key, JsonWriter& out) {
    return db.QueryJson(servPlanoSql, key, servPlanoFields, out);
}
std::size_t WritePlanForecast(Connection& db, const std::vector<Variant>& key, JsonWriter& out) {
    return db.QueryJson(previsaoPaxSql, key, previsaoPaxFields, out);
}
std::size_t WritePlanFlightData(Connection& db, const std::vector<Variant>& key, JsonWriter& out) {
    return db.QueryJson(planoVooSql, key, planoVooFields, out);
}

std::size_t AnswerPlanServices(Connection& db, const std::vector<Variant>& key, JsonWriter& out) {
    return db.QueryJsonKept(servPlanoVersionSql, servPlanoSql, key, servPlanoFields, out);
}

void RegisterPlanReads(MethodRegistry& registry) {
    registry.Add(Def<&ParamComis>(contract::GetParamComis));
    registry.Add(Def<&Companhia>(contract::GetCompanhia));
    registry.Add(Def<&Voo>(contract::GetVoo));
    registry.Add(Def<&VooTrecho>(contract::GetVooTrecho));
    registry.Add(Def(contract::GetDados, &GetDados));
    MethodDef servPlano = Def<&ServPlano>(contract::GetServPlano);
    servPlano.answer = &ServPlanoAnswer;
    registry.Add(std::move(servPlano));
    registry.Add(Def<&PlanoVoo>(contract::GetPlanoVoo));
    registry.Add(Def<&PrevisaoPax>(contract::GetPrevisaoPax));
}

} // namespace appserver
