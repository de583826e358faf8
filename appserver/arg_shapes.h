#pragma once
// The count and kinds of a call's arguments, checked on the parsed JSON before any argument
// is converted: a call with the wrong count, or a packet where a text belongs, costs no
// conversion of the rest. CheckArgs checks the converted values again.
#include <string>

#include <simdjson.h>

#include "appserver/methods.h"

namespace appserver {

// "" when `params` may be the method's arguments, else the message CheckArgs would give.
std::string CheckArgShapes(const MethodDef& method, simdjson::dom::array params);

} // namespace appserver
