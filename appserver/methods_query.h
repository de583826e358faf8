#pragma once
// AbreConsulta: the screens' read-only queries, run here for the host's query component so
// that no desktop holds a database credential. Only the statements the module ships are run
// (contract/queries.h and the report definitions of reports/), each found by its text and run
// from the server's own copy, bound, in a read-only transaction, for the session's operator
// and the branches he may work at.
#include <string>
#include <string_view>
#include <vector>

#include "appserver/methods.h"
#include "contract/queries.h"
#include "platform/data/data_packet.h"
#include "platform/sql/sql_parameters.h"

namespace appserver {

struct ShippedStatement {
    std::string query; // who runs it: "frmAlteraPlano.qryFilial", "relatório Ate015"
    contract::SqlText dialect;
    std::string text;
    TPreparedSql prepared;
    std::vector<FieldDef> fields; // the query's declared fields; empty: the result's columns
    std::string sessionOperator;  // the parameter that must be the session's operator, or ""
};

// Every statement the module ships: the contract's table, then the report definitions'.
const std::vector<ShippedStatement>& ShippedStatements();

// The text as statements are compared: runs of blanks and line breaks outside quotes and
// comments become one blank, and none are kept at either end.
std::string StatementKey(std::string_view text);

// The shipped statement of that text and dialect, or null.
const ShippedStatement* FindStatement(std::string_view text, contract::SqlText dialect);

// A statement as the server keeps it, prepared (the table's entries are made so).
ShippedStatement MakeStatement(std::string query, contract::SqlText dialect, std::string text,
                               std::vector<FieldDef> fields, std::string sessionOperator = {});

// Runs a statement in the call's transaction, read-only whatever it says: `parameters` is
// PARAMETROS (the [name, value] pairs), checked against the statement and the operator's
// rights; `fields` the declared fields (empty: the result's columns). Raises MethodError for
// a refusal, EStoreError for the database's error.
DataPacket RunStatement(CallContext& call, const ShippedStatement& statement,
                        const Variant& parameters, const std::vector<FieldDef>& fields);

void RegisterQueries(MethodRegistry& registry);

} // namespace appserver
