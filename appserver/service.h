#pragma once
// The server's answers, apart from HTTP itself: logging in and calling a method. The HTTP
// layer (server.cpp) routes requests here and writes back the status and JSON body.
#include <chrono>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <simdjson.h>

#include "appserver/methods.h"
#include "appserver/sessions.h"
#include "appserver/store.h"
#include "appserver/stored_answers.h"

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

// A call whose session, envelope and arguments were checked, ready to run.
struct PreparedCall {
    const MethodDef* method = nullptr;
    SessionInfo session;
    std::string token; // the session's, as the call gave it
    std::vector<Variant> args;
    std::string requestId; // "" when the client gave none (reads only)
    std::chrono::steady_clock::time_point start;
};

class Service {
public:
    Service(const MethodRegistry& registry, SessionTable& sessions, spdlog::logger& log,
            StoredAnswers answers = StoredAnswers(1.0))
        : registry_(registry), sessions_(sessions), log_(log), answers_(answers) {}

    // Runs on `db`, the store connection of the calling thread (held for as long as the
    // thread serves), which is reopened when a call leaves it unusable. (POST /session is
    // login.h's.)

    // POST /rpc/<object> {"method","params"} with "Authorization: Bearer <token>".
    // `parser` is the caller's (one per connection, reused across its requests). A result is
    // written into `buffer` (cleared first), which becomes the answer's body: a connection
    // passes the memory of its previous answer, so that a large answer is neither grown again
    // nor faulted in afresh.
    // A request id ("id" of the envelope) is needed by a write: a write whose id this operator
    // already used is answered with the stored answer of that first run (stored_answers.h).
    HttpAnswer Call(std::string_view authorization, std::string_view body,
                    simdjson::dom::parser& parser, Store::Lease& db, std::string& buffer);

    // Call in two steps, so that the server runs a write elsewhere than where it read it:
    // the checks (an answer when they refuse), then the run.
    // The session is looked up on `db` (outside any transaction).
    std::variant<HttpAnswer, PreparedCall> Prepare(std::string_view authorization,
                                                   std::string_view body,
                                                   simdjson::dom::parser& parser, Store::Lease& db);
    HttpAnswer Run(PreparedCall& call, Store::Lease& db, std::string& buffer);

    // DELETE /session with "Authorization: Bearer <token>": ends the session on every server
    // (sessions.h). 200 {"status":"closed"}, or 401 when there is no such session.
    HttpAnswer Logout(std::string_view authorization, Store::Lease& db);

    // GET /health: 200 {"status":"ok"} when the database answers on `db`, else 503
    // {"status":"unavailable", "error":...}, so that a balancer sends no call here meanwhile.
    HttpAnswer Health(Store::Lease& db);

    // {"error":{"message":...}} with a status.
    static HttpAnswer Error(unsigned status, std::string_view message);

private:
    const MethodRegistry& registry_;
    SessionTable& sessions_;
    spdlog::logger& log_;
    StoredAnswers answers_;
};

} // namespace appserver
