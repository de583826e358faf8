#pragma once
// The screens' read-only queries, run by the application server for the host's query
// component: the method that carries them and every statement the module ships, by its text.
// The server runs these statements and no other; the host sends the text its query holds, and
// the server finds it here (blanks between words do not count) and runs its own copy.
//
// The report definitions' statements (reports/*.json) are shipped too: the server's build reads
// them from those files (appserver/CMakeLists.txt).
#include <span>

#include "contract/methods.h"
#include "reports/rel_voo_can_sql.h"

namespace contract {

// AbreConsulta(SQL, DIALETO, PARAMETROS, CAMPOS) -> packet
//   SQL         the query's text, as the query holds it
//   DIALETO     "SQL" (the default text, whose PARAM and NVLSTR are translated) or "SQL_ORACLE"
//   PARAMETROS  an array of [name, value] pairs: each parameter of the text once
//   CAMPOS      a packet without rows whose fields are the query's declared fields, or null
//               for the result's own columns
inline constexpr ArgSpec consultaArgs[] = {
    {"SQL", ArgKind::Text},
    {"DIALETO", ArgKind::Text},
    {"PARAMETROS", ArgKind::Any},
    {"CAMPOS", ArgKind::Packet},
};
inline constexpr Method AbreConsulta{"AbreConsulta", consultaArgs, {}};

inline constexpr const Method* QueryMethods[] = {&AbreConsulta};

// Which of a query's texts a statement is.
enum class SqlText { Default, Oracle };

struct Statement {
    const char* query; // the form and query that run it, for messages and tests
    SqlText dialect;
    const char* text;
    // The fields the query declares (its result's shape); empty: the result's columns.
    std::span<const Field> fields;
    // The parameter that must be the session's operator, or null.
    const char* sessionOperator = nullptr;
};

// A parameter of one of these names carries a branch: its value, when not empty, must be a
// branch the session's operator may work at.
inline constexpr const char* BranchParameters[] = {"CDFILIAL", "P_CDFILIAL"};

// --- The statements -----------------------------------------------------------------------------

inline constexpr Field filialQueryFields[] = {Text("CDFILIAL", 4), Text("NMFILIAL", 30)};
inline constexpr Field capacityFields[] = {Number("VRQTTOTAL")};
inline constexpr Field verifVooFields[] = {Text("CDEQUIP", 4), Text("SGPREFIXO", 10)};
inline constexpr Field tabPrecoSeFields[] = {
    Text("CDCIA", 4),        Text("NRTABPRECO", 3),   Text("NMTABPRECO", 40),
    DateTime("DTINIVIGTAB"), DateTime("DTFIMVIGTAB"), DateTime("DTINCTAB"),
};
inline constexpr Field propServicoFields[] = {Number("QTSERVICO")};
inline constexpr Field equipFields[] = {Text("CDEQUIP", 4), Text("SGEQUIP", 10),
                                        Text("DSEQUIP", 30)};
inline constexpr Field prefixoFields[] = {Text("SGPREFIXO", 10), Text("CDEQUIP", 4),
                                          Text("SGEQUIP", 10), Text("DSEQUIP", 30)};
inline constexpr Field vooTrechoAuxFields[] = {Text("IDTIPAJUSFAT", 1), Text("HRDECOLVOO", 4),
                                               Text("HRPOUSOVOO", 4)};
inline constexpr Field operadorFields[] = {Text("CDOPERADOR", 12), Text("NMOPERADOR", 40),
                                           Text("CDSENHOPER", 255)};
inline constexpr Field companhiaQueryFields[] = {Text("CDCIA", 4), Text("SGCIA", 5),
                                                 Text("NMCIA", 50)};

// The header's branch: every branch for an empty parameter. The host's login reads the branch's
// name with it too.
inline constexpr Statement FilialStatement{
    "frmAlteraPlano.qryFilial", SqlText::Oracle,
    "SELECT CDFILIAL,NMFILIAL\nFROM FILIAL\nWHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL)\n"
    "ORDER BY CDFILIAL ",
    filialQueryFields};

// The host's plan history window (desktop/history_key.cpp): the key typed there, named.
inline constexpr Statement HistFilialStatement{
    "ate-host.qryHistFilial",
    SqlText::Default,
    "SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL",
    {}};
inline constexpr Statement HistCiaStatement{
    "ate-host.qryHistCia",
    SqlText::Default,
    "SELECT CDCIA, NMCIA FROM COMPANHIA WHERE SGCIA = :P_SGCIA",
    {}};
inline constexpr Statement HistTrechoStatement{
    "ate-host.qryHistTrecho",
    SqlText::Default,
    "SELECT T.CDTRECHO, O.SGBASE AS SGBASEORI, D.SGBASE AS SGBASEDES\n"
    "FROM VOOTRECHO T\n"
    "JOIN BASE O ON O.CDBASE = T.CDBASEORI\n"
    "JOIN BASE D ON D.CDBASE = T.CDBASEDES\n"
    "WHERE T.CDFILIAL = :P_CDFILIAL AND T.CDCIA = :P_CDCIA AND T.NRVOO = :P_NRVOO\n"
    "ORDER BY T.CDTRECHO",
    {}};

// The host's own statements are named "ate-host.<query>", the screens' "<form>.<query>".
inline constexpr Statement Statements[] = {
    FilialStatement,
    HistFilialStatement,
    HistCiaStatement,
    HistTrechoStatement,
    {"frmAlteraPlano.qryConfigVoo", SqlText::Oracle,
     "SELECT CAST((QTPAXVOO + QTPAXSBYVOO) AS FLOAT) AS VRQTTOTAL FROM CONFIGVOO "
     "WHERE (CDFILIAL = :P_CDFILIAL) AND (CDCIA = :P_CDCIA ) AND (NRVOO = :P_NRVOO ) "
     "AND (CDTRECHO = :P_CDTRECHO) AND (CDCLASSE = :P_CDCLASSE)",
     capacityFields},
    {"frmAlteraPlano.qryConfigPref", SqlText::Oracle,
     "SELECT CAST((QTPAXPREFIXO + QTPAXSBYPREF) AS FLOAT) AS VRQTTOTAL FROM "
     "CONFIGPREF WHERE (CDFILIAL = :P_CDFILIAL ) AND (CDCIA = :P_CDCIA ) AND "
     "(CDCLASSE = :P_CDCLASSE ) AND (SGPREFIXO = :P_SGPREFIXO)",
     capacityFields},
    {"frmAlteraPlano.qryConfigEqui", SqlText::Oracle,
     "SELECT CAST((QTPAXEQUI + QTPAXSBYEQUI) AS FLOAT) AS VRQTTOTAL FROM CONFIGEQUI "
     "WHERE (CDFILIAL = :P_CDFILIAL) AND (CDCIA = :P_CDCIA ) AND (CDCLASSE = "
     ":P_CDCLASSE) AND (CDEQUIP = :P_CDEQUIP )",
     capacityFields},
    {"frmAlteraPlano.qryVerifVoo", SqlText::Oracle,
     "SELECT CDEQUIP, SGPREFIXO FROM VOO WHERE (CDFILIAL = :P_CDFILIAL) AND "
     "(CDCIA = :P_CDCIA) AND (NRVOO = :P_NRVOO)",
     verifVooFields},
    {"frmAlteraPlano.qryTabPrecoSe", SqlText::Default,
     "SELECT CDCIA, NRTABPRECO, NMTABPRECO, DTINIVIGTAB, DTFIMVIGTAB, "
     "DTINCTAB FROM TABPRECOSE WHERE CDFILIAL = :CDFILIAL AND CDCIA = "
     ":CDCIA ORDER BY NRTABPRECO",
     tabPrecoSeFields},
    {"frmAlteraPlano.qryPropServico", SqlText::Default,
     "SELECT CAST(QTSERVICO AS FLOAT) QTSERVICO FROM PROPSERVICO WHERE "
     "(CDFILIAL = :P_CDFILIAL ) AND (CDCIA = :P_CDCIA ) AND (CDSERVICO = "
     ":P_CDSERVICO) AND (:P_QTTOTPAX >= QTPAXDE) AND (:P_QTTOTPAX <= "
     "QTPAXATE)",
     propServicoFields},
    {"frmAlteraPlano.qryEquip", SqlText::Oracle,
     "SELECT EQUIPAMENTO.CDEQUIP, EQUIPAMENTO.SGEQUIP, EQUIPAMENTO.DSEQUIP FROM "
     "EQUIPAMENTO, EQUIPCIA WHERE EQUIPCIA.CDFILIAL = :P_CDFILIAL AND "
     "EQUIPCIA.CDCIA = :P_CDCIA AND ((SGEQUIP = :P_SGEQUIP) OR (:P_SGEQUIP = "
     "'TODOSEQUIP')) AND EQUIPAMENTO.CDEQUIP = EQUIPCIA.CDEQUIP ORDER BY SGEQUIP",
     equipFields},
    {"frmAlteraPlano.qryPrefixo", SqlText::Oracle,
     "SELECT SGPREFIXO, EQUIPAMENTO.CDEQUIP, SGEQUIP, DSEQUIP FROM PREFIXOCIA, "
     "EQUIPAMENTO WHERE PREFIXOCIA.CDFILIAL = :P_CDFILIAL AND "
     "PREFIXOCIA.CDCIA = :P_CDCIA AND ((SGPREFIXO = :P_SGPREFIXO) OR "
     "(:P_TODOS = 'TODOS')) AND EQUIPAMENTO.CDEQUIP = PREFIXOCIA.CDEQUIP",
     prefixoFields},
    {"frmAlteraPlano.qryVooTrechoAux", SqlText::Oracle,
     "SELECT IDTIPAJUSFAT, HRDECOLVOO, HRPOUSOVOO FROM VOOTRECHO WHERE (CDFILIAL = "
     ":P_CDFILIAL) AND (CDCIA = :P_CDCIA) AND (NRVOO = :P_NRVOO) AND (CDTRECHO = "
     ":P_CDTRECHO)",
     vooTrechoAuxFields},
    // The members of the release group, for the supervisor's confirmation: P_CDOPERADOR is the
    // supervisor typed, not the session's operator. The stored credential is never read.
    {"frmConfOper.qryOperador", SqlText::Default,
     "SELECT O.CDOPERADOR, O.NMOPERADOR, '' AS CDSENHOPER\n"
     "FROM OPERADOR O, GRUPOPER G, OPERGRUPOP OG\n"
     "WHERE (O.CDOPERADOR = OG.CDOPERADOR) AND (OG.CDGRUPOPER = G.CDGRUPOPER)\n"
     "AND (G.CDGRUPOPER = :P_CDGRUPOPER)\n"
     "AND ((:P_TCDOPERADOR = 'T')OR(:P_CDOPERADOR = O.CDOPERADOR))\n"
     "ORDER BY O.CDOPERADOR",
     operadorFields},
    {"frmRelVooCan.qryFilial", SqlText::Default, rel_voo_can_sql::Filial, filialQueryFields,
     "P_CDOPERADOR"},
    {"frmRelVooCan.qryCompanhia", SqlText::Default, rel_voo_can_sql::Companhia,
     companhiaQueryFields},
};

} // namespace contract
