/*
 * Works out how much of a service to request, load and keep on stand-by. One part looks up the
 * configured service in the store, trying up to three levels from the most specific to the least;
 * the other touches no store and merges that configuration with the caller's values before handing
 * them to the shared quantity rule. The caller connects the two and also supplies the band. The
 * configured type is not used by the calculation, which follows the request's type.
 */
#include "appserver/service_quantities.h"

#include <cmath>

#include "appserver/quantities.h"
#include "appserver/store.h"

namespace appserver {

// The tolerance absorbs floating-point noise: 3.0000000001 stays 3, where a bare ceil would ask
// for a fourth unit, while 3.2 becomes 4.
double WholeUnits(double value) {
    const double nearest = std::round(value);
    if (std::fabs(value - nearest) < 1e-9)
        return nearest;
    return std::ceil(value);
}

Quantities ComputeQuantities(const QuantityRequest& r,
                             const std::optional<ConfiguredService>& configured,
                             const std::optional<double>& band) {
    // A 0 from the caller cannot override the configuration: given 0 with 20 configured yields 20,
    // given 15 yields 15. The member pointer lets one lambda serve all three fields.
    const auto orConfigured = [&](double given, double ConfiguredService::*value) {
        return given != 0 || !configured ? given : (*configured).*value;
    };
    QuantityRule rule;
    rule.service = r.service;
    rule.type = r.type;
    if (r.passengers > 0)
        rule.passengers = r.passengers;
    rule.proportion = WholeUnits(orConfigured(r.proportion, &ConfiguredService::proportion));
    // Unlike its neighbours, the load is not rounded before the rule: 0.85 would otherwise turn
    // into 1.
    rule.load = orConfigured(r.loading, &ConfiguredService::loading);
    rule.fixed = WholeUnits(orConfigured(r.fixed, &ConfiguredService::fixed));
    // The band was already found by the caller, so the lookup returns it whatever number it is
    // passed.
    const RequestedQuantity q = ComputeRequested(rule, [&band](double) { return band; });
    Quantities out;
    out.loading = q.load;
    out.proportion = q.proportion;
    out.fixed = q.fixed;
    out.requested = q.requested;
    // Precedence is reversed here: a configured stand-by wins even when it is 0, so 0 configured
    // against 5 requested gives 0.
    out.standby = WholeUnits(configured && configured->standby ? *configured->standby : r.standby);
    return out;
}

std::optional<ConfiguredService> FindConfiguredService(Connection& db, const ServiceAt& at) {
    static const std::vector<FieldDef> fields = {{"IDPROPSERV", FieldKind::Text, 1},
                                                 {"NRPROPAX", FieldKind::Number, 0},
                                                 {"VRLOADSE", FieldKind::Number, 0},
                                                 {"QTSERV", FieldKind::Number, 0},
                                                 {"QTSESTBY", FieldKind::Number, 0}};
    const std::string select =
        "SELECT IDPROPSERV, NRPROPAX, VRLOADSE, QTSERV, QTSESTBY FROM CONFIGSERV "
        "WHERE CDFILIAL = :f AND CDCIA = :c AND CDSERVICO = :s AND CDCLASSE = :k "
        "AND CDCICLO = :y AND IDNIVELCS = :l AND NRVOO = :n AND CDTRECHO = :t "
        "AND SGPREFIXO = :p AND CDEQUIP = :e";
    struct Level {
        const char* level;
        std::string flight, segment, prefix, equipment;
    };
    // One statement serves every level because the keys a level does not use are matched as empty
    // strings.
    const Level levels[] = {{"1", at.flight, at.segment, "", ""},
                            {"2", "", "", at.prefix, ""},
                            {"3", "", "", "", at.equipment}};
    for (const Level& l : levels) {
        // An empty prefix would search for a row with no key at all, so the level is skipped; the
        // same holds for the equipment below.
        if (l.level[0] == '2' && at.prefix.empty())
            continue;
        if (l.level[0] == '3' && at.equipment.empty())
            continue;
        DataPacket found = db.Query(select,
                                    {at.branch, at.airline, at.service, at.cls, at.cycle, l.level,
                                     l.flight, l.segment, l.prefix, l.equipment},
                                    fields);
        if (found.rows.empty())
            continue;
        const auto& v = found.rows.front().values;
        ConfiguredService c;
        c.type = v[0].IsNull() ? "" : v[0].AsString();
        c.proportion = v[1].IsNull() ? 0 : v[1].AsDouble();
        c.loading = v[2].IsNull() ? 0 : v[2].AsDouble();
        c.fixed = v[3].IsNull() ? 0 : v[3].AsDouble();
        // A null stays unset so that the caller's stand-by applies; storing 0 would override it.
        if (!v[4].IsNull())
            c.standby = v[4].AsDouble();
        return c;
    }
    return std::nullopt;
}

} // namespace appserver
