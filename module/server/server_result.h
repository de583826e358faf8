#pragma once
// Results of server calls and the check every result passes before use.
#include <string>

#include "platform/data/variant.h"

// A method's refusal kept as a value (a connection with RaiseServerErrors off): the array
// ["$error", text], a shape no method returns.
Variant ServerErrorValue(const std::string& message);
bool IsServerError(const Variant& result, std::string* message = nullptr);

// With `raise`, a server error value raises EServerError with its text; any other result is
// returned as it is. Without `raise` the result is returned as it is, error or not.
// `helpContext` is the help topic of the message; the headless host has no help, so it is
// accepted and not used.
Variant CheckResultServ(const Variant& result, bool raise, int helpContext);
