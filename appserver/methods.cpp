/*
 * Finds a published method by name and tests a call's arguments against its definition.
 * BuildRegistry fills the map group by group, Find looks a name up in any letter case, and
 * CheckArgs compares the count, kinds and operator of a call with what Find returned. The method
 * then reads its arguments through CallContext, which trims text, cuts a time to its day and gives
 * null a plain meaning. ResultRows sizes the answer.
 */
#include "appserver/methods.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/data/data_packet.h"

namespace appserver {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127; hence the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Null fits every kind, so each method must cope with null itself. Nothing is converted: the text
// "5" does not fit Number.
bool Fits(const Variant& value, ArgKind kind) {
    VarType type = value.Type();
    switch (kind) {
    case ArgKind::Any:
        return true;
    case ArgKind::Text:
        return type == VarType::Text || type == VarType::Null;
    case ArgKind::Number:
        return type == VarType::Integer || type == VarType::Double || type == VarType::Null;
    case ArgKind::DateTime:
        return type == VarType::DateTime || type == VarType::Null;
    case ArgKind::Packet:
        return type == VarType::Packet || type == VarType::Null;
    }
    return false;
}

} // namespace

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::Text:
        return "text";
    case ArgKind::Number:
        return "number";
    case ArgKind::DateTime:
        return "date-time";
    case ArgKind::Packet:
        return "data packet";
    case ArgKind::Any:
        return "any value";
    }
    return "?";
}

// Only blanks at the end go: " AB  " becomes " AB". An index past the arguments throws
// std::out_of_range.
std::string CallContext::Text(std::size_t index) const {
    const Variant& value = args.at(index);
    if (value.IsNull())
        return {};
    std::string text = value.AsString();
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

Variant CallContext::Day(std::size_t index) const {
    const Variant& value = args.at(index);
    if (value.IsNull())
        return {};
    return Variant::FromDateTime(DateOf(value.AsDateTime()));
}

double CallContext::Number(std::size_t index) const {
    const Variant& value = args.at(index);
    return value.IsNull() ? 0.0 : value.AsDouble();
}

void MethodRegistry::Add(MethodDef method) {
    std::string key = Lower(method.name);
    // The key is passed as a copy, so it is still whole for the message after the method has been
    // moved from.
    if (!methods_.emplace(key, std::move(method)).second) {
        throw std::logic_error("Method registered twice: " + key);
    }
}

const MethodDef* MethodRegistry::Find(std::string_view name) const {
    auto it = methods_.find(Lower(name));
    return it == methods_.end() ? nullptr : &it->second;
}

MethodRegistry BuildRegistry() {
    MethodRegistry registry;
    RegisterPlanReads(registry);
    RegisterGuards(registry);
    RegisterServices(registry);
    RegisterForecast(registry);
    RegisterFlight(registry);
    RegisterPlanwide(registry);
    RegisterQueries(registry);
    return registry;
}

std::string CheckArgs(const MethodDef& method, const std::vector<Variant>& args,
                      const std::string& sessionOperator) {
    // Must come first: the loop below indexes the method's argument list by the call's positions.
    // An argument without a value is still sent, as null.
    if (args.size() != method.args.size()) {
        return method.name + " takes " + std::to_string(method.args.size()) + " argument(s), not " +
               std::to_string(args.size()) + ".";
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const ArgSpec& arg = method.args[i];
        if (!Fits(args[i], arg.kind)) {
            return method.name + ": argument " + std::to_string(i + 1) + " (" + arg.name +
                   ") must be " + ArgKindName(arg.kind) + ", not " + VarTypeName(args[i].Type()) +
                   ".";
        }
        if (arg.operatorCode) {
            std::string given = args[i].IsNull() ? std::string() : args[i].AsString();
            // Trailing blanks do not count, so "OP1  " matches the session's "OP1". Null is
            // compared as empty text.
            while (!given.empty() && given.back() == ' ')
                given.pop_back();
            if (given != sessionOperator) {
                return method.name + ": o operador informado (" + arg.name + " = \"" + given +
                       "\") não é o operador da sessão (" + sessionOperator +
                       "); nada foi gravado.";
            }
        }
    }
    return {};
}

std::size_t ResultRows(const Variant& result) {
    switch (result.Type()) {
    case VarType::Packet:
        return result.AsPacket().rows.size();
    case VarType::Array: {
        std::size_t rows = 0;
        // Nested arrays are followed too: packets of 3 and 5 rows give 8, and a plain value adds
        // 0.
        for (const Variant& element : result.AsArray())
            rows += ResultRows(element);
        return rows;
    }
    default:
        return 0;
    }
}

} // namespace appserver
