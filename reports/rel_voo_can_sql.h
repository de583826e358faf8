#pragma once
// The report form's queries, each written once. The branch query is the one place that
// decides which branches the form offers and accepts.
namespace rel_voo_can_sql {

// P_CDFILIAL: the branch checked; P_TCDFILIAL "T": every branch (the search list). Only the
// branches the logged-in operator (P_CDOPERADOR, bound by the form) may work at are offered or
// accepted.
inline constexpr const char* Filial =
    "SELECT CDFILIAL, NMFILIAL FROM FILIAL "
    "WHERE ((CDFILIAL = :P_CDFILIAL) OR (:P_TCDFILIAL = 'T')) "
    "AND EXISTS (SELECT 1 FROM OPERFILIAL R WHERE R.CDOPERADOR = :P_CDOPERADOR "
    "AND R.CDFILIAL = FILIAL.CDFILIAL) ORDER BY CDFILIAL";

// The airlines served by the branch P_CDFILIAL.
inline constexpr const char* Companhia =
    "SELECT CO.CDCIA, CO.SGCIA, CO.NMCIA FROM COMPANHIA CO, CIAFILI CF "
    "WHERE (CO.CDCIA = CF.CDCIA ) AND (CF.CDFILIAL = :P_CDFILIAL) ORDER BY SGCIA";

} // namespace rel_voo_can_sql
