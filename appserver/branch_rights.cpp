/*
 * Checks an operator's branches against the rows of OPERFILIAL and replaces those rows.
 * CheckBranchRights first collects the branch arguments, then asks MayWorkAt about each one not
 * already known, and stops at the first refusal. SetOperatorBranches opens a session of its own,
 * while the checks run on the connection they are given.
 */
#include "appserver/branch_rights.h"

#include <soci/soci.h>

#include <algorithm>

#include "appserver/log_text.h"

namespace appserver {

bool MayWorkAt(Connection& db, const std::string& operatorCode, const std::string& branch) {
    return !db.Value("SELECT CDFILIAL FROM OPERFILIAL WHERE CDOPERADOR = :o AND CDFILIAL = :f",
                     {operatorCode, branch}, FieldKind::Text)
                .IsNull();
}

std::string BranchRefusal(const std::string& operatorCode, const std::string& branch) {
    return "O operador " + Excerpt(operatorCode) + " não pode trabalhar na filial " +
           Excerpt(branch) + ".";
}

std::string CheckBranchRights(Connection& db, const MethodDef& method,
                              const std::vector<Variant>& args, const std::string& operatorCode,
                              const std::vector<std::string>& known,
                              std::vector<std::string>* read) {
    std::vector<std::string> branches;
    // Bounded by both lists, since a call may carry fewer arguments than the method declares.
    for (std::size_t i = 0; i < method.args.size() && i < args.size(); ++i) {
        if (std::string_view(method.args[i].name) != BranchArgument ||
            args[i].Type() != VarType::Text)
            continue;
        // As the methods read it: right-trimmed of blanks.
        std::string branch = args[i].AsString();
        // Only trailing blanks go: "01  " becomes "01", and an all-blank text becomes empty and is
        // still looked up.
        while (!branch.empty() && branch.back() == ' ')
            branch.pop_back();
        branches.push_back(branch);
    }
    for (const std::string& branch : branches) {
        if (std::find(known.begin(), known.end(), branch) != known.end())
            continue;
        if (!MayWorkAt(db, operatorCode, branch))
            return BranchRefusal(operatorCode, branch);
        // Branches accepted before a later refusal stay in the list.
        if (read)
            read->push_back(branch);
    }
    return {};
}

void SetOperatorBranches(const std::string& db, const std::string& operatorCode,
                         const std::vector<std::string>& branches) {
    DbTarget target = ParseDb(db);
    auto session = OpenSession(target);
    Transaction tx(*session, *target.dialect, Transaction::Kind::Write);
    // The delete and the inserts are committed together; an empty list leaves the operator without
    // any branch.
    Exec(*session, "DELETE FROM OPERFILIAL WHERE CDOPERADOR = :o", {operatorCode});
    for (const std::string& branch : branches) {
        Exec(*session, "INSERT INTO OPERFILIAL (CDOPERADOR, CDFILIAL) VALUES (:o, :f)",
             {operatorCode, branch});
    }
    tx.Commit();
}

} // namespace appserver
