#pragma once
// Named parameters of a query text (":P_CDFILIAL") found and replaced by bind markers, so that
// values are always bound and never become part of the text.
#include <string>
#include <vector>

struct TPreparedSql {
    // The text with every occurrence of a parameter replaced by its own marker ":p1", ":p2"...
    std::string text;
    // The parameter name of each marker, in order of appearance; a name used twice is listed
    // twice (both markers are bound to the one value).
    std::vector<std::string> occurrences;
    // Each name once, upper-case, in order of first appearance.
    std::vector<std::string> names;
};

// Scan a query text. Markers are recognised outside string literals, quoted identifiers and
// comments; "::" (a type cast) is left alone. With translateParamFunctions, the default
// dialect's helpers are rewritten to plain SQL: "PARAM(:X)" in a FROM list becomes
// "(SELECT :X AS PARAM)" and "NVLSTR(" becomes "NVL(".
TPreparedSql PrepareSql(const std::string& sql, bool translateParamFunctions);
