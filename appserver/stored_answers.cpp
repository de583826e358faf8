/*
 * Lets a write call be repeated without running twice, through one row in RESPCHAMADA per operator
 * and request id. Claim inserts that row without an answer before the write runs, and Keep fills
 * the answer in afterwards on the same connection. A later Claim for the same pair finds the row
 * taken and returns the method and body it holds.
 */
#include "appserver/stored_answers.h"

#include "appserver/store.h"
#include "platform/data/exceptions.h"

namespace appserver {

std::string CheckRequestId(std::string_view id) {
    if (id.empty() || id.size() > 64)
        return "The request id must have 1 to 64 characters, not " + std::to_string(id.size()) +
               ".";
    // Compared as single bytes, so an accented letter in UTF-8 is refused whatever the locale.
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok)
            return "The request id may hold only letters, digits, \"-\" and \"_\".";
    }
    return {};
}

std::optional<StoredAnswer> StoredAnswers::Claim(Connection& db, const std::string& operatorCode,
                                                 const std::string& requestId,
                                                 const std::string& method, TDateTime now) const {
    // Goes before the insert, so that an expired row with this very id no longer blocks it. Dates
    // count in days: with keepDays_ at 2, rows more than 48 hours older than `now` go, whichever
    // operator they belong to.
    db.Exec("DELETE FROM RESPCHAMADA WHERE DTHRINC < :t", {Variant::FromDateTime(now - keepDays_)});
    const long long claimed =
        db.Exec("INSERT INTO RESPCHAMADA (CDOPERADOR, IDREQUISICAO, NMMETODO, DTHRINC) "
                "VALUES (:o, :i, :m, :t) ON CONFLICT (CDOPERADOR, IDREQUISICAO) DO NOTHING",
                {operatorCode, requestId, method, Variant::FromDateTime(now)});
    // One inserted row means the id was free. A conflict inserts none, and the earlier row is read
    // instead.
    if (claimed == 1)
        return std::nullopt;
    DataPacket stored = db.Query(
        "SELECT NMMETODO, TXRESPOSTA FROM RESPCHAMADA WHERE CDOPERADOR = :o AND IDREQUISICAO = :i",
        {operatorCode, requestId},
        {{"NMMETODO", FieldKind::Text, 0}, {"TXRESPOSTA", FieldKind::Text, 0}});
    // TXRESPOSTA stays null between Claim and Keep, so a write that commits without calling Keep
    // makes every resend end here until the row expires.
    if (stored.rows.empty() || stored.rows.front().values[1].IsNull())
        throw EStoreError("The request " + requestId + " is claimed but has no stored answer.");
    return StoredAnswer{stored.rows.front().values[0].AsString(),
                        stored.rows.front().values[1].AsString()};
}

void StoredAnswers::Keep(Connection& db, const std::string& operatorCode,
                         const std::string& requestId, const std::string& body) const {
    // Claim must have come first: an update creates no row.
    db.Exec("UPDATE RESPCHAMADA SET TXRESPOSTA = :b WHERE CDOPERADOR = :o AND IDREQUISICAO = :i",
            {body, operatorCode, requestId});
}

} // namespace appserver
