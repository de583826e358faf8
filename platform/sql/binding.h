#pragma once
// How a variant goes to the database, the same on every backend and on every read path:
//   null        NULL
//   boolean     1 or 0
//   integer     the integer
//   double      the double
//   text        the text, as it is (an empty text stays an empty text)
//   date-time   the text "YYYY-MM-DD HH:MM:SS", whole seconds: what SQLite keeps and
//               compares, and what PostgreSQL reads as a timestamp
// An array or a packet is refused. Parameters are bound in order of appearance.
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include <soci/soci.h>

#include "platform/data/variant.h"

namespace atesql {

enum class SqlParamKind { Null, Integer, Double, Text, DateTime };

// The kind parameter `index` (0-based) binds as; raises ESqlError for an array or a packet.
SqlParamKind ParamKind(const Variant& value, std::size_t index);
// Of a boolean or an integer.
long long ParamInteger(const Variant& value);

// "YYYY-MM-DD HH:MM:SS" of the date-time rounded to the second, into `out`; its length.
constexpr std::size_t kSqlTimestampSize = 20;
std::size_t FormatSqlTimestamp(TDateTime value, char (&out)[kSqlTimestampSize]);

// The kinds of the parameters, one letter each: a statement bound for one signature takes new
// values of the same kinds through Assign.
std::string ParamSignature(const std::vector<Variant>& params);

// Bound values of one SOCI statement, kept where they are until the statement is done (SOCI
// keeps references to them).
class SqlBindings {
public:
    // Binds every parameter, once, before the statement is prepared.
    void Bind(soci::statement& statement, const std::vector<Variant>& params);
    // New values of the same signature for the statement bound already.
    void Assign(const std::vector<Variant>& params);

private:
    struct Value {
        std::string text;
        long long integer = 0;
        double number = 0;
        soci::indicator indicator = soci::i_ok;
    };
    static void Set(Value& bound, const Variant& value, SqlParamKind kind);
    std::deque<Value> values_;
};

} // namespace atesql
