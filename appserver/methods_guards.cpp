// Guards of the maintenance operations: invoices of a plan, billed quantities of a segment's
// deliveries, the supervisor's release of a locked plan and the plan's change history.
#include "appserver/change_history.h"
#include "appserver/methods.h"
#include "appserver/plan_key.h"
#include "appserver/releases.h"
#include "appserver/store.h"

namespace appserver {

namespace {

// --- GetVdNFsGeradas(CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE) -----------------
// [ "S" ] when an invoice was generated for the plan and the class ("T": any class), else
// [ "N" ].
Variant GetVdNFsGeradas(CallContext& call) {
    std::vector<Variant> values = PlanKey::FromArgs(call, 0).Values();
    std::string sql = "SELECT COUNT(*) FROM NOTAFISCAL WHERE " + PlanKeyWhere();
    const std::string cls = call.Text(5);
    if (cls != "T") {
        sql += " AND CDCLASSE = :k";
        values.push_back(cls);
    }
    const bool generated = call.db.Value(sql, values, FieldKind::Integer).AsInteger() > 0;
    return VariantArray{generated ? "S" : "N"};
}

// --- GetVdServFatur(CDFILIAL, DTHRPLAVOOPV, CDCIA, NRVOO, CDTRECHO) ----------------------------
// One row, QUANT: the quantity billed so far on the deliveries of the segment's plan (0 when
// none was billed).
Variant GetVdServFatur(CallContext& call) {
    return call.db.Query("SELECT COALESCE(SUM(I.QTFATURDL), 0) FROM DELIVERY D "
                         "JOIN ITDELIVERY I ON I.CDFILIAL = D.CDFILIAL "
                         "AND I.NRDELIVERY = D.NRDELIVERY "
                         "WHERE D.CDFILIAL = :f AND D.DTHRPLAVOOPV = :d AND D.CDCIA = :c "
                         "AND D.NRVOO = :n AND D.CDTRECHO = :t",
                         {call.Text(0), call.Day(1), call.Text(2), call.Text(3), call.Text(4)},
                         {{"QUANT", FieldKind::Number, 0}});
}

} // namespace

void RegisterGuards(MethodRegistry& registry) {
    registry.Add({"GetVdNFsGeradas",
                  {{"CDFILIAL", ArgKind::Text},
                   {"CDCIA", ArgKind::Text},
                   {"NRVOO", ArgKind::Text},
                   {"CDTRECHO", ArgKind::Text},
                   {"DTHRPLAVOOPV", ArgKind::DateTime},
                   {"CDCLASSE", ArgKind::Text}},
                  false,
                  &GetVdNFsGeradas});
    registry.Add({"GetVdServFatur",
                  {{"CDFILIAL", ArgKind::Text},
                   {"DTHRPLAVOOPV", ArgKind::DateTime},
                   {"CDCIA", ArgKind::Text},
                   {"NRVOO", ArgKind::Text},
                   {"CDTRECHO", ArgKind::Text}},
                  false,
                  &GetVdServFatur});
    RegisterReleases(registry);
    RegisterChangeHistory(registry);
}

} // namespace appserver
