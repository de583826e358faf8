/*
 * Holds the JSON wire form of variants and data packets to exact texts, and the readers to the
 * same rules from the other side. Values go out through JsonWriter, WriteVariant or WritePacket
 * and come back through ReadVariant or ReadPacket, and most cases compare both the text and the
 * value read. Independent references decide what is right where one exists: std::to_chars for
 * numbers, simdjson for UTF-8 and for whole documents, and the platform's ISO functions for dates.
 * Refusals are matched on part of their message. A refused write must also leave the text before
 * it usable.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <simdjson.h>

#include "platform/data/data_packet.h"
#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"
#include "platform/data/json_codec.h"
#include "platform/data/json_text.h"
#include "platform/data/json_writer.h"

namespace {
Variant Date(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    // The time is added as a fraction of the day, so omitted parts mean midnight. EncodeDate
    // throws for a date that does not exist.
    return Variant::FromDateTime(EncodeDate(y, m, d) + EncodeTime(h, n, s, ms));
}

// The bytes of a text as \xNN, for messages about invalid UTF-8.
std::string Excerpt(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes must be taken as unsigned: where char is signed, 0xC3 would be negative and the
    // shift below would index outside hex. As unsigned it gives digits C and 3, so \xC3.
    for (unsigned char c : text) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
    return out;
}

// Runs `action` and returns the EPacketError's message, or "(no error)".
template <typename F> std::string ErrorOf(F action) {
    // Only EPacketError is turned into text. An exception of another type passes through and fails
    // the calling test, so a refusal of the wrong type cannot pass as the expected one.
    try {
        action();
    } catch (const EPacketError& e) {
        return e.what();
    }
    // Callers that look for part of a message fail on this text too, so input that was wrongly
    // accepted is reported and not skipped.
    return "(no error)";
}

// One field of every kind, in the order of the enumeration.
DataPacket EveryKindPacket() {
    DataPacket p;
    // "Alteração" fills the 9 of TXT exactly although it takes 11 bytes in UTF-8: sizes count
    // characters, not bytes.
    p.fields = {{"TXT", FieldKind::Text, 9},      {"NUM", FieldKind::Number, 0},
                {"INT", FieldKind::Integer, 0},   {"SMALL", FieldKind::SmallInt, 0},
                {"WHEN", FieldKind::DateTime, 0}, {"FLAG", FieldKind::Boolean, 0}};
    const auto big = std::numeric_limits<std::int64_t>::max();
    const auto low = std::numeric_limits<std::int64_t>::min();
    // The rows put the limits of each kind on the wire: both ends of the 64-bit and of the small
    // integers, 0.1 with no exact binary form, the smallest positive double 5e-324, a control
    // character that needs escaping and \x7f that does not. Nulls appear in every column but NUM.
    // The last braces of a row are its original values, empty because nothing was modified.
    p.rows = {
        {RowStatus::Unmodified, {"Alteração", 12.0, 7, 32767, Date(2026, 12, 18, 4, 30), true}, {}},
        {RowStatus::Unmodified,
         {"a\"b\\c\n\t\x01", 0.1, big, -32768, Date(2026, 12, 18, 23, 59, 59, 250), false},
         {}},
        {RowStatus::Unmodified, {"", 1.2345678901234568e20, low, 0, Date(1900, 1, 1), nullptr}, {}},
        {RowStatus::Unmodified, {nullptr, -1e300, nullptr, nullptr, nullptr, nullptr}, {}},
        {RowStatus::Unmodified, {"Ç¿\x7f", 5e-324, -1, 1, Date(9999, 12, 31, 23, 59), true}, {}},
    };
    return p;
}
} // namespace

TEST(JsonWriter, WritesEnvelopesWithCommasAndEscapes) {
    JsonWriter w;
    w.BeginObject();
    w.Key("method");
    w.String("GetDados");
    w.Key("params");
    w.BeginArray();
    w.String("Alteração \"x\" \\ \n\r\t\b\f\x01\x1f");
    w.Int(-42);
    // A whole number given as a double is written 12.0, so that a reader can tell it from the
    // integer -42 before it.
    w.Double(12);
    w.Bool(false);
    w.Null();
    // Empty containers check the comma logic: nothing is written between their brackets, yet they
    // count as elements, so a comma separates [] from {}.
    w.BeginArray();
    w.EndArray();
    w.BeginObject();
    w.EndObject();
    w.EndArray();
    w.EndObject();
    EXPECT_TRUE(w.Complete());
    EXPECT_EQ(w.Str(), "{\"method\":\"GetDados\",\"params\":[\"Alteração \\\"x\\\" \\\\ "
                       "\\n\\r\\t\\b\\f\\u0001\\u001f\",-42,12.0,false,null,[],{}]}");
}

TEST(JsonWriter, DoublesAlwaysReadAsDoubles) {
    // The digits are those of the shortest form, with plain notation winning a tie: 10000 takes
    // five characters either way and stays plain, but 100000 takes six against five for 1e+05. A
    // plain text without a point then gets ".0"; one with an exponent already reads as a double
    // and gets nothing.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12, "12.0"},         {0.1, "0.1"},
                 {-2.5, "-2.5"},       {1e300, "1e+300"},
                 {-0.0, "-0.0"},       {1.2345678901234568e20, "123456789012345683968.0"},
                 {5e-324, "5e-324"},   {7, "7.0"},
                 {0, "0.0"},           {10000, "10000.0"},
                 {-99999, "-99999.0"}, {100000, "1e+05"},
                 {1000000, "1e+06"},   {123456, "123456.0"},
                 {99999.5, "99999.5"}};
    for (const auto& c : cases) {
        JsonWriter w;
        w.Double(c.value);
        EXPECT_EQ(w.Str(), c.text) << c.text;
        const Variant back = ReadVariant(w.Str());
        // The type is checked apart from the value because an integer variant would compare equal
        // to the same double.
        EXPECT_EQ(back.Type(), VarType::Double) << c.text;
        EXPECT_EQ(back.AsDouble(), c.value) << c.text;
        // -0.0 == 0.0 is true, so only the sign bit shows whether the minus survived the trip.
        EXPECT_EQ(std::signbit(back.AsDouble()), std::signbit(c.value)) << c.text;
    }
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        JsonWriter w;
        EXPECT_THROW(w.Double(bad), EPacketError);
        // JSON has no form for NaN or infinity; the refusal must come before a single character is
        // written.
        EXPECT_EQ(w.Str(), "");
    }
}

// The short path for numbers of up to four decimals writes what the general shortest form
// writes, or leaves the number to it: every such decimal at every magnitude it takes, their
// neighbours one bit away, and values of more decimals, which it must leave.
TEST(JsonWriter, FourDecimalNumbersAreWrittenInTheirShortestForm) {
    auto general = [](double v) {
        // The shortest form of a double needs at most 24 characters, so 40 is ample. to_chars
        // writes no terminating zero, which is why the string is built from the two pointers.
        char buffer[40];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    };
    // The fixed seed gives the same numbers on every run, so a failure can be repeated and the two
    // counts at the end are stable.
    std::mt19937_64 random(20270104);
    long taken = 0, left = 0;
    auto check = [&](double v) {
        char buffer[40];
        // A null result means the short path declines the number. That is a valid answer here and
        // is only counted; otherwise the result is the end of the text, which has no terminator.
        char* end = jsontext::FourDecimals(v, buffer);
        if (!end) {
            ++left;
            return;
        }
        ++taken;
        // ASSERT returns from this lambda only, so the remaining numbers are still checked after a
        // mismatch.
        ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), general(v));
    };
    const double scales[] = {1, 10, 100, 1000, 10000, 100000, 1e6};
    for (double scale : scales) {
        for (int i = 0; i < 20000; ++i) {
            // n is below 10^9, so the scales give integers of up to nine digits and decimals of up
            // to six places: 123456789 becomes 12345.6789 at 10000 and 123.456789 at 1e6, the
            // second having too many places for the short path.
            const auto n = static_cast<long long>(random() % 1000000000ULL);
            const double v = static_cast<double>(n) / scale;
            // The neighbours one bit away look almost like v but usually need some 17 digits. A
            // short path that merely rounded to four places would write v for them and be caught
            // by the comparison.
            for (double x : {v, -v, std::nextafter(v, 0.0), std::nextafter(v, 1e9)})
                check(x);
        }
    }
    for (double v : {0.01, 0.0099, 0.05, 0.5, 12.35, 99999.9999, 100000.5, 1e-5, 0.1 + 0.2})
        check(v);
    // Without these two bounds the test would pass even if the short path declined everything. In
    // all 560,009 numbers are tried, four for each of 20,000 draws at seven scales and the nine
    // listed.
    EXPECT_GT(taken, 40000); // the short path is taken where it should be
    EXPECT_GT(left, 100000); // and left where it must be
    // The writers use it; their texts stay what they were.
    for (auto [value, text] : {std::pair{12.35, "12.35"},
                               {-0.5, "-0.5"},
                               {0.01, "0.01"},
                               {99999.9999, "99999.9999"},
                               {0.0001, "1e-04"},
                               {1234.56789, "1234.56789"}}) {
        // 0.0001 has only four decimals, yet its shortest form is 1e-04, five characters against
        // six. 0.01 is shorter in plain notation, four against five.
        JsonWriter w;
        w.Double(value);
        EXPECT_EQ(w.Str(), text);
    }
}

TEST(JsonWriter, EscapesWhereverInALongTextTheByteFalls) {
    // The special bytes fall around the 8th and 16th positions: the backslash is the 8th byte,
    // \x01 the 9th, the quote the 17th, and the two bytes of "é" are the 16th and 17th. Plain
    // texts of 7 and 8 bytes cover the same edge with nothing to escape.
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"0123456789abcdef\"", "\"0123456789abcdef\\\"\""},
        {"abcdefgh\x01ijklmnop", "\"abcdefgh\\u0001ijklmnop\""},
        {"abcdefg\\hijklmnopq", "\"abcdefg\\\\hijklmnopq\""},
        {"abcdefghijklmnoé", "\"abcdefghijklmnoé\""},
        {"Descrição do serviço de bordo 0123456789\n",
         "\"Descrição do serviço de bordo 0123456789\\n\""},
        {"1234567", "\"1234567\""},
        {"12345678", "\"12345678\""},
    };
    for (const auto& c : cases) {
        JsonWriter w;
        w.String(c.text);
        EXPECT_EQ(w.Str(), c.json);
        EXPECT_EQ(ReadVariant(w.Str()).AsString(), c.text);
    }
    JsonWriter w;
    EXPECT_THROW(w.String("abcdefghijklmnop\xC3"), EPacketError); // cut after 16 plain bytes
}

TEST(JsonWriter, TakesExactlyTheUtf8TheReaderTakes) {
    // The first five are valid, up to U+10FFFF (F4 8F BF BF) and including U+FFFF. The rest break
    // one rule or another: a bad or missing continuation byte, overlong forms (C0 AF, E0 80 AF), a
    // surrogate (ED A0 80), a code point above the maximum (F4 90 80 80), and lead bytes that
    // UTF-8 does not have.
    const char* texts[] = {"Alteração",
                           "\xE2\x82\xAC",
                           "\xF0\x9D\x84\x9E",
                           "\xF4\x8F\xBF\xBF",
                           "\xEF\xBF\xBF",
                           "\xC3(",
                           "\xE9",
                           "\xC0\xAF",
                           "\xE0\x80\xAF",
                           "\xED\xA0\x80",
                           "\xF4\x90\x80\x80",
                           "\xE2\x82",
                           "\xF0\x9D\x84",
                           "\x80",
                           "\xF8\x88\x80\x80\x80",
                           "ok\xFF"};
    for (const char* text : texts) {
        const std::string_view view(text);
        // The reader is built on simdjson, so its validator decides what is valid. A writer that
        // was laxer would send texts the other side refuses, and a stricter one would refuse texts
        // that could be sent.
        const bool valid = simdjson::validate_utf8(view.data(), view.size());
        JsonWriter w;
        w.BeginArray();
        const std::string written = ErrorOf([&] { w.String(view); });
        EXPECT_EQ(written == "(no error)", valid) << Excerpt(view) << ": " << written;
        // Closing the array has to work after a refused text as well: the failed call must leave
        // both the output and the writer's nesting as they were.
        w.EndArray();
        if (valid) {
            EXPECT_EQ(ReadVariant(w.Str())[0].AsString(), view);
        } else {
            EXPECT_EQ(w.Str(), "[]") << "nothing written for an invalid text";
        }
    }
}

TEST(JsonWriter, MisuseIsALogicErrorAndRewindDropsAHalfWrittenValue) {
    {
        JsonWriter w;
        w.BeginObject();
        // A refused call changes nothing: after this one and the next, the same writer still
        // accepts Key("a") in the object it has open.
        EXPECT_THROW(w.Int(1), std::logic_error); // no key
        EXPECT_THROW(w.EndArray(), std::logic_error);
        w.Key("a");
        EXPECT_THROW(w.Key("b"), std::logic_error);
        EXPECT_THROW(w.EndObject(), std::logic_error); // key without value
    }
    {
        JsonWriter w;
        w.Int(1);
        EXPECT_THROW(w.Int(2), std::logic_error); // one top-level value
    }
    // The writer appends to the caller's string, so the text already in it must survive both the
    // writing and the rewind.
    std::string out = "prefix:";
    JsonWriter w(out);
    w.BeginArray();
    w.Int(1);
    // Taken when the text is "prefix:[1" and the array is the only open level.
    const auto mark = w.GetMark();
    w.BeginObject();
    w.Key("half");
    w.BeginArray();
    w.Int(9);
    // Drops the object, its key and the inner array, in the text and in the writer's nesting
    // alike. If only the text were cut, the next number would be judged as an element of the inner
    // array, and the EndArray after it would close the wrong level.
    w.Rewind(mark);
    w.Int(2);
    w.EndArray();
    EXPECT_TRUE(w.Complete());
    EXPECT_EQ(out, "prefix:[1,2]");
}

TEST(JsonCodec, PacketOfEveryKindRoundTrips) {
    const DataPacket packet = EveryKindPacket();
    // Together with the loop below this ties the packet to the enumeration: a kind added there
    // without a column here fails the test instead of going unchecked.
    ASSERT_EQ(packet.fields.size(), static_cast<std::size_t>(FieldKindCount));
    for (int k = 0; k < FieldKindCount; ++k)
        ASSERT_EQ(packet.fields[k].kind, static_cast<FieldKind>(k));
    ASSERT_NO_THROW(packet.Validate());

    const std::string json = WritePacket(packet);
    const DataPacket back = ReadPacket(json);
    EXPECT_EQ(back, packet) << json;
    EXPECT_FALSE(back.isDelta);
    // Number fields read as doubles whatever their JSON form; the others keep their type.
    const VarType expected[] = {VarType::Text,    VarType::Double,   VarType::Integer,
                                VarType::Integer, VarType::DateTime, VarType::Bool};
    for (const PacketRow& row : back.rows) {
        for (int k = 0; k < FieldKindCount; ++k) {
            // A null has no kind of its own to compare; that it came back null is covered by the
            // comparison of the whole packets.
            if (row.values[k].IsNull())
                continue;
            EXPECT_EQ(row.values[k].Type(), expected[k]) << packet.fields[k].name;
        }
    }
    // Writing what was read must give the identical text, which also shows a change the equality
    // of variants would let through, such as 12.0 turned into 12.
    EXPECT_EQ(WritePacket(back), json);
}

TEST(JsonCodec, PacketWireFormIsTheAgreedOne) {
    DataPacket p;
    p.fields = {{"CDCIA", FieldKind::Text, 4},
                {"QTTOTPAXAT", FieldKind::Number, 0},
                {"DTHRPLAVOOPV", FieldKind::DateTime, 0}};
    p.rows = {{RowStatus::Unmodified, {"JJ", 120.0, Date(2026, 12, 18, 4, 30)}, {}},
              {RowStatus::Unmodified, {nullptr, 0.5, Date(2026, 12, 18, 4, 30, 0, 7)}, {}}};
    // What is left out is part of the form too: "size" appears for text fields only, "delta" is
    // absent when false, and milliseconds are written only when they are not zero, then with three
    // digits, so 7 ms becomes .007.
    EXPECT_EQ(
        WritePacket(p),
        R"({"fields":[{"name":"CDCIA","kind":"text","size":4},)"
        R"({"name":"QTTOTPAXAT","kind":"number"},{"name":"DTHRPLAVOOPV","kind":"datetime"}],)"
        R"("rows":[["JJ",120.0,"2026-12-18T04:30:00"],[null,0.5,"2026-12-18T04:30:00.007"]]})");

    // Readers take any member order, white space, integers in number fields and bare dates.
    const DataPacket read = ReadPacket(R"( { "rows" : [ ["JJ", 120, "2026-12-18T04:30"] ],
        "delta": false, "fields": [{"kind":"text","size":4,"name":"CDCIA"},
        {"name":"QTTOTPAXAT","kind":"number"}, {"name":"DTHRPLAVOOPV","kind":"datetime"}] } )");
    ASSERT_EQ(read.rows.size(), 1u);
    // 120 without a point and a time without seconds have to give the same values as the full
    // forms written above.
    EXPECT_EQ(read.rows[0].values, p.rows[0].values);
    // Needed beside the comparison above, since an integer 120 would compare equal to 120.0.
    EXPECT_EQ(read.rows[0].values[1].Type(), VarType::Double);
    EXPECT_EQ(ReadPacket(R"({"fields":[{"name":"D","kind":"datetime"}],"rows":[["2026-12-18"]]})")
                  .rows[0]
                  .values[0],
              Date(2026, 12, 18));
}

TEST(JsonCodec, DatesAreWrittenAsThePlatformWritesThemAndReadBack) {
    // Whole days, milliseconds, the last millisecond of a day and a value that rounds over
    // midnight, across the years the wire carries.
    const TDateTime days[] = {EncodeDate(1, 1, 1),     EncodeDate(1899, 12, 30),
                              EncodeDate(1900, 3, 1),  EncodeDate(2026, 12, 18),
                              EncodeDate(2028, 2, 29), EncodeDate(9999, 12, 31)};
    // The last fraction is 0.4 ms short of midnight and rounds to 00:00:00 of the following day;
    // 23:59:59.999 is a whole millisecond short and must stay on its day.
    const double fractions[] = {0,
                                EncodeTime(4, 30),
                                EncodeTime(23, 59, 59, 999),
                                EncodeTime(0, 0, 0, 1),
                                EncodeTime(12, 34, 56, 70),
                                (86400000.0 - 0.4) / 86400000.0};
    for (TDateTime day : days) {
        for (double fraction : fractions) {
            const TDateTime when = day + fraction;
            // On 31 December 9999 the last fraction would round into the year 10000, which the
            // writers refuse. The limit lies half a millisecond before midnight, so 0.4 ms short
            // is skipped and 23:59:59.999 is still tested.
            if (when >= EncodeDate(9999, 12, 31) + (86400000.0 - 0.5) / 86400000.0)
                continue;
            const Variant value = Variant::FromDateTime(when);
            const std::string iso = DateTimeToIso(when);
            EXPECT_EQ(WriteVariant(value), "{\"$date\":\"" + iso + "\"}") << iso;
            // Compared with the ISO text read back and not with `when`, because writing rounds to
            // the millisecond and `when` may carry a finer fraction.
            EXPECT_EQ(ReadVariant(WriteVariant(value)).AsDateTime(), IsoToDateTime(iso)) << iso;
        }
    }
}

// Every date text a cell or a "$date" may carry reads as the platform's ISO reader reads it,
// and one it refuses is refused with its message: the form the writer writes (read in place)
// and the others alike, at the edges of months, leap years, days and the years carried.
TEST(JsonCodec, DateTextsReadAsThePlatformReadsThem) {
    const char* texts[] = {"2026-12-18T04:30:00", "2026-12-18T23:59:59.999", "2028-02-29T12:00:00",
                           "2000-02-29T00:00:00.001", "0001-01-01T00:00:00",
                           "9999-12-31T23:59:59.998", "2026-04-30T10:11:12", "2026-12-18",
                           "2026-12-18T04:30", "2026-12-18 04:30:00", "2026-12-18T04:30:00.5",
                           "2026-12-18T04:30:00.25",
                           // refused
                           "2027-02-29T00:00:00", "1900-02-29T00:00:00", "2026-04-31T00:00:00",
                           "2026-13-01T00:00:00", "2026-00-10T00:00:00", "2026-12-00T00:00:00",
                           "2026-12-18T24:00:00", "2026-12-18T10:60:00", "2026-12-18T10:11:60",
                           "0000-01-01T00:00:00", "2026-12-18T10:11:12.5x3", "2026-12-18T1a:11:12",
                           "+026-12-18T10:11:12", "2026-12-18T10:11:12.", "2026-12-18X10:11:12"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // The same text goes through both places a date can stand: as a cell, where the column's
        // kind makes it a date, and under "$date", where the tag does.
        const std::string cell =
            std::string(R"({"fields":[{"name":"D","kind":"datetime"}],"rows":[[")") + text +
            "\"]]}";
        const std::string tagged = std::string(R"({"$date":")") + text + "\"}";
        // Stays empty when the platform's reader accepts the text, and that emptiness selects the
        // branch below.
        std::string refusal;
        TDateTime expected = 0;
        try {
            expected = IsoToDateTime(text);
        } catch (const EConvertError& e) {
            refusal = e.what();
        }
        if (refusal.empty()) {
            EXPECT_EQ(ReadPacket(cell).rows.at(0).values.at(0), Variant::FromDateTime(expected));
            EXPECT_EQ(ReadVariant(tagged), Variant::FromDateTime(expected));
            continue;
        }
        const std::function<void()> reads[] = {[&] { ReadPacket(cell); },
                                               [&] { ReadVariant(tagged); }};
        for (const auto& read : reads) {
            try {
                read();
                // Reached only when a text that should be refused is read. It records a failure
                // without throwing, so the catch below does not hide it.
                ADD_FAILURE() << "went through";
            } catch (const EPacketError& e) {
                // The codec may put its own context before the platform's message, such as the row
                // and the field, so the message is looked for inside and not compared whole.
                EXPECT_NE(std::string(e.what()).find(refusal), std::string::npos) << e.what();
            }
        }
    }
}

TEST(JsonCodec, DeltaRoundTripsWithItsOperations) {
    DataPacket delta;
    delta.isDelta = true;
    delta.fields = {{"CDCLASSE", FieldKind::Text, 4}, {"QTTOTPAXAT", FieldKind::Number, 0}};
    // Which value lists a row carries depends on its operation: an insert has new values only, a
    // modification has both, and a deletion needs the original ones and may have the others. The
    // two deletions show both forms, and an empty list is left out of the text instead of being
    // written as [].
    delta.rows = {
        {RowStatus::Inserted, {"Y", 10.0}, {}},
        {RowStatus::Modified, {"C", 12.0}, {"C", 9.0}},
        {RowStatus::Deleted, {}, {"F", 3.0}},
        {RowStatus::Deleted, {"J", nullptr}, {"J", 4.0}},
    };
    ASSERT_NO_THROW(delta.Validate());
    const std::string json = WritePacket(delta);
    EXPECT_EQ(json, R"({"fields":[{"name":"CDCLASSE","kind":"text","size":4},)"
                    R"({"name":"QTTOTPAXAT","kind":"number"}],"delta":true,"rows":[)"
                    R"({"op":"insert","values":["Y",10.0]},)"
                    R"({"op":"modify","values":["C",12.0],"original":["C",9.0]},)"
                    R"({"op":"delete","original":["F",3.0]},)"
                    R"({"op":"delete","values":["J",null],"original":["J",4.0]}]})");
    const DataPacket back = ReadPacket(json);
    EXPECT_EQ(back, delta);
    // Reading must restore the change statuses too, or the packet would not pass as a delta here.
    EXPECT_NO_THROW(back.Validate());
}

TEST(JsonCodec, TaggedVariantsRoundTrip) {
    DataPacket inner;
    inner.fields = {{"CDCIA", FieldKind::Text, 4}};
    inner.rows = {{RowStatus::Unmodified, {"JJ"}, {}}};
    // A delta without fields or rows still writes all three members, so that it does not come back
    // as an ordinary packet.
    DataPacket emptyDelta;
    emptyDelta.isDelta = true;
    // JSON has no dates or packets, so these travel as objects with the single member "$date" or
    // "$packet". The last case nests them in arrays to show that the tagging works at any depth.
    struct Case {
        Variant value;
        const char* json;
    } cases[] = {
        {Variant(), "null"},
        {true, "true"},
        {-7, "-7"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {12.0, "12.0"},
        {"Alteração \"1\"", "\"Alteração \\\"1\\\"\""},
        {Date(2026, 12, 18, 4, 30), R"({"$date":"2026-12-18T04:30:00"})"},
        {Date(2026, 12, 18, 4, 30, 1, 500), R"({"$date":"2026-12-18T04:30:01.500"})"},
        {VariantArray{}, "[]"},
        {emptyDelta, R"({"$packet":{"fields":[],"delta":true,"rows":[]}})"},
        {VariantArray{"ATE01500", VariantArray{1, 2.5, VariantArray{}, inner}, nullptr},
         R"(["ATE01500",[1,2.5,[],{"$packet":{"fields":[{"name":"CDCIA","kind":"text",)"
         R"("size":4}],"rows":[["JJ"]]}}],null])"},
    };
    for (const auto& c : cases) {
        const std::string json = WriteVariant(c.value);
        EXPECT_EQ(json, c.json);
        const Variant back = ReadVariant(json);
        EXPECT_EQ(back, c.value) << c.json;
        // Written again, the same text: types survived (an integer did not become a double).
        EXPECT_EQ(WriteVariant(back), json);
    }
}

TEST(JsonCodec, BadPacketsAreRefusedNamingTheProblem) {
    // Openings that the cases complete: each stops after the comma behind "fields", so a case adds
    // "rows" and the closing brace. `delta` goes further and stops inside the open rows array.
    const std::string two = R"({"fields":[{"name":"CDCIA","kind":"text","size":4},)"
                            R"({"name":"QT","kind":"number"}],)";
    const std::string kinds = R"({"fields":[{"name":"I","kind":"integer"},)"
                              R"({"name":"S","kind":"smallint"},{"name":"D","kind":"datetime"},)"
                              R"({"name":"B","kind":"boolean"}],)";
    const std::string delta = two + R"("delta":true,"rows":[)";
    // The message is the part that must appear. Rows and fields are counted from 1 in it. A text
    // size of 0 is reported as missing while -1 is invalid, field names clash regardless of case
    // (QT and qt), and "Alteração" is too long for 8 because it has 9 characters.
    struct Case {
        std::string json;
        const char* message;
    } cases[] = {
        {R"({"fields":[)", "Malformed JSON"},
        {"{\"fields\":[],\"rows\":[[\"\xC3(\"]]}", "Malformed JSON"},
        {"[1]", "A data packet must be an object"},
        {R"({"rows":[]})", "has no \"fields\""},
        {R"({"fields":[]})", "has no \"rows\""},
        {R"({"fields":[],"rows":[],"row":[]})", "unknown member \"row\""},
        {R"({"fields":[],"rows":[],"rows":[]})", "\"rows\" twice"},
        {R"({"fields":{},"rows":[]})", "\"fields\" of a data packet must be an array"},
        {R"({"fields":[],"rows":[],"delta":"yes"})", "must be true or false"},
        {R"({"fields":[{"name":"X","kind":"texto","size":4}],"rows":[]})",
         "Field 1 has the unknown kind \"texto\""},
        {R"({"fields":[{"name":"CDCIA","kind":"text"}],"rows":[]})",
         "Field 1 (CDCIA) is a text field without a \"size\""},
        {R"({"fields":[{"name":"CDCIA","kind":"text","size":0}],"rows":[]})",
         "text field without a \"size\""},
        {R"({"fields":[{"name":"CDCIA","kind":"text","size":-1}],"rows":[]})",
         "invalid \"size\" -1"},
        {R"({"fields":[{"name":"CDCIA","kind":"text","size":"4"}],"rows":[]})",
         "invalid \"size\" \"4\""},
        {R"({"fields":[{"kind":"number"}],"rows":[]})", "Field 1 has no \"name\""},
        {R"({"fields":[{"name":"QT"}],"rows":[]})", "Field 1 (QT) has no \"kind\""},
        {R"({"fields":[{"name":"QT","kind":"number","label":"x"}],"rows":[]})",
         "Field 1 has the unknown member \"label\""},
        {R"({"fields":[{"name":"QT","kind":"number"},{"name":"qt","kind":"number"}],"rows":[]})",
         "Fields 1 and 2 are both named qt"},
        {two + R"("rows":[["JJ",1],["JJ"]]})", "Row 2 has 1 values for 2 fields"},
        {two + R"("rows":[{"op":"insert","values":["JJ",1]}]})",
         "Row 1 must be an array of values (the packet is not a delta)"},
        {two + R"("rows":[[12,1]]})", "Row 1: field CDCIA (text) cannot hold 12 (an integer)"},
        {two + R"("rows":[["JJ","1"]]})", "Row 1: field QT (number) cannot hold \"1\" (a string)"},
        {two + R"("rows":[["ABCDE",1]]})",
         "Row 1: the text \"ABCDE\" is longer than the 4 characters of field CDCIA"},
        {R"({"fields":[{"name":"DS","kind":"text","size":8}],"rows":[["Alteração"]]})",
         "the text \"Alteração\" is longer than the 8 characters of field DS"},
        {kinds + R"("rows":[[5.5,1,null,true]]})",
         "Row 1: field I (integer) cannot hold 5.5 (a number with a fraction)"},
        {kinds + R"("rows":[[18446744073709551615,1,null,true]]})",
         "Row 1: the value 18446744073709551615 of field I is outside the range"},
        {kinds + R"("rows":[[1,40000,null,true]]})",
         "Row 1: the value 40000 does not fit the small integer field S"},
        {kinds + R"("rows":[[1,1,"2026-13-01T00:00:00",true]]})",
         "Row 1: field D: '2026-13-01T00:00:00' is not an ISO 8601 date-time"},
        {kinds + R"("rows":[[1,1,"18/12/2026",true]]})", "'18/12/2026' is not an ISO 8601"},
        {kinds + R"("rows":[[1,1,46374.5,true]]})", "field D (datetime) cannot hold 46374.5"},
        {kinds + R"("rows":[[1,1,null,"true"]]})", "field B (boolean) cannot hold \"true\""},
        {delta + R"(["JJ",1]]})", "Row 1 of the delta must be an object with \"op\""},
        {delta + R"({"values":["JJ",1]}]})", "Row 1 of the delta has no \"op\""},
        {delta + R"({"op":"upsert","values":["JJ",1]}]})",
         "Row 1 of the delta has the unknown operation \"upsert\""},
        {delta + R"({"op":"insert"}]})", "Row 1 of the delta inserts a row but has no \"values\""},
        {delta + R"({"op":"insert","values":["JJ",1],"original":["JJ",1]}]})",
         "inserts a row but carries \"original\" values"},
        {delta + R"({"op":"modify","values":["JJ",1]}]})",
         "Row 1 of the delta modifies a row but has no \"original\" values"},
        {delta + R"({"op":"modify","original":["JJ",1]}]})",
         "modifies a row but has no \"values\""},
        {delta + R"({"op":"delete","values":["JJ",1]}]})",
         "deletes a row but has no \"original\" values"},
        {delta + R"({"op":"modify","values":["JJ",1],"original":["JJ"]}]})",
         "Row 1 has 1 original values for 2 fields"},
        {delta + R"({"op":"modify","values":["JJ",1],"original":["JJJJJ",1]}]})",
         "Row 1 (original values): the text \"JJJJJ\" is longer"},
        {delta + R"({"op":"insert","values":["JJ",1],"when":1}]})",
         "Row 1 of the delta has the unknown member \"when\""},
    };
    for (const auto& c : cases) {
        const std::string message = ErrorOf([&] { ReadPacket(c.json); });
        // A packet that is read without complaint gives "(no error)", which contains none of the
        // expected parts, so acceptance fails here as well.
        EXPECT_NE(message.find(c.message), std::string::npos)
            << "input:    " << c.json << "\nexpected: " << c.message << "\nmessage:  " << message;
    }
}

// ReadPacket reads a packet's text in one pass, without simdjson's document, and leaves what it
// is not sure of to the reader of the document: whatever the text, it reads the packet that
// PacketFromJson reads from simdjson's document of it (the same written form: -0 and 0 alike
// are told apart), or refuses it with the same message. Texts near what the writer writes,
// and the ways a one-pass reader could let a bad one through.
TEST(JsonCodec, PacketTextReadsAsItsDocumentReads) {
    const std::string fields = R"({"fields":[{"name":"DS","kind":"text","size":4},)"
                               R"({"name":"QT","kind":"number"},{"name":"I","kind":"integer"},)"
                               R"({"name":"S","kind":"smallint"},{"name":"D","kind":"datetime"},)"
                               R"({"name":"B","kind":"boolean"}],"rows":)";
    // One good value per column, in the order of the fields above; `with` replaces one of them by
    // its index.
    const std::vector<std::string> cells = {
        R"("ação")", "1.5", "7", "-2", R"("2026-12-18T04:30:00.250")", "true"};
    auto join = [](const std::vector<std::string>& values) {
        std::string text = "[";
        // A length above 1 means that something follows the opening bracket, so a comma is due.
        // This relies on no value being an empty string.
        for (const std::string& value : values)
            text += (text.size() > 1 ? "," : "") + value;
        return text + "]";
    };
    const std::string row = join(cells);
    // Two rows, the second with its cell `at` written as `cell`.
    auto with = [&](std::size_t at, const std::string& cell) {
        // Works on a copy, so the cases do not affect each other. The good row comes first, which
        // means the changed cell is met by a reader that has already taken a full row.
        std::vector<std::string> changed = cells;
        changed.at(at) = cell;
        return fields + "[" + row + "," + join(changed) + "]}";
    };
    const std::string good = fields + "[" + row + "," + row + "]}";
    // `reads` states the outcome outright, because two readers that agree could both be wrong.
    // Some limits are less obvious: 18446744073709551615 reads in a number field but the next
    // integer does not, while a longer number with a fraction does; and an integer field refuses
    // 1.0 and 1e2 for their form although the values are whole.
    struct Case {
        std::string json;
        bool reads;
    } cases[] = {
        {good, true},
        {" \n" + good + " \t\r\n", true},
        {fields + "[]}", true},
        {R"({"fields":[],"rows":[[],[]]})", true},
        {R"({"fields":[],"rows":[],"delta":false})", true},
        {R"({"delta":false,"rows":[],"fields":[]})", true},
        {R"({"rows":[[1]],"fields":[{"name":"N","kind":"number"}]})", true},
        {R"({"fie\u006cds":[{"n\u0061me":"N","kind":"number"}],"rows":[[1]]})", true},
        {R"({"fields":[{"name":"A","kind":"text","size":4}],"delta":true,"rows":[)"
         R"({"op":"insert","values":["x"]}]})",
         true},
        // Texts: escapes, white space around them, the size in code points.
        {with(0, R"("a\"\\")"), true},
        {with(0, R"("\u00e7\u00e3o!")"), true},
        {with(0, R"( "ação" )"), true},
        {with(0, R"("")"), true},
        {with(0, R"("açãoX")"), false},
        {with(0, R"("ab\n\t\u0041")"), false},
        {with(0, R"("ab\x")"), false},
        {with(0, R"("ab\ud800")"), false},
        {with(0, "\"a\xC3(\""), false},
        {with(0, "\"a\x01\""), false},
        {with(0, "\"ab\"x"), false},
        {with(0, R"("ab" "c")"), false},
        {with(0, "12"), false},
        {with(0, "nul"), false},
        {with(0, "nullx"), false},
        {with(0, "null"), true},
        // Numbers: integers in number fields, -0, long mantissas, the edges of 64 bits.
        {with(1, "12"), true},
        {with(1, "-0"), true},
        {with(1, "-0.0"), true},
        {with(1, "0.1234567890123456789012345"), true},
        {with(1, "123456789012345678901234567890.5"), true},
        {with(1, "0.000000000000000000001"), true},
        {with(1, "18446744073709551615"), true},
        {with(1, "9007199254740993"), true},
        {with(1, "-1.7976931348623157e308"), true},
        {with(1, "4.9e-324"), true},
        {with(1, "18446744073709551616"), false},
        {with(1, "1e400"), false},
        {with(1, "1."), false},
        {with(1, "01"), false},
        {with(1, "1e"), false},
        {with(1, "1x"), false},
        {with(1, "\"1\""), false},
        {with(2, "-9223372036854775808"), true},
        {with(2, "-0"), true},
        {with(2, "9223372036854775808"), false},
        {with(2, "1.0"), false},
        {with(2, "1e2"), false},
        {with(3, "-32768"), true},
        {with(3, "32768"), false},
        // Dates: the writer's form, the others the platform reads, and refusals.
        {with(4, R"("2026-12-18")"), true},
        {with(4, R"("2026-12-18T04:30")"), true},
        {with(4, R"("2026-12-18T04:30:00.5")"), true},
        {with(4, R"("2026\u002d12-18T04:30:00")"), true},
        {with(4, R"("2026-02-29T04:30:00")"), false},
        {with(4, R"("2026-12-18T24:00:00")"), false},
        {with(4, "46374.5"), false},
        {with(5, "false"), true},
        {with(5, "tru"), false},
        {with(5, "1"), false},
        // Rows of the wrong width or kind.
        {fields + "[" + row + ",[\"x\",1,1,1,null]]}", false},
        {fields + "[" + row + ",[\"x\",1,1,1,null,true,null]]}", false},
        {fields + "[" + row + ",{}]}", false},
        {fields + "[" + row + ",null]}", false},
        {fields + "{}}", false},
        // Malformed or unfinished text, and text after the packet.
        {good + " x", false},
        {good + "}", false},
        {good + "{}", false},
        {good + " []", false},
        {good.substr(0, good.size() - 1), false},
        {good.substr(0, good.size() - 2), false},
        {good.substr(0, good.size() - 12), false},
        {good.substr(0, good.size() / 2), false},
        {fields + "[" + row + "," + row + ",]}", false},
        {fields + "[" + row + " " + row + "]}", false},
        {fields + "[" + row + "]]}", false},
        {R"({"fields":[],"rows":[]]})", false},
        {R"({"fields":[],"rows":[],})", false},
        {R"({"fields":[] "rows":[]})", false},
        {R"({"fields":[],"rows"[]})", false},
        {R"({"fields":[],"rows":[[]})", false},
        {R"({"fields":[],"rows":[[],]})", false},
        {"", false},
        {"   ", false},
        {"null", false},
        {"[]", false},
        // The packet's own members and the fields'.
        {R"({"fields":[],"rows":[],"rows":[]})", false},
        {R"({"fields":[],"fields":[],"rows":[]})", false},
        {R"({"fields":[],"rows":[],"delta":0})", false},
        {R"({"fields":[],"rows":[],"x":1})", false},
        {R"({"fields":[{"name":"N","kind":"number","size":-0}],"rows":[]})", true},
        {R"({"fields":[{"name":"N","kind":"number","size":1.0}],"rows":[]})", false},
        {R"({"fields":[{"name":"N","kind":"number","name":"M"}],"rows":[]})", false},
        {R"({"fields":[{"name":"","kind":"number"}],"rows":[]})", false},
        {R"({"fields":[{"name":"N","kind":"numero"}],"rows":[]})", false},
        {R"({"fields":[{"name":"N","kind":"number"},{"name":"n","kind":"number"}],"rows":[]})",
         false},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // An escape anywhere in texts of 1 to 20 bytes, and none.
    for (std::size_t size = 1; size <= 20; ++size) {
        // Going up to at == size adds the text without an escape. The escape takes two bytes in
        // the JSON but stands for one character, so the longest text still fits the size of 20.
        // This makes 230 cases in all.
        for (std::size_t at = 0; at <= size; ++at) {
            std::string text(size, 'a');
            if (at < size)
                text.replace(at, 1, "\\\"");
            all.push_back(
                {R"({"fields":[{"name":"T","kind":"text","size":20}],"rows":[[")" + text + "\"]]}",
                 true});
        }
    }
    // One parser serves all cases. An element refers to memory the parser owns and is valid only
    // until the next parse, so `expected` is turned into a string within the same pass.
    simdjson::dom::parser parser;
    for (const auto& c : all) {
        SCOPED_TRACE(c.json);
        std::string expected, actual;
        simdjson::dom::element root;
        if (auto error = parser.parse(c.json).get(root)) {
            // Built with the prefix ReadPacket uses, so for malformed text the test also requires
            // simdjson's own reason to be the one reported.
            expected = std::string("Malformed JSON: ") + simdjson::error_message(error);
        } else {
            try {
                expected = WritePacket(PacketFromJson(root));
            } catch (const EPacketError& e) {
                expected = std::string("refused: ") + e.what();
            }
        }
        try {
            actual = WritePacket(ReadPacket(c.json));
        } catch (const EPacketError& e) {
            // Malformed text keeps its message and other refusals get the prefix used for
            // `expected`. A reader that calls malformed what the document reader refuses for its
            // content, or the reverse, therefore does not match.
            actual = std::string(e.what()).rfind("Malformed JSON", 0) == 0
                         ? e.what()
                         : std::string("refused: ") + e.what();
        }
        EXPECT_EQ(actual, expected);
        // rfind with position 0 tests the start of the text only. A packet that was read is
        // written from "{" on, so it cannot be taken for either kind of failure, even if a cell
        // held those words.
        const bool read = actual.rfind("refused: ", 0) != 0 && actual.rfind("Malformed", 0) != 0;
        EXPECT_EQ(read, c.reads) << actual;
    }
}

TEST(JsonCodec, BadVariantsAreRefusedNamingTheProblem) {
    // Every array on the way to the fault adds its position, counted from 1: in ["a",[1,{"b":2}]]
    // the object is the second element of the second element, hence "Element 2: Element 2:".
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"", "Malformed JSON"},
        {"[1,]", "Malformed JSON"},
        {"[1] 2", "Malformed JSON"},
        {"18446744073709551615", "outside the range of a 64-bit integer"},
        {R"({"$dat":"2026-12-18"})", "must be {\"$date\": ...} or {\"$packet\": ...}"},
        {R"({"$date":"2026-12-18","x":1})", "must be {\"$date\": ...}"},
        {R"({"$date":46374})", "A \"$date\" must be an ISO date-time text"},
        {R"({"$date":"2026-02-30"})", "'2026-02-30' is not an ISO 8601 date-time"},
        {R"(["a",[1,{"b":2}]])", "Element 2: Element 2: An object in a value must be"},
        {R"({"$packet":{"fields":[]}})", "A data packet has no \"rows\""},
    };
    for (const auto& c : cases) {
        const std::string message = ErrorOf([&] { ReadVariant(c.json); });
        EXPECT_NE(message.find(c.message), std::string::npos)
            << "input:    " << c.json << "\nexpected: " << c.message << "\nmessage:  " << message;
    }
}

TEST(JsonCodec, WritersRefuseWhatNoReaderWouldTakeAndWriteNothing) {
    auto packet = [](std::vector<FieldDef> fields, std::vector<PacketRow> rows,
                     bool isDelta = false) {
        // Builds the packet without validating it, so that the fault is still there when the
        // writer meets it.
        DataPacket p;
        p.fields = std::move(fields);
        p.rows = std::move(rows);
        p.isDelta = isDelta;
        return Variant(std::move(p));
    };
    const FieldDef qt{"QT", FieldKind::Number, 0}, cia{"CDCIA", FieldKind::Text, 4};
    const auto U = RowStatus::Unmodified;
    // The end of the date range is tested after rounding: 0.4 ms before the end of 31 December
    // 9999 is still in that year, but would be written as the first moment of 10000 and is
    // refused. "caf\xE9" ends in a byte that starts a sequence and has nothing after it.
    struct Case {
        Variant value;
        const char* message;
    } cases[] = {
        {std::nan(""), "The number NaN cannot be sent"},
        {VariantArray{1, -std::numeric_limits<double>::infinity()},
         "Element 2: The number -infinity cannot be sent"},
        {Variant::FromDateTime(EncodeDate(9999, 12, 31) + 1), "outside the years 0001 to 9999"},
        {Variant::FromDateTime(EncodeDate(9999, 12, 31) + (86400000.0 - 0.4) / 86400000.0),
         "outside the years 0001 to 9999"},
        {Variant::FromDateTime(EncodeDate(1, 1, 1) - 1), "outside the years 0001 to 9999"},
        {Variant::FromDateTime(1e300), "outside the years 0001 to 9999"},
        {std::string("caf\xE9"), "not valid UTF-8"},
        {packet({qt}, {{U, {std::nan("")}, {}}}), "Row 1: field QT: The number NaN cannot be sent"},
        {packet({cia}, {{U, {"ABCDE"}, {}}}), "the text \"ABCDE\" is longer than the 4 characters"},
        {packet({cia}, {{U, {12}, {}}}), "Row 1: field CDCIA (text) cannot hold 12"},
        {packet({{"S", FieldKind::SmallInt, 0}}, {{U, {40000}, {}}}), "does not fit the small"},
        {packet({{"I", FieldKind::Integer, 0}}, {{U, {1.5}, {}}}), "field I (integer) cannot hold"},
        {packet({cia, qt}, {{U, {"JJ"}, {}}}), "Row 1 has 1 values for 2 fields"},
        {packet({cia}, {{U, {"caf\xE9"}, {}}}), "Row 1: field CDCIA: A text of 4 bytes is not"},
        {packet({cia}, {{RowStatus::Inserted, {"JJ"}, {}}}), "not a delta"},
        {packet({cia}, {{U, {"JJ"}, {}}}, true), "Row 1 of a delta has no change status"},
        {packet({cia}, {{RowStatus::Inserted, {"JJ"}, {"JJ"}}}, true),
         "carries original values but was not modified or deleted"},
        {packet({cia}, {{RowStatus::Modified, {"JJ"}, {}}}, true),
         "Row 1 has 0 original values for 1 fields"},
        {packet({{"CDCIA", FieldKind::Text, 0}}, {}), "Field CDCIA is a text field without a size"},
        {packet({cia, {"cdcia", FieldKind::Text, 4}}, {}), "Fields 1 and 2 are both named cdcia"},
    };
    for (const auto& c : cases) {
        std::string out;
        JsonWriter w(out);
        // Each value is tried as the second element of an open array, so what it leaves behind
        // would show in the text: a stray comma, for instance, would give [1,,2].
        w.BeginArray();
        w.Int(1);
        // Some values fail after part of them could have been written, as when the second element
        // of an array is infinite. Everything since the start of the value has to be taken back
        // then, not just the element that failed.
        const std::string message = ErrorOf([&] { WriteVariant(w, c.value); });
        EXPECT_NE(message.find(c.message), std::string::npos)
            << "value:    " << c.value.DebugString() << "\nexpected: " << c.message
            << "\nmessage:  " << message;
        // The failed value left nothing behind: the envelope goes on as if it was never tried.
        w.Int(2);
        w.EndArray();
        EXPECT_EQ(out, "[1,2]") << c.value.DebugString();
    }
}
