#pragma once
// Which branches an operator may work at (OPERFILIAL): a session opens only at one of them,
// and a call whose arguments name a branch (CDFILIAL) the operator may not work at is
// refused, reads included. An operator who may work at several branches moves between them
// with the screen's branch field: each call names its branch.
#include <string>
#include <vector>

#include "appserver/methods.h"
#include "appserver/store.h"

namespace appserver {

// The argument name that carries a branch.
inline constexpr const char* BranchArgument = "CDFILIAL";

bool MayWorkAt(Connection& db, const std::string& operatorCode, const std::string& branch);

// The refusal for a session or call at a branch the operator may not work at.
std::string BranchRefusal(const std::string& operatorCode, const std::string& branch);

// "" when every branch the call's arguments name is one of the operator's; else the refusal.
// Reads in the caller's transaction on `db` (the call's own), except the branches in `known`
// (found to be the operator's a moment ago), which are taken as they are; `read`, when given,
// receives the branches read and found to be the operator's.
std::string CheckBranchRights(Connection& db, const MethodDef& method,
                              const std::vector<Variant>& args, const std::string& operatorCode,
                              const std::vector<std::string>& known = {},
                              std::vector<std::string>* read = nullptr);

// Sets the branches an operator may work at to exactly `branches` (AddOperator gives a new
// operator every branch there is).
void SetOperatorBranches(const std::string& db, const std::string& operatorCode,
                         const std::vector<std::string>& branches);

} // namespace appserver
