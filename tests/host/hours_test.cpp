/*
 * Checks arithmetic on HHMM texts, as used for a limit before take-off: a sum may run past 2400,
 * while a difference is split between a time of day and a shift of the date. The last test covers
 * which texts convert to minutes and how minutes are written back.
 */
#include <gtest/gtest.h>

#include "module/host/hours.h"
#include "platform/data/exceptions.h"

namespace {

struct SumCase {
    const char* a;
    const char* b;
    const char* sum;
};

TEST(Hours, SomaHtoHAddsWithoutWrappingAtMidnight) {
    // 2300 + 0200 is 1380 + 120 = 1500 minutes, written 2500; an empty text counts as zero.
    const SumCase cases[] = {
        {"0800", "0200", "1000"}, {"0759", "0200", "0959"}, // the limit test at 08:00 / 07:59
        {"2300", "0200", "2500"}, {"2359", "0001", "2400"}, // past midnight stays comparable
        {"1000", "0000", "1000"}, {"0000", "0000", "0000"},
        {"", "0130", "0130"},     {"0045", "0045", "0130"}, // minutes carry
        {"1200", "4800", "6000"},                           // a limit of two days
    };
    for (const SumCase& c : cases)
        EXPECT_EQ(SomaHtoH(c.a, c.b), c.sum) << c.a << "+" << c.b;
}

TEST(Hours, SubtHtoHGivesTheTimeOfDayWrappedIntoTheDay) {
    // 0100 - 2600 is 60 - 1560 = -1500 minutes; adding two days gives 1380, written 2300.
    const SumCase cases[] = {
        {"1000", "0200", "0800"}, {"0030", "0100", "2330"}, {"0000", "0001", "2359"},
        {"0200", "0200", "0000"}, {"1000", "0000", "1000"}, {"0100", "2600", "2300"},
        {"0900", "4800", "0900"}, {"2359", "2359", "0000"},
    };
    for (const SumCase& c : cases)
        EXPECT_EQ(SubtHtoH(c.a, c.b), c.sum) << c.a << "-" << c.b;
}

TEST(Hours, SubtHtoDMovesTheDayBackForEachMidnightCrossed) {
    const TDateTime plan = EncodeDate(2026, 12, 18);
    struct Case {
        const char* limit;
        const char* takeOff;
        int days; // relative to the plan date
    } cases[] = {
        {"0000", "1000", 0},  {"0200", "1000", 0},  {"1000", "1000", 0},  {"0100", "0030", -1},
        {"1001", "1000", -1}, {"2400", "1000", -1}, {"2600", "0100", -2}, {"4800", "0000", -2},
        {"4801", "0000", -3}, {"0000", "", 0},      {"0001", "", -1},
    };
    for (const Case& c : cases) {
        // The 15:45 passed in must not reach the result, which is a bare date.
        TDateTime day = SubtHtoD(c.limit, plan + EncodeTime(15, 45), c.takeOff);
        EXPECT_EQ(day, plan + c.days) << c.limit << " before " << c.takeOff;
        // Day and time of day together are the take-off minus the limit, exactly.
        int moment =
            static_cast<int>(day - plan) * 1440 + HHMMToMinutes(SubtHtoH(c.takeOff, c.limit));
        // For 2600 before 0100: -2 * 1440 + 1380 = -1500 = 60 - 1560.
        EXPECT_EQ(moment, HHMMToMinutes(c.takeOff) - HHMMToMinutes(c.limit)) << c.limit;
    }
}

TEST(Hours, TextsThatAreNotTimesAreRefused) {
    // 0060 has minutes above 59; 12 is too short, though three digits are enough below.
    for (const char* bad : {"12:30", "1a00", "0060", "5", "12", "-100", "1234567"})
        EXPECT_THROW(HHMMToMinutes(bad), EConvertError) << bad;
    EXPECT_EQ(HHMMToMinutes(" 0930 "), 570);
    EXPECT_EQ(HHMMToMinutes("930"), 570);
    EXPECT_EQ(MinutesToHHMM(570), "0930");
    // 6000 minutes are 100 hours, so the text grows to five digits.
    EXPECT_EQ(MinutesToHHMM(6000), "10000");
}

} // namespace
