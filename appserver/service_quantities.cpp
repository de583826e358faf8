#include "appserver/service_quantities.h"

#include <cmath>

#include "appserver/error_forms.h"
#include "appserver/store.h"

namespace appserver {

double WholeUnits(double value) {
    const double nearest = std::round(value);
    if (std::fabs(value - nearest) < 1e-9)
        return nearest;
    return std::ceil(value);
}

double QuantityToBill(const std::string& priceType, double requested, double fixed) {
    return priceType == "2" ? 1.0 : requested + fixed;
}

double QuantityToProduce(double requested, double fixed, double standby, double courtesy) {
    return requested + fixed + standby + courtesy;
}

Quantities ComputeQuantities(const QuantityRequest& r,
                             const std::optional<ConfiguredService>& configured,
                             const std::optional<double>& band) {
    const auto orConfigured = [&](double given, double ConfiguredService::*value) {
        return given != 0 || !configured ? given : (*configured).*value;
    };
    const auto refuse = [&](const char* key) { throw MethodError(HashForm(key, r.service)); };
    const double p = r.passengers;
    Quantities q;
    if (r.type == "1") {
        if (p <= 0)
            refuse("Eser_N_inf");
        q.requested = WholeUnits(p);
    } else if (r.type == "2") {
        q.proportion = WholeUnits(orConfigured(r.proportion, &ConfiguredService::proportion));
        if (q.proportion <= 0)
            refuse("Eser_N_Cad");
        q.requested = WholeUnits(p / q.proportion);
    } else if (r.type == "3") {
        if (!band)
            refuse("Eser_SerPa");
        q.requested = WholeUnits(*band);
    } else if (r.type == "4") {
        q.loading = orConfigured(r.loading, &ConfiguredService::loading);
        if (q.loading <= 0)
            refuse("Eser_Loadn");
        q.requested = WholeUnits(p * q.loading / 100.0);
    } else if (r.type == "5") {
        q.fixed = WholeUnits(orConfigured(r.fixed, &ConfiguredService::fixed));
        if (q.fixed <= 0)
            refuse("Eser_V_zer");
        q.requested = 0;
    } else {
        throw MethodError("Tipo de proporção \"" + r.type + "\" desconhecido para o serviço " +
                          r.service + ": use 1 a 5.");
    }
    q.standby = WholeUnits(configured && configured->standby ? *configured->standby : r.standby);
    return q;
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
    const Level levels[] = {{"1", at.flight, at.segment, "", ""},
                            {"2", "", "", at.prefix, ""},
                            {"3", "", "", "", at.equipment}};
    for (const Level& l : levels) {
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
        if (!v[4].IsNull())
            c.standby = v[4].AsDouble();
        return c;
    }
    return std::nullopt;
}

std::optional<double> FindProportionBand(Connection& db, const std::string& branch,
                                         const std::string& airline, const std::string& service,
                                         double passengers) {
    const Variant found =
        db.Value("SELECT QTSERVICO FROM PROPSERVICO WHERE CDFILIAL = :f AND CDCIA = :c "
                 "AND CDSERVICO = :s AND QTPAXDE <= :p1 AND QTPAXATE >= :p2 ORDER BY QTPAXDE",
                 {branch, airline, service, passengers, passengers}, FieldKind::Number);
    if (found.IsNull())
        return std::nullopt;
    return found.AsDouble();
}

} // namespace appserver
