// Plan reads: the branch parameters, the airlines, flights and segments with a plan on a day,
// and the three sets of a segment's plan (forecast, services, flight data). Each answers a
// packet whose fields are those of the screen's data set, in its order, kinds and sizes.
#include <algorithm>
#include <cctype>

#include "appserver/methods.h"
#include "appserver/store.h"
#include "platform/data/data_packet.h"

namespace appserver {

// SERVICO: the tree code and the description, as the grid shows it; QTTOTPAX_STBY: the
// class's passengers plus its stand-by.
const char* const ServPlanoSql =
    "SELECT S.CDCIA, S.NRVOO, S.CDTRECHO, S.DTHRPLAVOOPV, S.IDSITSERSP, S.CDSERVICO, "
    "SV.CDARVSERV, S.NRITEMPLANSP, SV.DSSERVICO, SV.SGUNIDADE, C.SGCLASSE, CI.IDCICLO, "
    "S.QTATUAPRODSP, S.TXOBSUSRSP, S.IDTIPSCBOSP, S.QTSESBYPRSP, S.QTSESOLICSP, "
    "S.QTSERFATSP, S.QTCORTSERVSP, S.QTSERVFIXSP, S.VRLOADSESP, S.NRPROPAXSP, "
    "S.DTHRCANCSESP, S.CDCLASSE, X.QTTOTPAXAT, X.QTPAXSBY, S.VRPESOSESP, S.CDAGRDECO, "
    "S.CDAGRDEDE, S.VRPRUDOLSESP, S.VRPRURESESP, S.NRDELIVERY, S.IDSEREXTSP, S.IDSTKDTSP, "
    "S.QTSESBYUTSP, S.DTHRFEPRODSP, S.DTHRINCSESP, S.NRLANCTONF, S.CDFILIAL, "
    "S.CDUSRRESPSP, S.QTANTAPRODSP, SUBSTR(SV.CDARVSERV || ' - ' || SV.DSSERVICO, 1, 67), "
    "S.VRPRUSBYSP, S.IDTPPRECO, SV.IDSERVESP, S.QTREALPROD, S.IDTIPMANUALSP, "
    "S.IDTPMANUTSP, COALESCE(X.QTTOTPAXAT, 0) + COALESCE(X.QTPAXSBY, 0), S.CDCICLO, "
    "S.NMPAXESPSP "
    "FROM SERVPLANO S JOIN SERVICO SV ON SV.CDSERVICO = S.CDSERVICO "
    "LEFT JOIN CLASSECIA C ON C.CDCIA = S.CDCIA AND C.CDCLASSE = S.CDCLASSE "
    "LEFT JOIN CICLO CI ON CI.CDCICLO = S.CDCICLO "
    "LEFT JOIN PREVISAOPAX X ON X.CDFILIAL = S.CDFILIAL AND X.CDCIA = S.CDCIA "
    "AND X.NRVOO = S.NRVOO AND X.CDTRECHO = S.CDTRECHO AND X.DTHRPLAVOOPV = S.DTHRPLAVOOPV "
    "AND X.CDCLASSE = S.CDCLASSE "
    "WHERE S.CDFILIAL = :f AND S.CDCIA = :c AND S.NRVOO = :n AND S.CDTRECHO = :t "
    "AND S.DTHRPLAVOOPV = :d ORDER BY S.NRITEMPLANSP";

namespace {

constexpr FieldKind T = FieldKind::Text;
constexpr FieldKind N = FieldKind::Number;
constexpr FieldKind D = FieldKind::DateTime;

const std::vector<FieldDef> paramComisFields = {
    {"DTHRULTGERA", D, 0},     {"QTHRDIFGMT", N, 0}, {"IDINTATEPCP", T, 1},
    {"IDBLOQDELCOMPFA", T, 1}, {"DTBLOQDEL", D, 0},  {"CDGRUPOPALTDEL", T, 2},
};

const std::vector<FieldDef> companhiaFields = {
    {"CDCIA", T, 4}, {"SGCIA", T, 5}, {"NMCIA", T, 50}, {"NRHRLIMPREV", T, 4}, {"CDFILIAL", T, 4},
};

const std::vector<FieldDef> vooFields = {
    {"CDCIA", T, 4}, {"NRVOO", T, 10}, {"SGBASEORI", T, 5}, {"SGBASEDES", T, 5}, {"CDFILIAL", T, 4},
};

const std::vector<FieldDef> vooTrechoFields = {
    {"CDCIA", T, 4},       {"NRVOO", T, 5},       {"CDTRECHO", T, 4},   {"SGBASEORI", T, 5},
    {"SGBASEDES", T, 5},   {"CDBASEORI", T, 5},   {"CDBASEDES", T, 4},  {"IDBREAKGERA", T, 1},
    {"IDSITABASPV", T, 1}, {"HRPREVDECPV", T, 4}, {"IDABASATEN", T, 1}, {"CDFILIAL", T, 4},
};

const std::vector<FieldDef> previsaoPaxFields = {
    {"SGCLASSE", T, 5},   {"CDCLASSE", T, 4},     {"QTTOTPAXAT", N, 0},  {"QTPAXSBY", N, 0},
    {"CDCIA", T, 4},      {"NRVOO", T, 5},        {"CDTRECHO", T, 4},    {"DTHRPLAVOOPV", D, 0},
    {"QTTOTPAXAN", N, 0}, {"CDUSRRESPPP", T, 12}, {"IDBREAKGERA", T, 1}, {"HRPREVDECPV", T, 4},
    {"IDCLASSE", T, 1},   {"CDCICLO", T, 4},      {"IDCICLO", T, 10},    {"NRCORCICLO", T, 9},
    {"CDFILIAL", T, 4},   {"STSERVICO", T, 2},
};

const std::vector<FieldDef> servPlanoFields = {
    {"CDCIA", T, 4},         {"NRVOO", T, 5},         {"CDTRECHO", T, 4},
    {"DTHRPLAVOOPV", D, 0},  {"IDSITSERSP", T, 1},    {"CDSERVICO", T, 10},
    {"CDARVSERV", T, 20},    {"NRITEMPLANSP", N, 0},  {"DSSERVICO", T, 50},
    {"SGUNIDADE", T, 10},    {"SGCLASSE", T, 5},      {"IDCICLO", T, 10},
    {"QTATUAPRODSP", N, 0},  {"TXOBSUSRSP", T, 400},  {"IDTIPSCBOSP", T, 1},
    {"QTSESBYPRSP", N, 0},   {"QTSESOLICSP", N, 0},   {"QTSERFATSP", N, 0},
    {"QTCORTSERVSP", N, 0},  {"QTSERVFIXSP", N, 0},   {"VRLOADSESP", N, 0},
    {"NRPROPAXSP", N, 0},    {"DTHRCANCSESP", D, 0},  {"CDCLASSE", T, 4},
    {"QTTOTPAXAT", N, 0},    {"QTPAXSBY", N, 0},      {"VRPESOSESP", N, 0},
    {"CDAGRDECO", T, 4},     {"CDAGRDEDE", T, 4},     {"VRPRUDOLSESP", N, 0},
    {"VRPRURESESP", N, 0},   {"NRDELIVERY", N, 0},    {"IDSEREXTSP", T, 1},
    {"IDSTKDTSP", T, 1},     {"QTSESBYUTSP", N, 0},   {"DTHRFEPRODSP", D, 0},
    {"DTHRINCSESP", D, 0},   {"NRLANCTONF", T, 10},   {"CDFILIAL", T, 4},
    {"CDUSRRESPSP", T, 12},  {"QTANTAPRODSP", N, 0},  {"SERVICO", T, 67},
    {"VRPRUSBYSP", N, 0},    {"IDTPPRECO", T, 1},     {"IDSERVESP", T, 1},
    {"QTREALPROD", N, 0},    {"IDTIPMANUALSP", T, 1}, {"IDTPMANUTSP", T, 2},
    {"QTTOTPAX_STBY", N, 0}, {"CDCICLO", T, 4},       {"NMPAXESPSP", T, 40},
};

const std::vector<FieldDef> planoVooFields = {
    {"CDCIA", T, 4},       {"NRVOO", T, 5},        {"CDTRECHO", T, 4},     {"CDEQUIP", T, 4},
    {"SGEQUIP", T, 10},    {"DSEQUIP", T, 30},     {"SGPREFIXO", T, 10},   {"CDPOSPISTAPV", T, 15},
    {"HRPREVDECPV", T, 4}, {"HRPREVPOUPV", T, 4},  {"QTHRKDTCARPV", T, 4}, {"QTHRKDTDESPV", T, 4},
    {"IDSITABASPV", T, 1}, {"DTHRABASTPV", D, 0},  {"DTHRPLAVOOPV", D, 0}, {"IDBREAKGERA", T, 1},
    {"DTHRCANCPV", D, 0},  {"TXOBSUSRPV", T, 400}, {"CDFILIAL", T, 4},
};

// The five key arguments of a segment's plan: branch, airline, flight, segment, plan date.
const std::vector<ArgSpec> segmentArgs = {
    {"CDFILIAL", ArgKind::Text},
    {"CDCIA", ArgKind::Text},
    {"NRVOO", ArgKind::Text},
    {"CDTRECHO", ArgKind::Text},
    {"DTHRPLAVOOPV", ArgKind::DateTime},
};

std::vector<Variant> SegmentKey(const CallContext& call) {
    return {call.Text(0), call.Text(1), call.Text(2), call.Text(3), call.Day(4)};
}

// --- GetParamComis(CDFILIAL) -------------------------------------------------------------------

Variant GetParamComis(CallContext& call) {
    return call.db.Query("SELECT DTHRULTGERA, QTHRDIFGMT, IDINTATEPCP, IDBLOQDELCOMPFA, DTBLOQDEL, "
                         "CDGRUPOPALTDEL FROM PARAMCOMIS WHERE CDFILIAL = :f",
                         {call.Text(0)}, paramComisFields);
}

// --- GetCompanhia(SGCIA or "T", CDFILIAL, date) ------------------------------------------------
// Airlines served by the branch that have a plan on the day; "T" lists all of them.

Variant GetCompanhia(CallContext& call) {
    std::string sgcia = call.Text(0);
    static constexpr const char* select =
        "SELECT C.CDCIA, C.SGCIA, C.NMCIA, C.NRHRLIMPREV, F.CDFILIAL "
        "FROM COMPANHIA C JOIN CIAFILI F ON F.CDCIA = C.CDCIA "
        "WHERE F.CDFILIAL = :f AND EXISTS (SELECT 1 FROM PLANOVOO P WHERE P.CDFILIAL = "
        "F.CDFILIAL AND P.CDCIA = C.CDCIA AND P.DTHRPLAVOOPV = :d) ";
    if (sgcia == "T") {
        return call.db.Query(std::string(select) + "ORDER BY C.SGCIA", {call.Text(1), call.Day(2)},
                             companhiaFields);
    }
    return call.db.Query(std::string(select) + "AND C.SGCIA = :s ORDER BY C.SGCIA",
                         {call.Text(1), call.Day(2), sgcia}, companhiaFields);
}

// --- GetVoo(CDFILIAL, CDCIA, NRVOO or "todosvoos", date) ---------------------------------------
// Flights of the airline at the branch with a plan on the day.

Variant GetVoo(CallContext& call) {
    std::string nrvoo = call.Text(2);
    static constexpr const char* select =
        "SELECT V.CDCIA, V.NRVOO, BO.SGBASE, BD.SGBASE, V.CDFILIAL "
        "FROM VOO V LEFT JOIN BASE BO ON BO.CDBASE = V.CDBASEORI "
        "LEFT JOIN BASE BD ON BD.CDBASE = V.CDBASEDES "
        "WHERE V.CDFILIAL = :f AND V.CDCIA = :c AND EXISTS (SELECT 1 FROM PLANOVOO P "
        "WHERE P.CDFILIAL = V.CDFILIAL AND P.CDCIA = V.CDCIA AND P.NRVOO = V.NRVOO "
        "AND P.DTHRPLAVOOPV = :d) ";
    bool all = nrvoo.size() == 9 && std::equal(nrvoo.begin(), nrvoo.end(), "todosvoos",
                                               [](char a, char b) { return std::tolower(a) == b; });
    if (all) {
        return call.db.Query(std::string(select) + "ORDER BY V.NRVOO",
                             {call.Text(0), call.Text(1), call.Day(3)}, vooFields);
    }
    return call.db.Query(std::string(select) + "AND V.NRVOO = :n ORDER BY V.NRVOO",
                         {call.Text(0), call.Text(1), call.Day(3), nrvoo}, vooFields);
}

// --- GetVooTrecho(CDFILIAL, CDCIA, NRVOO, date) ------------------------------------------------
// The flight's segments that have a plan on the day, in segment order, with the plan's state.

Variant GetVooTrecho(CallContext& call) {
    return call.db.Query(

        "SELECT T.CDCIA, T.NRVOO, T.CDTRECHO, BO.SGBASE, BD.SGBASE, T.CDBASEORI, T.CDBASEDES, "
        "P.IDBREAKGERA, P.IDSITABASPV, P.HRPREVDECPV, T.IDABASATEN, T.CDFILIAL "
        "FROM VOOTRECHO T JOIN PLANOVOO P ON P.CDFILIAL = T.CDFILIAL AND P.CDCIA = T.CDCIA "
        "AND P.NRVOO = T.NRVOO AND P.CDTRECHO = T.CDTRECHO AND P.DTHRPLAVOOPV = :d "
        "LEFT JOIN BASE BO ON BO.CDBASE = T.CDBASEORI "
        "LEFT JOIN BASE BD ON BD.CDBASE = T.CDBASEDES "
        "WHERE T.CDFILIAL = :f AND T.CDCIA = :c AND T.NRVOO = :n ORDER BY T.CDTRECHO",
        {call.Day(3), call.Text(0), call.Text(1), call.Text(2)}, vooTrechoFields);
}

// --- The three sets of a segment's plan ---------------------------------------------------------

DataPacket ReadPrevisaoPax(Connection& db, const std::vector<Variant>& key) {
    // STSERVICO "Ca": the class has services and every one of them is cancelled.
    return db.Query(

        "SELECT C.SGCLASSE, X.CDCLASSE, X.QTTOTPAXAT, X.QTPAXSBY, X.CDCIA, X.NRVOO, X.CDTRECHO, "
        "X.DTHRPLAVOOPV, X.QTTOTPAXAN, X.CDUSRRESPPP, P.IDBREAKGERA, P.HRPREVDECPV, C.IDCLASSE, "
        "X.CDCICLO, CI.IDCICLO, CI.NRCORCICLO, X.CDFILIAL, "
        "CASE WHEN EXISTS (SELECT 1 FROM SERVPLANO S WHERE S.CDFILIAL = X.CDFILIAL "
        "AND S.CDCIA = X.CDCIA AND S.NRVOO = X.NRVOO AND S.CDTRECHO = X.CDTRECHO "
        "AND S.DTHRPLAVOOPV = X.DTHRPLAVOOPV AND S.CDCLASSE = X.CDCLASSE) "
        "AND NOT EXISTS (SELECT 1 FROM SERVPLANO S WHERE S.CDFILIAL = X.CDFILIAL "
        "AND S.CDCIA = X.CDCIA AND S.NRVOO = X.NRVOO AND S.CDTRECHO = X.CDTRECHO "
        "AND S.DTHRPLAVOOPV = X.DTHRPLAVOOPV AND S.CDCLASSE = X.CDCLASSE "
        "AND S.IDSITSERSP <> '3') THEN 'Ca' ELSE 'Pe' END "
        "FROM PREVISAOPAX X JOIN PLANOVOO P ON P.CDFILIAL = X.CDFILIAL AND P.CDCIA = X.CDCIA "
        "AND P.NRVOO = X.NRVOO AND P.CDTRECHO = X.CDTRECHO AND P.DTHRPLAVOOPV = X.DTHRPLAVOOPV "
        "LEFT JOIN CLASSECIA C ON C.CDCIA = X.CDCIA AND C.CDCLASSE = X.CDCLASSE "
        "LEFT JOIN CICLO CI ON CI.CDCICLO = X.CDCICLO "
        "WHERE X.CDFILIAL = :f AND X.CDCIA = :c AND X.NRVOO = :n AND X.CDTRECHO = :t "
        "AND X.DTHRPLAVOOPV = :d ORDER BY X.CDCLASSE",
        key, previsaoPaxFields);
}

DataPacket ReadServPlano(Connection& db, const std::vector<Variant>& key) {
    return db.Query(ServPlanoSql, key, servPlanoFields);
}

DataPacket ReadPlanoVoo(Connection& db, const std::vector<Variant>& key) {
    return db.Query(

        "SELECT P.CDCIA, P.NRVOO, P.CDTRECHO, P.CDEQUIP, E.SGEQUIP, E.DSEQUIP, P.SGPREFIXO, "
        "P.CDPOSPISTAPV, P.HRPREVDECPV, P.HRPREVPOUPV, P.QTHRKDTCARPV, P.QTHRKDTDESPV, "
        "P.IDSITABASPV, P.DTHRABASTPV, P.DTHRPLAVOOPV, P.IDBREAKGERA, P.DTHRCANCPV, "
        "P.TXOBSUSRPV, P.CDFILIAL "
        "FROM PLANOVOO P LEFT JOIN EQUIPAMENTO E ON E.CDEQUIP = P.CDEQUIP "
        "WHERE P.CDFILIAL = :f AND P.CDCIA = :c AND P.NRVOO = :n AND P.CDTRECHO = :t "
        "AND P.DTHRPLAVOOPV = :d",
        key, planoVooFields);
}

Variant GetDados(CallContext& call) {
    auto key = SegmentKey(call);
    return VariantArray{ReadPrevisaoPax(call.db, key), ReadPlanoVoo(call.db, key)};
}

Variant GetServPlano(CallContext& call) {
    return ReadServPlano(call.db, SegmentKey(call));
}
Variant GetPlanoVoo(CallContext& call) {
    return ReadPlanoVoo(call.db, SegmentKey(call));
}
Variant GetPrevisaoPax(CallContext& call) {
    return ReadPrevisaoPax(call.db, SegmentKey(call));
}

} // namespace

void RegisterPlanReads(MethodRegistry& registry) {
    registry.Add({"GetParamComis", {{"CDFILIAL", ArgKind::Text}}, false, &GetParamComis});
    registry.Add({"GetCompanhia",
                  {{"SGCIA", ArgKind::Text},
                   {"CDFILIAL", ArgKind::Text},
                   {"DTHRPLAVOOPV", ArgKind::DateTime}},
                  false,
                  &GetCompanhia});
    registry.Add({"GetVoo",
                  {{"CDFILIAL", ArgKind::Text},
                   {"CDCIA", ArgKind::Text},
                   {"NRVOO", ArgKind::Text},
                   {"DTHRPLAVOOPV", ArgKind::DateTime}},
                  false,
                  &GetVoo});
    registry.Add({"GetVooTrecho",
                  {{"CDFILIAL", ArgKind::Text},
                   {"CDCIA", ArgKind::Text},
                   {"NRVOO", ArgKind::Text},
                   {"DTHRPLAVOOPV", ArgKind::DateTime}},
                  false,
                  &GetVooTrecho});
    registry.Add({"GetDados", segmentArgs, false, &GetDados});
    registry.Add({"GetServPlano", segmentArgs, false, &GetServPlano});
    registry.Add({"GetPlanoVoo", segmentArgs, false, &GetPlanoVoo});
    registry.Add({"GetPrevisaoPax", segmentArgs, false, &GetPrevisaoPax});
}

} // namespace appserver
