/*
 * A TDateTime is treated here as a plain number: whole days since 30 December 1899, with the time
 * of day as the fraction, so dates can be added and compared as doubles. Encoding is pinned to
 * fixed values first and then walked day by day against the decoder. The text and ISO forms are
 * checked by reading back what was written, and bad input must either return false or throw
 * EConvertError. The clock case fixes the current moment and releases it again before it ends. The
 * Variant case at the end covers the conversions that value type makes or refuses.
 */
#include <gtest/gtest.h>

#include "platform/data/clock.h"
#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"
#include "platform/data/variant.h"

TEST(DateTime, EncodesDaysSinceTheEpochOfThePlatform) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2026, 12, 18), 46374);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0), 0.25);
    int y, m, d;
    // The .75 is 18:00 on day 46374; the time of day must not move the decoded date.
    DecodeDate(46374.75, y, m, d);
    // Packs the three parts into one number, 2026 * 10000 + 12 * 100 + 18 = 20261218, so a single
    // comparison checks them all.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20261218);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 18)), 6); // a Friday
    EXPECT_THROW(EncodeDate(2026, 2, 29), EConvertError);
    EXPECT_NO_THROW(EncodeDate(2028, 2, 29));
}

// Every day of the years 1 to 9999 is the day after the one before it and decodes back to its
// date (the decoder is the encoder's inverse, written apart); the first is the platform's
// earliest date, and the day after a month's last is refused.
TEST(DateTime, EveryDayOfTheYearsCarriedEncodesAndDecodes) {
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    // One day before the first date, -693594, so that the "one more than the previous" check
    // already holds on the loop's first pass.
    TDateTime previous = EncodeDate(1, 1, 1) - 1;
    int y2 = 0, m2 = 0, d2 = 0;
    for (int y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
            // leap is added as 0 or 1, giving February 28 or 29 days.
            const int days = m == 2 ? 28 + leap : m == 4 || m == 6 || m == 9 || m == 11 ? 30 : 31;
            for (int d = 1; d <= days; ++d) {
                const TDateTime day = EncodeDate(y, m, d);
                DecodeDate(day, y2, m2, d2);
                // FAIL leaves the test at the first bad day, so a broken rule gives one message
                // and not one for each of some 3.65 million days.
                if (day != previous + 1 || y2 != y || m2 != m || d2 != d)
                    FAIL() << y << "-" << m << "-" << d << " encodes as " << day << ", after "
                           << previous << ", and decodes as " << y2 << "-" << m2 << "-" << d2;
                previous = day;
            }
            if (y >= 1896 && y <= 2104) { // the leap years' rules, each at least once
                EXPECT_THROW(EncodeDate(y, m, days + 1), EConvertError);
            }
        }
    }
}

TEST(DateTime, TextFormsReadBack) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"18/12/2026", true},  {"1/2/2026", true},        {"29/02/2027", false},
                 {"32/01/2026", false}, {"18-12-2026", false},     {"", false},
                 {"18/12/26", true},    {"18/12/2026 04:30", true}};
    for (const auto& c : cases) {
        TDateTime value;
        EXPECT_EQ(TryStrToDate(c.text, value), c.valid) << c.text;
        if (c.valid) {
            // The text may carry a time, as "18/12/2026 04:30" does, and DateToStr drops it, so
            // the comparison is with the date part of the value.
            EXPECT_EQ(StrToDate(DateToStr(value)), DateOf(value)) << c.text;
        }
    }
    EXPECT_EQ(DateToStr(EncodeDate(2026, 1, 5)), "05/01/2026");
    EXPECT_EQ(TimeToStr(EncodeTime(4, 7)), "04:07");
    EXPECT_EQ(StrToTime("21:30"), EncodeTime(21, 30));
    EXPECT_THROW(StrToTime("24:00"), EConvertError);
}

TEST(DateTime, IsoFormRoundTripsAndKeepsMilliseconds) {
    TDateTime moment = EncodeDate(2026, 12, 18) + EncodeTime(23, 59, 59, 250);
    EXPECT_EQ(DateTimeToIso(moment), "2026-12-18T23:59:59.250");
    // Exact equality of doubles: the reader has to arrive at the very same sum of day and
    // fraction, not merely one within a millisecond.
    EXPECT_EQ(IsoToDateTime(DateTimeToIso(moment)), moment);
    EXPECT_EQ(DateTimeToIso(EncodeDate(2026, 12, 18)), "2026-12-18T00:00:00");
    EXPECT_EQ(IsoToDateTime("2026-12-18"), EncodeDate(2026, 12, 18));
    EXPECT_THROW(IsoToDateTime("2026-13-01T00:00:00"), EConvertError);
    EXPECT_THROW(IsoToDateTime("18/12/2026"), EConvertError);
}

TEST(DateTime, NearMidnightRoundsToTheNextDayNotToHour24) {
    // 0.4 ms before midnight, out of the 86,400,000 ms of a day. The nearest millisecond is
    // midnight itself, so the date has to move on together with the hour.
    TDateTime almost = EncodeDate(2026, 12, 18) + (86400000.0 - 0.4) / 86400000.0;
    EXPECT_EQ(DateOf(almost), EncodeDate(2026, 12, 19));
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", almost), "19/12/2026 00:00");
}

TEST(Clock, TestsSetTheMoment) {
    PlatformClock::Set(EncodeDate(2026, 12, 18) + EncodeTime(4, 0));
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 18));
    EXPECT_EQ(Time(), EncodeTime(4, 0));
    // Without this the fixed moment would stay in force for whatever runs later in the same
    // process.
    PlatformClock::UseSystem();
    EXPECT_FALSE(PlatformClock::IsFixed());
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(Variant, ConversionsAndRefusals) {
    EXPECT_EQ(Variant(2.5).AsInteger(), 2); // half to even
    EXPECT_EQ(Variant(3.5).AsInteger(), 4);
    EXPECT_EQ(Variant("12,5").AsDouble(), 12.5);
    EXPECT_EQ(Variant(12.0).AsString(), "12");
    EXPECT_EQ(Variant().AsString(), "");
    EXPECT_THROW(Variant("abc").AsDouble(), EConvertError);
    EXPECT_THROW(Variant(1).AsArray(), EConvertError);
    // Numbers compare by value across integer and double, while a text never equals a number here
    // even when it spells the same one. Tests that care about the type must therefore check Type()
    // as well.
    EXPECT_EQ(Variant(2), Variant(2.0));
    EXPECT_NE(Variant("2"), Variant(2));
    EXPECT_EQ(Variant::FromDateTime(1.5).Type(), VarType::DateTime);
    Variant array(VariantArray{1, "x"});
    EXPECT_EQ(array.Count(), 2u);
    EXPECT_EQ(array[1], Variant("x"));
    EXPECT_THROW(array[2], EConvertError);
}
