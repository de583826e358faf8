#pragma once
// The server's answers, apart from HTTP itself: logging in and calling a method. The HTTP
// layer (server.cpp) routes requests here and writes back the status and JSON body.
#include <string>
#include <string_view>

#include <simdjson.h>

#include "appserver/methods.h"
#include "appserver/sessions.h"
#include "appserver/store.h"

namespace spdlog {
class logger;
}

namespace appserver {

struct HttpAnswer {
    unsigned status = 200;
    std::string body; // JSON
    // The result the body was written from, for the caller to free once the answer is sent
    // (a large packet takes a while to free, and the client need not wait for that).
    Variant written;
};

class Service {
public:
    Service(const MethodRegistry& registry, SessionTable& sessions, spdlog::logger& log)
        : registry_(registry), sessions_(sessions), log_(log) {}

    // Runs on `db`, the store connection of the calling thread (held for as long as the
    // thread serves), which is reopened when a call leaves it unusable. (POST /session is
    // login.h's.)

    // POST /rpc/<object> {"method","params"} with "Authorization: Bearer <token>".
    // `parser` is the caller's (one per connection, reused across its requests). A result is
    // written into `buffer` (cleared first), which becomes the answer's body: a connection
    // passes the memory of its previous answer, so that a large answer is neither grown again
    // nor faulted in afresh.
    HttpAnswer Call(std::string_view authorization, std::string_view body,
                    simdjson::dom::parser& parser, Store::Lease& db, std::string& buffer);

    // {"error":{"message":...}} with a status.
    static HttpAnswer Error(unsigned status, std::string_view message);

private:
    const MethodRegistry& registry_;
    SessionTable& sessions_;
    spdlog::logger& log_;
};

} // namespace appserver
