#pragma once
// Exceptions of the platform. EAbort is the silent abort: the application's handler drops it;
// every other exception carries a message meant for the person at the screen.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A value that cannot be converted to the kind asked for ("abc" as a number).
class EConvertError : public Exception {
    using Exception::Exception;
};

// Misuse of a data set or a field: wrong state, unknown field, value refused.
class EDatabaseError : public Exception {
    using Exception::Exception;
};

// A data packet or delta that does not follow the wire format.
class EPacketError : public Exception {
    using Exception::Exception;
};
