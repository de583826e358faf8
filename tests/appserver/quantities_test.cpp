// The quantity rules: the requested quantity of each proportion type, its refusals in the "#"
// form, and the quantities to bill and to produce.
#include <gtest/gtest.h>

#include "appserver/methods.h"
#include "appserver/quantities.h"

namespace {

using appserver::ComputeRequested;
using appserver::QuantityRule;

TEST(QuantitiesTest, RequestedQuantityByProportionType) {
    // Bands of the variable proportion: 0..100 take 4, 101..200 take 9.
    const appserver::BandLookup bands = [](double p) -> std::optional<double> {
        // Both ends belong to the band, so 100 still takes 4. A value such as 100.5 falls between
        // the two bands and gets nothing, just as 250 does.
        if (p >= 0 && p <= 100)
            return 4.0;
        if (p >= 101 && p <= 200)
            return 9.0;
        return std::nullopt;
    };
    struct Case {
        const char* type;
        std::optional<double> pax;
        double n, load, fixed;
        const char* expected; // "requested" or the refusal
    };
    // Type "2" divides the passengers by n and rounds up: 130 / 3 = 43.3 gives 44, while 129 / 3
    // is exactly 43. Type "4" takes load as a percentage: 130 * 15 / 100 = 19.5 gives 20. Type "5"
    // requests 0 because its fixed quantity is counted apart.
    const Case cases[] = {
        {"1", 130, 0, 0, 0, "130"},
        {"1", 129.2, 0, 0, 0, "130"}, // a meal is not cut
        {"1", std::nullopt, 0, 0, 0, "#Eser_N_inf 10030*"},
        {"2", 130, 3, 0, 0, "44"},
        {"2", 129, 3, 0, 0, "43"},
        {"2", 130, 0, 0, 0, "#Eser_N_Cad 10030*"},
        {"3", 100, 0, 0, 0, "4"},
        {"3", 150, 0, 0, 0, "9"},
        {"3", 250, 0, 0, 0, "#Eser_SerPa 10030*"},
        {"4", 120, 0, 15, 0, "18"},
        {"4", 130, 0, 15, 0, "20"},
        {"4", 130, 0, 0, 0, "#Eser_Loadn 10030*"},
        {"5", 130, 0, 0, 7, "0"},
        {"5", 130, 0, 0, 0, "#Eser_V_zer 10030*"},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            const auto q =
                ComputeRequested(QuantityRule{"10030", c.type, c.pax, c.n, c.load, c.fixed}, bands);
            // The cast drops the decimals std::to_string prints for a double, so 44.0 compares
            // equal to "44".
            got = std::to_string(static_cast<long long>(q.requested));
        } catch (const appserver::MethodError& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected) << "type " << c.type << " P " << c.pax.value_or(-1);
    }
    // "6" is not one of the proportion types, so it is refused even though passengers are given.
    EXPECT_THROW(ComputeRequested(QuantityRule{"10030", "6", 10.0}, bands), appserver::MethodError);
}

TEST(QuantitiesTest, BillAndProduceFollowTheRequestedQuantity) {
    // Requested plus fixed: 44 + 2 = 46. With price type "2" the same quantities bill 1 instead of
    // the sum.
    EXPECT_EQ(appserver::QuantityToBill("1", 44, 2), 46);
    EXPECT_EQ(appserver::QuantityToBill("2", 44, 2), 1);
    // The four quantities are added up: 44 + 2 + 3 + 1 = 50.
    EXPECT_EQ(appserver::QuantityToProduce(44, 2, 3, 1), 50);
    EXPECT_TRUE(appserver::FollowsPassengers("4"));
    EXPECT_FALSE(appserver::FollowsPassengers("5"));
}

} // namespace
