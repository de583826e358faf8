// The login body of POST /session: any bytes are refused with RequestError or decoded into
// three texts that came from the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "appserver/request_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        appserver::LoginRequest login = appserver::DecodeLogin(body);
        // Every text is a piece of the body (no key gives more than the body holds).
        if (login.operatorCode.size() + login.password.size() + login.branch.size() > size)
            std::abort();
    } catch (const appserver::RequestError&) {
    }
    return 0;
}
