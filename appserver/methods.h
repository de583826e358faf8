#pragma once
// The methods of the published object: a registry by name (case-insensitive), each method
// with the kinds of its arguments, so that a call with the wrong count or types is refused
// before it reaches the store. One file per group of methods registers its group.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contract/methods.h"
#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"
#include "platform/data/variant.h"

class JsonWriter;

namespace appserver {

// The SELECT of the GetServPlano read (also timed alone by the server benchmark).
extern const char* const ServPlanoSql;
// The one-value query of the version of the rows ServPlanoSql reads (kept answers), with the
// same parameters.
extern const char* const ServPlanoVersionSql;

class Connection;

// What an argument must be, and one argument of a method: the screen's and the server's
// common contract (contract/methods.h).
using ArgKind = contract::ArgKind;
using ArgSpec = contract::ArgSpec;
const char* ArgKindName(ArgKind kind);

// A refusal or failure of a method, with the text the screen decodes (a catalog key, or the
// "#" and "¿" forms). Goes back as {"error": {"message": text}} with nothing written.
class MethodError : public Exception {
    using Exception::Exception;
};

// What a method sees of its call. The arguments may be changed by the method: their final
// values go back to the caller as "refs" (by-reference arguments).
struct CallContext {
    Connection& db;
    const std::string& operatorCode; // the session's operator; the one the call acts for
    const std::string& branch;       // the session's branch
    TDateTime now;                   // platform clock at the start of the call
    std::vector<Variant>& args;
    std::string sessionId = {}; // the session's id (releases of locked plans are per session)

    // The argument as text ("" for null), right-trimmed of blanks.
    std::string Text(std::size_t index) const;
    // The argument's day at midnight; null stays null.
    Variant Day(std::size_t index) const;
    double Number(std::size_t index) const;
};

using MethodFn = Variant (*)(CallContext&);
// Writes the method's result straight into the answer, as the JSON of the Variant its MethodFn
// would return, without building that Variant; returns the rows written (for the log).
using MethodAnswerFn = std::size_t (*)(CallContext&, JsonWriter&);

struct MethodDef {
    std::string name;
    std::vector<ArgSpec> args;
    // Writes take the store's write lock up front, run on the server's write threads (so that a
    // wait for the lock holds up no read) and need a request id (stored_answers.h).
    bool writes = false;
    MethodFn fn = nullptr;
    // Set for the reads whose result is one query's rows: the server answers through it (the
    // same text as fn's result written, at a fraction of the cost).
    MethodAnswerFn answer = nullptr;
};

class MethodRegistry {
public:
    void Add(MethodDef method); // raises std::logic_error for a name given twice
    const MethodDef* Find(std::string_view name) const;
    std::size_t Size() const { return methods_.size(); }

private:
    std::unordered_map<std::string, MethodDef> methods_; // by lower-case name
};

// Every group of methods built so far.
MethodRegistry BuildRegistry();
void RegisterPlanReads(MethodRegistry& registry);
void RegisterGuards(MethodRegistry& registry);
void RegisterServices(MethodRegistry& registry);
void RegisterForecast(MethodRegistry& registry);
void RegisterFlight(MethodRegistry& registry);
void RegisterPlanwide(MethodRegistry& registry);
void RegisterQueries(MethodRegistry& registry); // methods_query.h

// "" when the arguments fit the method, else a message naming the argument at fault: a wrong
// count or kind, or an operator argument that is not the session's operator `sessionOperator`.
std::string CheckArgs(const MethodDef& method, const std::vector<Variant>& args,
                      const std::string& sessionOperator);

// Rows a result carries, for the log: a packet's rows, summed over an array of packets.
std::size_t ResultRows(const Variant& result);

} // namespace appserver
