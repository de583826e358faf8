#pragma once
// The answers of write calls, kept in the database (RESPCHAMADA) by operator and request id,
// so that a call sent again (a client that lost the answer resends it with the same id) is
// answered with what the first run answered, without running again. Kept inside the write's
// own transaction: the answer is stored exactly when the write is, and a restarted server or
// another instance on the same database knows it too. Entries older than the keeping time are
// pruned by the writes themselves.
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/datetime.h"

namespace appserver {

class Connection;

// What a request id may be: 1 to 64 of [A-Za-z0-9_-]. "" when `id` is one, else why not.
std::string CheckRequestId(std::string_view id);

struct StoredAnswer {
    std::string method; // the method the id was first used for
    std::string body;   // the answer's JSON, as sent then
};

// Both run in the write's open transaction.
class StoredAnswers {
public:
    explicit StoredAnswers(double keepDays) : keepDays_(keepDays) {}

    // Prunes the expired entries and claims the id for this call. When the id was already
    // answered, its stored answer: the caller answers with it and writes nothing. A concurrent
    // call with the same id waits here until the other's transaction ends (the row's key), so
    // that only one of them runs.
    std::optional<StoredAnswer> Claim(Connection& db, const std::string& operatorCode,
                                      const std::string& requestId, const std::string& method,
                                      TDateTime now) const;
    // Records the answer of the claimed id (before the commit).
    void Keep(Connection& db, const std::string& operatorCode, const std::string& requestId,
              const std::string& body) const;

private:
    double keepDays_;
};

} // namespace appserver
