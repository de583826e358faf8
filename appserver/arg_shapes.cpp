/*
 * Compares a call's JSON parameters with the method's declared arguments, first by count and then
 * in order, and words the refusal for the first that does not fit. TypeOf names the variant type a
 * value would become, Fits matches that type to the declared kind, and CheckArgShapes builds the
 * message from both.
 */
#include "appserver/arg_shapes.h"

#include "platform/data/variant.h"

namespace appserver {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// The variant a JSON value would convert to, by its form alone; false for an object that is
// no tagged value (its conversion would fail anyway).
bool TypeOf(element value, VarType& type) {
    switch (value.type()) {
    case element_type::NULL_VALUE:
        type = VarType::Null;
        return true;
    case element_type::BOOL:
        type = VarType::Bool;
        return true;
    // simdjson reports UINT64 only for integers above the signed 64-bit range; both forms count as
    // Integer.
    case element_type::INT64:
    case element_type::UINT64:
        type = VarType::Integer;
        return true;
    case element_type::DOUBLE:
        type = VarType::Double;
        return true;
    case element_type::STRING:
        type = VarType::Text;
        return true;
    case element_type::ARRAY:
        type = VarType::Array;
        return true;
    case element_type::OBJECT: {
        simdjson::dom::object object = value.get_object().value_unsafe();
        if (object.size() != 1)
            return false;
        // Reading the first member relies on the size having just been found to be 1. The key
        // alone decides: the value under "$date" is not looked at.
        std::string_view key = (*object.begin()).key;
        if (key == "$date") {
            type = VarType::DateTime;
            return true;
        }
        if (key == "$packet") {
            type = VarType::Packet;
            return true;
        }
        return false;
    }
    }
    return false;
}

bool Fits(VarType type, ArgKind kind) {
    // Null fits whatever kind the argument declares.
    if (kind == ArgKind::Any || type == VarType::Null)
        return true;
    switch (kind) {
    case ArgKind::Text:
        return type == VarType::Text;
    case ArgKind::Number:
        return type == VarType::Integer || type == VarType::Double;
    case ArgKind::DateTime:
        return type == VarType::DateTime;
    case ArgKind::Packet:
        return type == VarType::Packet;
    case ArgKind::Any:
        return true;
    }
    return false;
}

} // namespace

std::string CheckArgShapes(const MethodDef& method, simdjson::dom::array params) {
    std::size_t count = params.size();
    if (count != method.args.size()) {
        return method.name + " takes " + std::to_string(method.args.size()) + " argument(s), not " +
               std::to_string(count) + ".";
    }
    std::size_t i = 0;
    for (element param : params) {
        // The index moves on here, so the message below counts from 1: the second argument is
        // refused as "argument 2".
        const ArgSpec& arg = method.args[i++];
        VarType type;
        bool known = TypeOf(param, type);
        // TypeOf sets type only when it returns true, so known must be tested before type is read.
        // Any accepts even an object without a known tag.
        if (arg.kind == ArgKind::Any || (known && Fits(type, arg.kind)))
            continue;
        return method.name + ": argument " + std::to_string(i) + " (" + arg.name + ") must be " +
               ArgKindName(arg.kind) + ", not " + (known ? VarTypeName(type) : "an object") + ".";
    }
    return {};
}

} // namespace appserver
