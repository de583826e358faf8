// Each backend's two read paths, its C API (what a connection uses: SQLite's, libpq) and SOCI,
// give the same packets: every plan read on the fixture, every kind from every storage class
// (column type), and the same refusals.
#include <gtest/gtest.h>
#include <soci/soci.h>

#include "appserver/methods.h"
#include "appserver/store.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// Two connections to the same database that differ only in the reader their dialect makes: native_
// uses the backend's own, soci_ the SOCI one. A difference between their packets therefore comes
// from the read path and not from the data or the statement.
class ReadPathsTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (std::string why = Unavailable(GetParam()); !why.empty())
            GTEST_SKIP() << why;
        database_ = std::make_unique<TestDatabase>(GetParam());
        LoadFixture(database_->Location());
        target_ = appserver::ParseDb(database_->Location());
        // A copy, so that replacing makeReader leaves the backend's dialect, which native_ uses,
        // as it is.
        sociDialect_ = *target_.dialect;
        sociDialect_.makeReader = &appserver::MakeSociReader;
        native_ = std::make_unique<appserver::Connection>(appserver::OpenSession(target_),
                                                          *target_.dialect);
        soci_ =
            std::make_unique<appserver::Connection>(appserver::OpenSession(target_), sociDialect_);
    }

    // Members are destroyed in reverse order, so both connections close before sociDialect_,
    // target_ and the database they were made from go away.
    std::unique_ptr<TestDatabase> database_;
    appserver::DbTarget target_;
    appserver::Dialect sociDialect_;
    std::unique_ptr<appserver::Connection> native_, soci_;
};

TEST_P(ReadPathsTest, EveryPlanReadAnswersTheSamePacketsOnBothPaths) {
    struct Case {
        const char* method;
        std::vector<Variant> args;
        std::size_t rows; // of the first packet: the case reads something
    };
    // The expected row counts keep a case from passing because both paths read nothing. The last
    // case is the exception on purpose: segment 02 has no services, and the two empty packets must
    // be equal too.
    const Case cases[] = {
        {"GetParamComis", {"0001"}, 1},
        {"GetCompanhia", {"T", "0001", Day()}, 2},
        {"GetVoo", {"0001", "0002", "todosvoos", Day()}, 1},
        {"GetVooTrecho", {"0001", "0002", "3150", Day()}, 2},
        {"GetDados", {"0001", "0002", "3150", "01", Day()}, 3},
        {"GetServPlano", {"0001", "0002", "3150", "01", Day()}, 3},
        {"GetPlanoVoo", {"0001", "0002", "3150", "02", Day()}, 1},
        {"GetPrevisaoPax", {"0001", "0002", "3150", "01", Day()}, 3},
        {"GetServPlano", {"0001", "0002", "3150", "02", Day()}, 0},
    };
    const appserver::MethodRegistry registry = appserver::BuildRegistry();
    const std::string who = "ANA", branch = "0001";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const appserver::MethodDef* method = registry.Find(c.method);
        ASSERT_NE(method, nullptr);
        auto run = [&](appserver::Connection& db) {
            // A fresh copy for each run, so that one run cannot leave changed arguments to the
            // next.
            std::vector<Variant> args = c.args;
            // The fixture's day stands in for the clock, so that the two runs cannot differ by the
            // moment they were made.
            appserver::CallContext call{db, who, branch, FixtureDay(), args};
            return method->fn(call);
        };
        const Variant fromNative = run(*native_), fromSoci = run(*soci_);
        // Some methods answer one packet and others an array of them. The row count looks at the
        // first packet, while the comparison below takes in the whole answer.
        const DataPacket& first = fromNative.Type() == VarType::Array
                                      ? fromNative.AsArray().front().AsPacket()
                                      : fromNative.AsPacket();
        EXPECT_EQ(first.rows.size(), c.rows);
        EXPECT_EQ(fromNative, fromSoci) << fromNative.DebugString() << "\n"
                                        << fromSoci.DebugString();
        // The statement kept by the connection answers the same again.
        EXPECT_EQ(run(*native_), fromNative);
    }
}

TEST_P(ReadPathsTest, EachKindReadsAlikeFromEveryStorageClass) {
    using K = FieldKind;
    struct Case {
        const char* expression;
        FieldKind kind;
        int size;
        Variant expected;
    };
    // The size of a text counts characters, not bytes: 'Açaí' takes six bytes in UTF-8 and still
    // fits in 4. A fraction read as an integer is rounded, 1.6 to 2, and not cut to 1. A null
    // stays null whatever the kind asked for.
    const Case cases[] = {
        {"'Açaí'", K::Text, 4, "Açaí"},
        {"12", K::Text, 0, "12"},
        {"2.5", K::Text, 0, "2.5"},
        {"NULL", K::Text, 3, Variant()},
        {"'3.25'", K::Number, 0, 3.25},
        {"7", K::Number, 0, 7.0},
        {"1.6", K::Integer, 0, 2LL},
        {"'7'", K::Integer, 0, 7LL},
        {"3", K::SmallInt, 0, 3LL},
        {"'2026-12-18 10:11:12'", K::DateTime, 0,
         Variant::FromDateTime(EncodeDate(2026, 12, 18) + EncodeTime(10, 11, 12))},
        {"'2026-12-18'", K::DateTime, 0, Variant::FromDateTime(EncodeDate(2026, 12, 18))},
        {"'S'", K::Boolean, 0, true},
        {"'N'", K::Boolean, 0, false},
        {"0", K::Boolean, 0, false},
        {"'true'", K::Boolean, 0, true},
        {"(SELECT DTHRULTGERA FROM PARAMCOMIS)", K::DateTime, 0,
         Variant::FromDateTime(FixtureDay() - 1 + EncodeTime(22, 0))},
        {"(SELECT QTHRDIFGMT FROM PARAMCOMIS)", K::Number, 0, -3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The expression has no alias, so its column name differs between databases. The field is
        // matched by position and takes the name VALUE from its definition.
        const std::string sql = std::string("SELECT ") + c.expression;
        const std::vector<FieldDef> fields = {{"VALUE", c.kind, c.size}};
        const DataPacket fromNative = native_->Query(sql, {}, fields);
        const DataPacket fromSoci = soci_->Query(sql, {}, fields);
        // An assertion that ends the test, because the next lines index the first row.
        ASSERT_EQ(fromNative.rows.size(), 1u);
        EXPECT_EQ(fromNative.rows[0].values[0], c.expected)
            << fromNative.rows[0].values[0].DebugString();
        EXPECT_EQ(fromNative, fromSoci) << fromSoci.rows[0].values[0].DebugString();
    }
}

TEST_P(ReadPathsTest, BothPathsBindTheSameParametersAndRefuseAlike) {
    // Every kind of parameter, compared by the database itself.
    const std::vector<Variant> params = {
        "0001", 3LL,       2.5,
        true,   Variant(), Variant::FromDateTime(FixtureDay() - 1 + EncodeTime(22, 0))};
    // The conditions are joined by AND, so a single parameter bound wrongly turns the count from 1
    // into 0. The boolean is compared as 1. The cast gives the null parameter a type, which
    // PostgreSQL cannot infer from IS NULL alone.
    const char* sql = "SELECT COUNT(*) FROM PARAMCOMIS WHERE CDFILIAL = :f AND :i = 3 "
                      "AND :n = 2.5 AND :b = 1 AND CAST(:z AS TEXT) IS NULL AND DTHRULTGERA = :d";
    for (appserver::Connection* db : {native_.get(), soci_.get()}) {
        EXPECT_EQ(db->Value(sql, params, FieldKind::Integer), Variant(1LL));
        // A value that would change the statement if it were spliced in is just a value.
        EXPECT_EQ(db->Value("SELECT COUNT(*) FROM FILIAL WHERE CDFILIAL = :c", {"0009' OR '1'='1"},
                            FieldKind::Integer),
                  Variant(0LL));
    }

    struct Refusal {
        const char* sql;
        FieldDef field;
        const char* names; // the message names this
    };
    // A text longer than its field is refused, not cut to 3 characters. 'doze' is no number and
    // '18/12/2026' is not in the year-first form the dates are read in; with neither is a zero or
    // a null put in its place. The last statement is refused by the database itself.
    const Refusal refusals[] = {
        {"SELECT NMFILIAL FROM FILIAL", {"NMFILIAL", FieldKind::Text, 3}, "NMFILIAL"},
        {"SELECT 'doze'", {"QT", FieldKind::Number, 0}, "QT"},
        {"SELECT '18/12/2026'", {"DT", FieldKind::DateTime, 0}, "DT"},
        {"SELECT NOPE FROM FILIAL", {"NOPE", FieldKind::Text, 0}, "NOPE"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.sql);
        for (appserver::Connection* db : {native_.get(), soci_.get()}) {
            try {
                db->Query(r.sql, {}, {r.field});
                ADD_FAILURE() << "went through";
            } catch (const appserver::EStoreError& e) {
                // PostgreSQL names an unknown column in lower case.
                std::string message = e.what();
                // The cast to unsigned char is needed because toupper is undefined for negative
                // values, which the bytes of accented letters can be where char is signed.
                for (char& c : message)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                EXPECT_NE(message.find(r.names), std::string::npos) << e.what();
            }
        }
    }
    // A failed statement leaves the connection usable.
    EXPECT_EQ(native_->Value("SELECT COUNT(*) FROM FILIAL", {}, FieldKind::Integer), Variant(2LL));
}

// PostgreSQL's own column types, which SQLite does not have, read alike on both paths: a
// boolean, the integer and floating types, numeric, a timestamp with a fraction (whole seconds
// on both), a date, a character column, as the kinds that can show them.
TEST_P(ReadPathsTest, PostgresTypesReadAlikeOnBothPaths) {
    // Asked in the test and not in SetUp, since the other tests of the class run on both backends.
    if (GetParam() != "postgresql")
        GTEST_SKIP() << "PostgreSQL's types";
    using K = FieldKind;
    struct Case {
        const char* expression;
        FieldKind kind;
        Variant expected;
    };
    // Whole seconds: the fraction .75 in the cases below is dropped, so 12.75 reads as 12 and is
    // not rounded to 13.
    const TDateTime at = EncodeDate(2026, 12, 18) + EncodeTime(10, 11, 12);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a path that went through one would
    // answer a number ending in 992. CHAR(4) pads 'AB' with two blanks, and they are kept.
    const Case cases[] = {
        {"TRUE", K::Integer, 1LL},
        {"CAST(7 AS SMALLINT)", K::SmallInt, 7LL},
        {"CAST(9007199254740993 AS BIGINT)", K::Integer, 9007199254740993LL},
        {"CAST(2.5 AS REAL)", K::Number, 2.5},
        {"CAST(0.1 AS DOUBLE PRECISION)", K::Text, "0.1"},
        {"CAST(12.50 AS NUMERIC(6, 2))", K::Number, 12.5},
        {"CAST(-0.000125 AS NUMERIC)", K::Number, -0.000125},
        {"TIMESTAMP '2026-12-18 10:11:12.75'", K::DateTime, Variant::FromDateTime(at)},
        {"TIMESTAMP '2026-12-18 10:11:12.75'", K::Text, "2026-12-18 10:11:12"},
        {"DATE '2026-12-18'", K::DateTime, Variant::FromDateTime(EncodeDate(2026, 12, 18))},
        {"CAST('AB' AS CHAR(4))", K::Text, "AB  "},
        {"CAST(NULL AS TIMESTAMP)", K::DateTime, Variant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::string sql = std::string("SELECT ") + c.expression;
        // The longest text here, "2026-12-18 10:11:12", has 19 characters, so 20 is enough; the
        // other kinds take no size.
        const std::vector<FieldDef> fields = {{"VALUE", c.kind, c.kind == K::Text ? 20 : 0}};
        const DataPacket fromNative = native_->Query(sql, {}, fields);
        const DataPacket fromSoci = soci_->Query(sql, {}, fields);
        ASSERT_EQ(fromNative.rows.size(), 1u);
        EXPECT_EQ(fromNative.rows[0].values[0], c.expected)
            << fromNative.rows[0].values[0].DebugString();
        EXPECT_EQ(fromNative, fromSoci) << fromSoci.rows[0].values[0].DebugString();
    }
    // A statement that fails mid-read (the second row's value is no date) leaves the
    // connection ready for the next one, on each path.
    const char* rows =
        "SELECT V FROM (VALUES (1, '2026-12-18'), (2, 'amanhã')) AS T(N, V) ORDER BY N";
    // ORDER BY puts the good date first, so a row has been read when the second one fails. The
    // count that follows shows that the unfinished result does not block the next statement.
    for (appserver::Connection* db : {native_.get(), soci_.get()}) {
        EXPECT_THROW(db->Query(rows, {}, {{"V", K::DateTime, 0}}), appserver::EStoreError);
        EXPECT_EQ(db->Value("SELECT COUNT(*) FROM FILIAL", {}, K::Integer), Variant(2LL));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReadPathsTest, ::testing::ValuesIn(Backends()), BackendName);

} // namespace
} // namespace testing_appserver
