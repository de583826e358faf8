#pragma once
// The report form's queries, each written once. The branch query is the one place that
// decides which branches the form offers and accepts.
namespace rel_voo_can_sql {

// P_CDFILIAL: the branch checked; P_TCDFILIAL "T": every branch (the search list). When the
// text names :P_CDOPERADOR the form binds the logged-in operator to it, so the branches can be
// limited to those the operator may work at.
inline constexpr const char* Filial =
    "SELECT CDFILIAL, NMFILIAL FROM FILIAL "
    "WHERE ((CDFILIAL = :P_CDFILIAL) OR (:P_TCDFILIAL = 'T')) ORDER BY CDFILIAL";

// The airlines served by the branch P_CDFILIAL.
inline constexpr const char* Companhia =
    "SELECT CO.CDCIA, CO.SGCIA, CO.NMCIA FROM COMPANHIA CO, CIAFILI CF "
    "WHERE (CO.CDCIA = CF.CDCIA ) AND (CF.CDFILIAL = :P_CDFILIAL) ORDER BY SGCIA";

} // namespace rel_voo_can_sql
