/*
 * Rewrites a query text in one pass from left to right, copying what it does not recognise and
 * turning each named parameter into a numbered marker. Quoted runs and comments are copied whole,
 * so nothing inside them is seen as a parameter, a call or a parenthesis. A running parenthesis
 * depth pairs each translated PARAM( with its own closing parenthesis. Text is only appended to
 * the output, which is also looked back on to tell a qualified name from a plain one.
 */
#include "platform/sql/sql_parameters.h"

#include <algorithm>
#include <cctype>

namespace {
bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Copy a quoted run (string literal or quoted identifier) starting at `pos`; a doubled quote
// stays inside. An unterminated run goes to the end of the text.
std::size_t SkipQuoted(const std::string& sql, std::size_t pos) {
    // Returns the position just past the closing quote; the caller does the copying. For 'a''b' at
    // 0, the pair at 2 and 3 is stepped over and the result is 6.
    const char quote = sql[pos++];
    while (pos < sql.size()) {
        if (sql[pos] == quote) {
            if (pos + 1 < sql.size() && sql[pos + 1] == quote) {
                pos += 2;
                continue;
            }
            return pos + 1;
        }
        ++pos;
    }
    return pos;
}

// Gives '\0' when there is nothing but white space, so a word at the start of the text counts as
// unqualified.
char PreviousSignificant(const std::string& out) {
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        if (!std::isspace(static_cast<unsigned char>(*it)))
            return *it;
    return '\0';
}
} // namespace

TPreparedSql PrepareSql(const std::string& sql, bool translateParamFunctions) {
    TPreparedSql prepared;
    std::string& out = prepared.text;
    out.reserve(sql.size() + 16);
    // Parenthesis depth of each PARAM( being translated, innermost last.
    std::vector<int> paramDepths;
    int depth = 0;

    std::size_t pos = 0;
    while (pos < sql.size()) {
        const char c = sql[pos];
        if (c == '\'' || c == '"') {
            std::size_t end = SkipQuoted(sql, pos);
            out.append(sql, pos, end - pos);
            pos = end;
        } else if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') {
            std::size_t end = sql.find('\n', pos);
            if (end == std::string::npos)
                end = sql.size();
            out.append(sql, pos, end - pos);
            pos = end;
        } else if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') {
            std::size_t end = sql.find("*/", pos + 2);
            end = end == std::string::npos ? sql.size() : end + 2;
            out.append(sql, pos, end - pos);
            pos = end;
        } else if (c == ':' && pos + 1 < sql.size() && sql[pos + 1] == ':') {
            // Both colons are consumed together; otherwise the second one in "x::date" would start
            // a parameter named DATE.
            out.append("::");
            pos += 2;
        } else if (c == ':' && pos + 1 < sql.size() && IsNameStart(sql[pos + 1])) {
            std::size_t end = pos + 1;
            while (end < sql.size() && IsNameChar(sql[end]))
                ++end;
            std::string name = Upper(sql.substr(pos + 1, end - pos - 1));
            prepared.occurrences.push_back(name);
            if (std::find(prepared.names.begin(), prepared.names.end(), name) ==
                prepared.names.end())
                prepared.names.push_back(name);
            // The name was added just before, so numbering starts at 1. ":a = :A" becomes ":p1 =
            // :p2", with occurrences A, A and the single name A.
            out += ":p" + std::to_string(prepared.occurrences.size());
            pos = end;
        } else if (IsNameStart(c)) {
            std::size_t end = pos;
            while (end < sql.size() && IsNameChar(sql[end]))
                ++end;
            const std::string word = sql.substr(pos, end - pos);
            std::size_t next = end;
            while (next < sql.size() && std::isspace(static_cast<unsigned char>(sql[next])))
                ++next;
            const bool call = next < sql.size() && sql[next] == '(';
            // A name after a dot, as in "pkg.PARAM(", belongs to something else and is copied as
            // it stands.
            const bool qualified = PreviousSignificant(out) == '.';
            if (translateParamFunctions && call && !qualified && Upper(word) == "PARAM") {
                out += "(SELECT ";
                // The opening parenthesis is consumed here and never reaches the '(' branch, so it
                // has to be counted here.
                ++depth;
                paramDepths.push_back(depth);
                pos = next + 1;
            } else if (translateParamFunctions && call && !qualified && Upper(word) == "NVLSTR") {
                out += "NVL";
                pos = end;
            } else {
                out += word;
                pos = end;
            }
        } else if (c == '(') {
            ++depth;
            out += c;
            ++pos;
        } else if (c == ')') {
            // Compared before the depth drops, as the opening one was recorded after it rose. In
            // "PARAM(F(:X))" the recorded depth is 1: the first ')' comes at depth 2 and is
            // copied, the second at 1 and closes the subquery, giving "(SELECT F(:p1) AS PARAM)".
            if (!paramDepths.empty() && paramDepths.back() == depth) {
                out += " AS PARAM)";
                paramDepths.pop_back();
            } else {
                out += c;
            }
            --depth;
            ++pos;
        } else {
            out += c;
            ++pos;
        }
    }
    return prepared;
}
