// The text helpers: blanks, case, and counting, slicing and cutting by code points (a byte
// count would split "ô" or "¿" in two).
#include <gtest/gtest.h>

#include "platform/data/text.h"

namespace {

TEST(Text, TrimTakesSpacesAndControlCharactersFromBothEnds) {
    // The last row trims bytes 0x01 and 0x1F, so more than whitespace goes. Its first escape ends
    // at the x, which is no hex digit. The space inside "a b" stays, and a text of nothing but
    // blanks becomes empty.
    struct Case {
        const char* text;
        const char* trimmed;
    } cases[] = {{"  0001 ", "0001"}, {"\tG3\r\n", "G3"}, {"   ", ""},       {"", ""},
                 {"a b", "a b"},      {" Vôo ", "Vôo"},   {"\x01x\x1f", "x"}};
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(Text, CaseChangesAsciiOnlyOrLatinLettersToo) {
    EXPECT_EQ(UpperAscii("programa ç"), "PROGRAMA ç");
    EXPECT_EQ(LowerAscii("CDFILIAL_IsNull Ç"), "cdfilial_isnull Ç");
    EXPECT_EQ(Utf8UpperCase("ação vôo"), "AÇÃO VÔO");
    EXPECT_EQ(Utf8LowerCase("AÇÃO VÔO"), "ação vôo");
}

TEST(Text, LengthCopyAndExcerptCountCodePoints) {
    // Five code points in seven UTF-8 bytes, as "¿" and "ô" take two each.
    EXPECT_EQ(Utf8Length("¿Vôo?"), 5u);
    struct Case {
        const char* text;
        // The start counts from zero. A count past the end is cut short, and a start at or past
        // the end gives an empty text.
        std::size_t start, count;
        const char* copy;
    } cases[] = {{"¿Vôo?", 1, 3, "Vôo"}, {"¿Vôo?", 0, 1, "¿"}, {"¿Vôo?", 3, 10, "o?"},
                 {"¿Vôo?", 5, 2, ""},    {"¿Vôo?", 9, 2, ""},  {"açúcar", 2, 0, ""},
                 {"açúcar", 2, 2, "úc"}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8Copy(c.text, c.start, c.count), c.copy)
            << c.text << " from " << c.start << " for " << c.count;
    EXPECT_EQ(Excerpt("Não há vôo", 10), "Não há vôo");
    // The limit includes the three dots: 10 leaves seven code points, the last a space.
    EXPECT_EQ(Excerpt("Não há vôo cadastrado", 10), "Não há ...");
    EXPECT_EQ(Excerpt("ôôôôôôôô", 5), "ôô...");
}

} // namespace
