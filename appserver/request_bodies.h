#pragma once
// The two request bodies the server decodes itself: the login body of POST /session and the
// envelope {"method", "params"} of a call (the values inside "params" are the data layer's,
// json_codec.h). Both refuse a key given twice, so that no two readers of one body can take
// different values from it.
#include <cstddef>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "platform/data/exceptions.h"

namespace appserver {

// A body that is not what the server takes: 400 with message(), and a short reason for the
// log that holds no input.
class RequestError : public Exception {
public:
    RequestError(const std::string& message, std::string logReason)
        : Exception(message), logReason_(std::move(logReason)) {}
    const std::string& LogReason() const { return logReason_; }

private:
    std::string logReason_;
};

// The login body is small and flat: larger ones get 413 before they are read, deeper ones are
// refused by the parser before it builds anything.
inline constexpr std::size_t LoginBodyLimit = 4096;

struct LoginRequest {
    std::string operatorCode;
    std::string password; // the caller wipes it once checked
    std::string branch;
};

// {"operator": text, "password": text, "branch": text}; other keys are ignored.
LoginRequest DecodeLogin(std::string_view body);

struct CallEnvelope {
    simdjson::dom::object root;
    std::string_view method;
    simdjson::dom::array params;
};

// {"method": text, "params": [...]} parsed by `parser` (whose depth limit bounds nesting);
// the views stay valid until the parser's next parse.
CallEnvelope DecodeEnvelope(simdjson::dom::parser& parser, std::string_view body);

} // namespace appserver
