/*
 * Carries a server's refusal as an ordinary two-element array, which CheckResultServ can later
 * turn back into an exception.
 */
#include "module/server/server_result.h"

#include "module/server/net_connection.h"

namespace {
const char* const ErrorTag = "$error";
}

Variant ServerErrorValue(const std::string& message) {
    return Variant(VariantArray{Variant(ErrorTag), Variant(message)});
}

bool IsServerError(const Variant& result, std::string* message) {
    // Type and count are tested before any element is read; `message` is written only when the
    // answer is true.
    if (result.Type() != VarType::Array || result.Count() != 2)
        return false;
    const Variant& tag = result[0];
    if (tag.Type() != VarType::Text || tag.AsString() != ErrorTag ||
        result[1].Type() != VarType::Text)
        return false;
    if (message)
        *message = result[1].AsString();
    return true;
}

Variant CheckResultServ(const Variant& result, bool raise, int /*helpContext*/) {
    std::string message;
    // 200 because a method's refusal arrives under that HTTP status.
    if (raise && IsServerError(result, &message))
        throw EServerError(message, 200);
    return result;
}
