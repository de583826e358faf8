#pragma once
// The change history of the plans: every write of a plan leaves one entry, in the write's own
// transaction (so a refused or failed write leaves none), naming the method, the session's
// operator, the supervisor whose release allowed it, the time, and each changed row before and
// after, as JSON.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appserver/methods.h"
#include "appserver/plan_key.h"
#include "platform/data/data_packet.h"

namespace appserver {

// A row's values by column name, in the order given.
using RowValues = std::vector<std::pair<std::string, Variant>>;

class ChangeHistory {
public:
    void Inserted(std::string table, RowValues after);
    void Updated(std::string table, RowValues before, RowValues after);
    void Deleted(std::string table, RowValues before);
    bool Empty() const { return rows_.empty(); }

    // [{"table": T, "before": {...} | null, "after": {...} | null}, ...]; values as the
    // protocol writes them (dates tagged).
    std::string Json() const;

    // Writes the entry of this write; nothing when no row changed. `releasedBy` is empty when
    // the plan was not locked.
    void Record(CallContext& call, const PlanKey& key, std::string_view method,
                const std::string& releasedBy) const;

private:
    struct Row {
        std::string table;
        std::optional<RowValues> before, after;
    };
    std::vector<Row> rows_;
};

// A plan's history, newest first: NRSEQHIST, DTHRHIST, NMMETODO, CDOPERADOR, CDOPERLIB,
// TXALTERACAO.
DataPacket ReadPlanHistory(Connection& db, const PlanKey& key);

void RegisterChangeHistory(MethodRegistry& registry);

} // namespace appserver
