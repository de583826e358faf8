// Markers found in a query text and what the text becomes.
#include <gtest/gtest.h>

#include "platform/sql/sql_parameters.h"

// Feeds query texts to PrepareSql and compares the rewritten text and the markers found. Markers
// in quotes or comments, the "::" of a cast and colons before digits stay as they are; the others
// become :p1, :p2 and so on, one per occurrence. With translate on, NVLSTR becomes NVL and
// PARAM(:A) becomes a subselect with a PARAM column.
TEST(SqlParameters, MarkersOutsideLiteralsAndComments) {
    struct Case {
        const char* sql;
        bool translate;
        const char* text;
        std::vector<std::string> occurrences;
    } cases[] = {
        {"A = :P_X AND B = :p_x", false, "A = :p1 AND B = :p2", {"P_X", "P_X"}},
        {"':P_X' || \":Q\" || :Y", false, "':P_X' || \":Q\" || :p1", {"Y"}},
        {"'it''s :A' = :B", false, "'it''s :A' = :p1", {"B"}},
        {"X::text = :A", false, "X::text = :p1", {"A"}},
        {"-- :C\n:D /* :E */", false, "-- :C\n:p1 /* :E */", {"D"}},
        {"HR = '12:30' AND :9 = 9", false, "HR = '12:30' AND :9 = 9", {}},
        {"FROM FILIAL, PARAM(:P_CDFILIAL) P_CDFILIAL WHERE CDFILIAL = "
         "NVLSTR(P_CDFILIAL.PARAM, CDFILIAL)",
         true,
         "FROM FILIAL, (SELECT :p1 AS PARAM) P_CDFILIAL WHERE CDFILIAL = "
         "NVL(P_CDFILIAL.PARAM, CDFILIAL)",
         {"P_CDFILIAL"}},
        {"FROM T, param ( :A ) X WHERE F(X.PARAM) = 'PARAM(:B)'",
         true,
         "FROM T, (SELECT  :p1  AS PARAM) X WHERE F(X.PARAM) = 'PARAM(:B)'",
         {"A"}},
        {"FROM T, PARAM(:A) X", false, "FROM T, PARAM(:p1) X", {"A"}},
    };
    for (const Case& c : cases) {
        const TPreparedSql p = PrepareSql(c.sql, c.translate);
        EXPECT_EQ(p.text, c.text) << c.sql;
        EXPECT_EQ(p.occurrences, c.occurrences) << c.sql;
    }
    // Occurrences repeat a name for each marker, but names holds each once, in upper case and in
    // order of first use: b, A, B, a give B, A.
    EXPECT_EQ(PrepareSql(":b = :A or :B = :a", false).names, (std::vector<std::string>{"B", "A"}));
}
