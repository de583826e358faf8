// The quantity rule alone: each proportion type with the caller's values and the configured
// defaults, its refusal, the stand-by, whole units, and the quantities to bill and to produce.
#include <gtest/gtest.h>

#include "appserver/error_forms.h"
#include "appserver/quantities.h"
#include "appserver/service_quantities.h"

namespace {

using appserver::ConfiguredService;
using appserver::QuantityRequest;

TEST(ServiceQuantities, EachTypeWithItsDefaultsAndRefusal) {
    // These values stand in for the ones a request leaves at 0. They reach the rule only in the
    // cases that have withConfiguration set.
    ConfiguredService configured;
    configured.proportion = 8;
    configured.loading = 25;
    configured.fixed = 4;
    configured.standby = 2;
    struct Case {
        const char* name;
        QuantityRequest request;
        bool withConfiguration;
        std::optional<double> band;
        // loading, proportion, fixed, requested, stand-by; empty: refused with `refusal`
        std::vector<double> expected;
        const char* refusal;
    };
    // A request lists service, type, passengers, loading, proportion, fixed and stand-by. Typed 9
    // beats configured 8: 100 / 9 = 11.1 gives 12, while 100 / 8 = 12.5 gives 13 and 96 / 8 is
    // exactly 12. Loading is a percentage: 10 * 25 / 100 = 2.5 gives 3. Type "5" requests 0 and
    // reports its quantity as fixed.
    const Case cases[] = {
        {"1: passengers", {"S1", "1", 119.5, 0, 0, 0, 3}, false, {}, {0, 0, 0, 120, 3}, ""},
        {"1: none", {"S1", "1", 0, 0, 0, 0, 3}, false, {}, {}, "Eser_N_inf"},
        {"2: typed beats configured", {"S1", "2", 100, 0, 9, 0, 0}, true, {}, {0, 9, 0, 12, 2}, ""},
        {"2: configured", {"S1", "2", 100, 0, 0, 0, 0}, true, {}, {0, 8, 0, 13, 2}, ""},
        {"2: exact division", {"S1", "2", 96, 0, 0, 0, 0}, true, {}, {0, 8, 0, 12, 2}, ""},
        {"2: none", {"S1", "2", 100, 0, 0, 0, 0}, false, {}, {}, "Eser_N_Cad"},
        {"3: band", {"S1", "3", 100, 0, 0, 0, 1}, false, 7.0, {0, 0, 0, 7, 1}, ""},
        {"3: no band", {"S1", "3", 100, 0, 0, 0, 1}, true, {}, {}, "Eser_SerPa"},
        {"4: configured", {"S1", "4", 10, 0, 0, 0, 0}, true, {}, {25, 0, 0, 3, 2}, ""},
        {"4: typed", {"S1", "4", 200, 10, 0, 0, 0}, true, {}, {10, 0, 0, 20, 2}, ""},
        {"4: none", {"S1", "4", 200, 0, 0, 0, 0}, false, {}, {}, "Eser_Loadn"},
        {"5: configured", {"S1", "5", 200, 0, 0, 0, 0}, true, {}, {0, 0, 4, 0, 2}, ""},
        {"5: typed, caller's stand-by", {"S1", "5", 0, 0, 0, 6, 1}, false, {}, {0, 0, 6, 0, 1}, ""},
        {"5: none", {"S1", "5", 200, 0, 0, 0, 0}, false, {}, {}, "Eser_V_zer"},
    };
    for (const Case& c : cases) {
        const std::optional<ConfiguredService> config =
            c.withConfiguration ? std::optional<ConfiguredService>(configured) : std::nullopt;
        // An empty refusal marks a case that must succeed; otherwise it is the code to expect in
        // the "#" form with the service.
        if (*c.refusal) {
            try {
                appserver::ComputeQuantities(c.request, config, c.band);
                ADD_FAILURE() << c.name << ": not refused";
            } catch (const appserver::MethodError& e) {
                EXPECT_EQ(std::string(e.what()), appserver::HashForm(c.refusal, "S1")) << c.name;
            }
            continue;
        }
        const appserver::Quantities q = appserver::ComputeQuantities(c.request, config, c.band);
        // All five results are compared, so a value the type does not use must come back as 0:
        // type "2" answers loading 0 although 25 is configured.
        EXPECT_EQ((std::vector<double>{q.loading, q.proportion, q.fixed, q.requested, q.standby}),
                  c.expected)
            << c.name;
    }
    // A type outside "1" to "5" is refused even when passengers are given.
    EXPECT_THROW(appserver::ComputeQuantities({"S1", "7", 10, 0, 0, 0, 0}, std::nullopt, {}),
                 appserver::MethodError);
}

TEST(ServiceQuantities, WholeUnitsBillAndProduce) {
    // Rounding up tolerates the tiny excess a division can leave: 12.0000000001 is still 12, but
    // 12.01 needs a 13th unit.
    EXPECT_EQ(appserver::WholeUnits(12.0000000001), 12);
    EXPECT_EQ(appserver::WholeUnits(12.01), 13);
    EXPECT_EQ(appserver::WholeUnits(0), 0);
    EXPECT_EQ(appserver::QuantityToBill("2", 12, 3), 1);
    EXPECT_EQ(appserver::QuantityToBill("1", 12, 3), 15);
    // Without a price type the quantities are added as for "1": 12 + 3 = 15.
    EXPECT_EQ(appserver::QuantityToBill("", 12, 3), 15);
    EXPECT_EQ(appserver::QuantityToProduce(12, 3, 2, 1), 18);
}

} // namespace
