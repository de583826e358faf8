/*
 * Holds the ledger of a load run against what the database kept, and returns counts with a few
 * problem texts. CheckAgainstStore groups the ledger's writes by history entry, by remark tag and
 * by passenger change, groups the store's rows by the same keys, and lets Compare judge each pair
 * of counts. Keys found only in the store are added to the ledger's side with zero counts, so that
 * they are judged too. A last pass looks at the remarks now standing in the plan tables. Rows left
 * under the same operators by another run would count as never sent.
 */
#include "bench/load/end_check.h"

#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include <soci/soci.h>

#include "appserver/store.h"
#include "bench/load/plans.h"

namespace load {

namespace {

const std::size_t maxProblems = 10;
const std::string tagStart = "carga ";

// Only the texts stop at the limit. The callers raise the counters themselves, so the totals stay
// complete.
void Problem(EndCheck& c, const std::string& text) {
    if (c.problems.size() < maxProblems)
        c.problems.push_back(text);
}

// Null becomes "", so that a null column can still be part of a map key.
std::string Str(const Variant& v) {
    return v.IsNull() ? std::string() : v.AsString();
}

// Relies on both queries selecting branch, company, flight, leg and date as their first five
// columns, in this order. The result is matched as text with the ledger's plan, so both must be
// written alike.
std::string PlanOf(const PacketRow& row) {
    return PlanText(Str(row.values[0]), Str(row.values[1]), Str(row.values[2]), Str(row.values[3]),
                    row.values[4]);
}

// The tags the entry's rows were given: a remark that begins with the tag's mark and differs
// from the row's remark before.
void CollectTags(const std::string& changes, std::map<std::string, int>& found) {
    const auto entries = nlohmann::json::parse(changes);
    for (const auto& e : entries) {
        const auto& after = e["after"];
        if (!after.is_object())
            continue;
        for (const char* column : {"TXOBSUSRSP", "TXOBSUSRPV"}) {
            auto a = after.find(column);
            if (a == after.end() || !a->is_string())
                continue;
            const std::string tag = a->get<std::string>();
            if (tag.rfind(tagStart, 0) != 0)
                continue;
            // A history entry shows the remark even when another column was changed. If "carga 7"
            // stands both before and after, this entry did not set it, and counting it would make
            // the write look doubled.
            const auto& before = e["before"];
            if (before.is_object()) {
                auto b = before.find(column);
                if (b != before.end() && b->is_string() && b->get<std::string>() == tag)
                    continue;
            }
            ++found[tag];
        }
    }
}

// Compares what the store holds of one write (or of a group of equal writes) with the
// ledger's accepted, refused and unanswered counts for it.
void Compare(EndCheck& c, const std::string& what, long inStore, long accepted, long refused,
             long unknown) {
    // Fewer rows than accepted writes means some are lost: 3 accepted with 2 stored adds 1 to
    // missing. Unanswered writes play no part then.
    if (inStore < accepted) {
        c.missing += accepted - inStore;
        Problem(c, what + ": " + std::to_string(accepted) + " accepted, " +
                       std::to_string(inStore) + " in the store");
        return;
    }
    long extra = inStore - accepted;
    // An unanswered write may have happened, so these take up surplus rows first. With 3 accepted,
    // 1 unanswered and 5 stored, the surplus is 2: one goes to unknownFound, the other to doubled.
    const long fromUnknown = std::min(extra, unknown);
    c.unknownFound += fromUnknown;
    extra -= fromUnknown;
    if (extra > 0) {
        // Blamed on a refusal only when nothing in the group was accepted; otherwise a surplus row
        // cannot be told from a repeat. A key never sent has zero counts and lands in doubled.
        if (refused > 0 && accepted == 0) {
            c.refusedFound += extra;
            Problem(c, what + ": refused, yet in the store");
        } else {
            c.doubled += extra;
            Problem(c, what + ": " + std::to_string(accepted) + " accepted, " +
                           std::to_string(inStore) + " in the store");
        }
    }
}

struct Counts {
    long accepted = 0, refused = 0, unknown = 0;
    // The conditional yields the chosen member itself, not a copy, so the ++ raises that counter.
    void Add(WriteOutcome o) {
        (o == WriteOutcome::Accepted ? accepted : o == WriteOutcome::Refused ? refused : unknown)++;
    }
};

} // namespace

EndCheck CheckAgainstStore(const std::string& db, const Ledger& ledger,
                           const std::string& operatorPrefix) {
    EndCheck c;
    auto session = appserver::OpenSession(appserver::ParseDb(db));
    // A LIKE pattern: "%" or "_" inside the prefix itself would act as a wildcard.
    const std::vector<Variant> prefix = {operatorPrefix + "%"};

    // One history entry per write, by operator, plan and method.
    using Key = std::tuple<std::string, std::string, std::string>;
    std::map<Key, Counts> sent;
    std::map<std::string, Counts> sentTags;
    std::map<Key, Counts> sentPax; // operator, plan + class, passengers
    for (const WriteRecord& w : ledger) {
        (w.outcome == WriteOutcome::Accepted  ? c.accepted
         : w.outcome == WriteOutcome::Refused ? c.refused
                                              : c.unknown)++;
        sent[{w.operatorCode, w.plan, w.method}].Add(w.outcome);
        if (!w.tag.empty())
            sentTags[w.tag].Add(w.outcome);
        if (w.method == "SetPrevisaoPax")
            sentPax[{w.operatorCode, w.plan + " class " + w.cls, std::to_string(w.passengers)}].Add(
                w.outcome);
    }

    const DataPacket history = appserver::QueryPacket(
        *session,
        "SELECT CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NMMETODO, CDOPERADOR, TXALTERACAO "
        "FROM HISTPLANO WHERE CDOPERADOR LIKE :p",
        prefix,
        {{"CDFILIAL", FieldKind::Text, 4},
         {"CDCIA", FieldKind::Text, 4},
         {"NRVOO", FieldKind::Text, 5},
         {"CDTRECHO", FieldKind::Text, 4},
         {"DTHRPLAVOOPV", FieldKind::DateTime, 0},
         {"NMMETODO", FieldKind::Text, 40},
         {"CDOPERADOR", FieldKind::Text, 12},
         {"TXALTERACAO", FieldKind::Text, 0}});
    c.historyEntries = static_cast<long>(history.rows.size());
    std::map<Key, long> stored;
    std::map<std::string, int> storedTags;
    // Each row counts once under its operator, plan and method, while its change text may add
    // several tags.
    for (const PacketRow& row : history.rows) {
        ++stored[{Str(row.values[6]), PlanOf(row), Str(row.values[5])}];
        CollectTags(Str(row.values[7]), storedTags);
    }
    // operator[] adds the key with zero counts. Without it the next loop, which walks only `sent`,
    // would miss these rows.
    for (const auto& [key, n] : stored)
        if (!sent.count(key))
            sent[key]; // in the store, never sent
    for (const auto& [key, counts] : sent) {
        auto it = stored.find(key);
        const long inStore = it == stored.end() ? 0 : it->second;
        // With 5 accepted and 3 entries, 2 go to emptyCancels and none to missing. A surplus of
        // entries still goes to Compare.
        if (std::get<2>(key) == "CancelClasseServPlano" && inStore < counts.accepted) {
            // Every other write of the driver changes a row (a new remark, other passengers),
            // so only a cancellation may be accepted with nothing to record.
            c.emptyCancels += counts.accepted - inStore;
            continue;
        }
        Compare(c, std::get<2>(key) + " of " + std::get<0>(key) + " on " + std::get<1>(key),
                inStore, counts.accepted, counts.refused, counts.unknown);
    }

    // Unanswered writes that happened are counted from the history; below they only excuse.
    const long unknownFound = c.unknownFound;

    // Each tagged write's remark, set by exactly one history entry.
    for (const auto& [tag, n] : storedTags)
        if (!sentTags.count(tag))
            sentTags[tag];
    // A tag accepted once but set by two history entries adds 1 to doubled. The counters run on
    // from the pass before, so one repeated write can be counted in both.
    for (const auto& [tag, counts] : sentTags) {
        auto it = storedTags.find(tag);
        Compare(c, "the write \"" + tag + "\"", it == storedTags.end() ? 0 : it->second,
                counts.accepted, counts.refused, counts.unknown);
    }

    // Each passenger change, one forecast log row with its quantity.
    const DataPacket log = appserver::QueryPacket(
        *session,
        "SELECT CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, CDOPERADOR, "
        "QTTOTPAXATLP FROM LOGPREVPAX WHERE CDOPERADOR LIKE :p",
        prefix,
        {{"CDFILIAL", FieldKind::Text, 4},
         {"CDCIA", FieldKind::Text, 4},
         {"NRVOO", FieldKind::Text, 5},
         {"CDTRECHO", FieldKind::Text, 4},
         {"DTHRPLAVOOPV", FieldKind::DateTime, 0},
         {"CDCLASSE", FieldKind::Text, 4},
         {"CDOPERADOR", FieldKind::Text, 12},
         {"QTTOTPAXATLP", FieldKind::Number, 0}});
    // The quantity is part of the key as text. to_string writes a double with six decimals, 120 as
    // "120.000000", and the ledger's text has to match that. A null quantity counts as 0.
    std::map<Key, long> logged;
    for (const PacketRow& row : log.rows)
        ++logged[{Str(row.values[6]), PlanOf(row) + " class " + Str(row.values[5]),
                  std::to_string(row.values[7].IsNull() ? 0.0 : row.values[7].AsDouble())}];
    for (const auto& [key, n] : logged)
        if (!sentPax.count(key))
            sentPax[key];
    for (const auto& [key, counts] : sentPax) {
        auto it = logged.find(key);
        Compare(c,
                "passengers " + std::get<2>(key) + " by " + std::get<0>(key) + " on " +
                    std::get<1>(key) + " (forecast log)",
                it == logged.end() ? 0 : it->second, counts.accepted, counts.refused,
                counts.unknown);
    }
    // Compare went on adding to this counter in the tag and passenger passes; putting the earlier
    // figure back keeps an unanswered write from being counted again.
    c.unknownFound = unknownFound;

    // The remarks the store holds now: each one a write that was not refused, and once.
    std::map<std::string, int> now;
    // These tables show only the present remark, so a tag overwritten by a later write is simply
    // absent. That is why this pass looks for remarks that should not stand or stand twice, and
    // never for missing ones.
    for (const char* sql : {"SELECT TXOBSUSRSP FROM SERVPLANO WHERE TXOBSUSRSP LIKE :p",
                            "SELECT TXOBSUSRPV FROM PLANOVOO WHERE TXOBSUSRPV LIKE :p"}) {
        const DataPacket rows =
            appserver::QueryPacket(*session, sql, {tagStart + "%"}, {{"TX", FieldKind::Text, 400}});
        for (const PacketRow& row : rows.rows)
            ++now[Str(row.values[0])];
    }
    // Tags found only in the history are in sentTags with zero counts, so the test for zeros
    // catches them as well as the refused ones. An unanswered write is enough to excuse a remark.
    for (const auto& [tag, n] : now) {
        auto it = sentTags.find(tag);
        if (it == sentTags.end() || (it->second.accepted == 0 && it->second.unknown == 0)) {
            ++c.refusedFound;
            Problem(c, "the remark \"" + tag +
                           "\" is stored, but its write was refused or never sent");
        } else if (n > 1) {
            // The first copy is the rightful one: a remark found 3 times adds 2.
            c.doubled += n - 1;
            Problem(c, "the remark \"" + tag + "\" is stored " + std::to_string(n) + " times");
        }
    }
    return c;
}

} // namespace load
