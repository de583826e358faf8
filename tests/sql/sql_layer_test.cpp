// The SQL layer on every backend: NVL, binding and column reading over SQLite and PostgreSQL
// (ATE_TEST_PG), through SOCI and through SQLite's own API; locations and their display form.
#include <gtest/gtest.h>

#include "platform/data/datetime.h"
#include "platform/sql/binding.h"
#include "platform/sql/columns.h"
#include "platform/sql/sql_error.h"
#include "platform/sql/sqlite_column.h"
#include "sql/test_database.h"

namespace {

using atesql::SqlAccess;

// The first column of the first row of `sql`, read as `field` through SOCI; null for no row.
Variant SociValue(soci::session& session, const std::string& sql,
                  const std::vector<Variant>& params, const FieldDef& field) {
    atesql::SqlBindings bindings;
    soci::row row;
    soci::statement st(session);
    bindings.Bind(st, params);
    st.alloc();
    st.prepare(sql);
    st.define_and_bind();
    st.exchange_for_rowset(soci::into(row));
    st.execute(false);
    if (!st.fetch())
        return {};
    return atesql::ReadColumn(row, 0, field);
}

// The same through SQLite's C API on the session's handle.
Variant SqliteValue(soci::session& session, const std::string& sql, const FieldDef& field) {
    using namespace sqlite_api;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(atesql::SqliteHandle(session), sql.c_str(), -1, &st, nullptr) !=
        SQLITE_OK)
        throw atesql::ESqlError(sqlite3_errmsg(atesql::SqliteHandle(session)));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, &sqlite3_finalize);
    if (sqlite3_step(st) != SQLITE_ROW)
        return {};
    return atesql::ReadAs(atesql::SqliteColumn(st, 0), field);
}

long long Count(soci::session& session, const std::string& sql,
                const std::vector<Variant>& params) {
    return SociValue(session, sql, params, {"N", FieldKind::Integer, 0}).AsInteger();
}

void Exec(soci::session& session, const std::string& sql, const std::vector<Variant>& params) {
    atesql::SqlBindings bindings;
    soci::statement st(session);
    bindings.Bind(st, params);
    st.alloc();
    st.prepare(sql);
    st.define_and_bind();
    st.execute(true);
}

class SqlLayerTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql" && sqltest::AdminLocation().empty())
            GTEST_SKIP()
                << "PostgreSQL cases: set ATE_TEST_PG (eval \"$(scripts/start-test-postgres)\")";
        db_ = std::make_unique<sqltest::TestDatabase>(GetParam());
        session_ = db_->Open(SqlAccess::ReadWrite);
    }
    bool Sqlite() const { return GetParam() == "sqlite"; }

    std::unique_ptr<sqltest::TestDatabase> db_;
    std::unique_ptr<soci::session> session_;
};

// NVL(a, b) is b for null and for an empty text, on every backend and both kinds of connection.
TEST_P(SqlLayerTest, NvlTakesTheSecondValueForNullAndEmptyText) {
    Exec(*session_, "CREATE TABLE FILIAL (CDFILIAL VARCHAR(4), NMFILIAL VARCHAR(30))", {});
    Exec(*session_, "INSERT INTO FILIAL VALUES ('0002', 'Salvador')", {});
    Exec(*session_, "INSERT INTO FILIAL VALUES ('0001', 'Recife')", {});
    struct Case {
        const char* sql;
        std::vector<Variant> params;
        FieldKind kind;
        Variant expected;
    };
    const Case cases[] = {
        {"SELECT NVL(:a, 'x')", {Variant()}, FieldKind::Text, "x"},
        {"SELECT NVL(:a, 'x')", {""}, FieldKind::Text, "x"},
        {"SELECT NVL(:a, 'x')", {"y"}, FieldKind::Text, "y"},
        {"SELECT NVL(:a, 'x')", {" "}, FieldKind::Text, " "},
        {"SELECT NVL('', 'x')", {}, FieldKind::Text, "x"},
        {"SELECT NVL(NMFILIAL, 'x') FROM FILIAL WHERE CDFILIAL = '0001'",
         {},
         FieldKind::Text,
         "Recife"},
        {"SELECT NVL(CAST(NULL AS DOUBLE PRECISION), 2.5)", {}, FieldKind::Number, 2.5},
        {"SELECT NVL(CAST(NULL AS INTEGER), 3)", {}, FieldKind::Integer, 3},
        {"SELECT NVL(CAST(0 AS INTEGER), 3)", {}, FieldKind::Integer, 0},
        // The screen's branch query: an empty or null code lists every branch.
        {"SELECT COUNT(*) FROM FILIAL WHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL)",
         {""},
         FieldKind::Integer,
         2},
        {"SELECT COUNT(*) FROM FILIAL WHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL)",
         {Variant()},
         FieldKind::Integer,
         2},
        {"SELECT COUNT(*) FROM FILIAL WHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL)",
         {"0002"},
         FieldKind::Integer,
         1},
    };
    auto reader = db_->Open(SqlAccess::ReadOnly);
    for (soci::session* session : {session_.get(), reader.get()}) {
        const char* access = session == reader.get() ? "read-only" : "read-write";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(access) + ": " + c.sql + " " +
                         (c.params.empty() ? "" : c.params[0].DebugString()));
            EXPECT_EQ(SociValue(*session, c.sql, c.params, {"V", c.kind, 0}), c.expected);
        }
    }
}

// A read-only connection reads and refuses every write.
TEST_P(SqlLayerTest, ReadOnlyConnectionsNeverWrite) {
    Exec(*session_, "CREATE TABLE T (A INTEGER)", {});
    auto reader = db_->Open(SqlAccess::ReadOnly);
    EXPECT_EQ(Count(*reader, "SELECT COUNT(*) FROM T", {}), 0);
    EXPECT_THROW(Exec(*reader, "INSERT INTO T VALUES (1)", {}), soci::soci_error);
    EXPECT_EQ(Count(*session_, "SELECT COUNT(*) FROM T", {}), 0);
}

// Every kind of variant bound into a column and read back, and compared with what is stored.
TEST_P(SqlLayerTest, EveryVariantKindBindsAndReadsBack) {
    Exec(*session_,
         "CREATE TABLE T (K VARCHAR(10), I BIGINT, D DOUBLE PRECISION, S VARCHAR(40), "
         "W TIMESTAMP)",
         {});
    const TDateTime moment = EncodeDate(2026, 12, 18) + EncodeTime(23, 59, 58);
    struct Case {
        const char* name;
        const char* column;
        Variant bound;
        FieldKind kind;
        Variant expected;
    };
    const Case cases[] = {
        {"null", "S", Variant(), FieldKind::Text, Variant()},
        {"true", "I", true, FieldKind::Integer, 1},
        {"false", "I", false, FieldKind::Integer, 0},
        {"integer", "I", 9007199254740993LL, FieldKind::Integer, 9007199254740993LL},
        {"negative", "I", -42, FieldKind::Integer, -42},
        {"double", "D", 2.75, FieldKind::Number, 2.75},
        {"text", "S", "Brasília", FieldKind::Text, "Brasília"},
        {"empty text", "S", "", FieldKind::Text, ""},
        {"quote", "S", "0' OR '1'='1", FieldKind::Text, "0' OR '1'='1"},
        {"date-time", "W", Variant::FromDateTime(moment), FieldKind::DateTime,
         Variant::FromDateTime(moment)},
        // Whole seconds: 23:59:59.6 is the next midnight.
        {"rounded", "W", Variant::FromDateTime(moment + 1.6 / 86400), FieldKind::DateTime,
         Variant::FromDateTime(EncodeDate(2026, 12, 19))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string column = c.column;
        Exec(*session_, "INSERT INTO T (K, " + column + ") VALUES (:k, :v)", {c.name, c.bound});
        EXPECT_EQ(SociValue(*session_, "SELECT " + column + " FROM T WHERE K = :k", {c.name},
                            {column, c.kind, 0}),
                  c.expected);
        // The bound value compares equal to the stored one (an empty text is not null).
        if (!c.bound.IsNull()) {
            EXPECT_EQ(Count(*session_,
                            "SELECT COUNT(*) FROM T WHERE K = :k AND " + column + " = :v",
                            {c.name, c.bound}),
                      1);
        }
    }
    for (const Variant& refused : {Variant(VariantArray{1, 2}), Variant(DataPacket{})}) {
        try {
            Exec(*session_, "INSERT INTO T (K, S) VALUES (:k, :v)", {"x", refused});
            ADD_FAILURE() << refused.DebugString() << " was bound";
        } catch (const atesql::ESqlError& e) {
            EXPECT_NE(std::string(e.what()).find("Parameter 2 is"), std::string::npos) << e.what();
        }
    }
}

// A statement bound once takes new values of the same kinds.
TEST_P(SqlLayerTest, BoundStatementTakesNewValues) {
    Exec(*session_, "CREATE TABLE T (S VARCHAR(10), I INTEGER)", {});
    atesql::SqlBindings bindings;
    soci::statement st(*session_);
    bindings.Bind(st, {"a", 1});
    st.alloc();
    st.prepare("INSERT INTO T (S, I) VALUES (:s, :i)");
    st.define_and_bind();
    st.execute(true);
    bindings.Assign({"bb", 2});
    st.execute(true);
    EXPECT_EQ(Count(*session_, "SELECT COUNT(*) FROM T WHERE S = :s AND I = :i", {"bb", 2}), 1);
    EXPECT_EQ(Count(*session_, "SELECT COUNT(*) FROM T", {}), 2);
    EXPECT_NE(atesql::ParamSignature({"a", 1}), atesql::ParamSignature({"a", 1.0}));
}

// Every field kind read from every kind of column, through SOCI and (SQLite) its own API.
TEST_P(SqlLayerTest, ColumnsReadAsEveryFieldKind) {
    Exec(*session_,
         "CREATE TABLE T (I BIGINT, D DOUBLE PRECISION, S VARCHAR(40), W TIMESTAMP, "
         "N VARCHAR(10))",
         {});
    const TDateTime moment = EncodeDate(2026, 12, 18) + EncodeTime(23, 59, 58);
    Exec(*session_, "INSERT INTO T VALUES (42, 2.5, 'Brasília', :w, NULL)",
         {Variant::FromDateTime(moment)});
    struct Case {
        const char* expression;
        FieldKind kind;
        int size;
        Variant expected;  // when no error
        const char* error; // part of the message, or null
    };
    const Case cases[] = {
        {"I", FieldKind::Text, 0, "42", nullptr},
        {"D", FieldKind::Text, 0, "2.5", nullptr},
        {"W", FieldKind::Text, 0, "2026-12-18 23:59:58", nullptr},
        {"S", FieldKind::Text, 8, "Brasília", nullptr}, // 8 characters, 9 bytes
        {"S", FieldKind::Text, 7, {}, "longer than 7 characters"},
        {"I", FieldKind::Number, 0, 42.0, nullptr},
        {"D", FieldKind::Number, 0, 2.5, nullptr},
        {"'12.5'", FieldKind::Number, 0, 12.5, nullptr},
        {"S", FieldKind::Number, 0, {}, "holds \"Brasília\", not a number"},
        {"''", FieldKind::Number, 0, {}, "not a number"},
        {"W", FieldKind::Number, 0, {}, "not a number"},
        {"I", FieldKind::Integer, 0, 42, nullptr},
        {"D", FieldKind::Integer, 0, 3, nullptr},
        {"'-7.5'", FieldKind::SmallInt, 0, -8, nullptr},
        {"S", FieldKind::Integer, 0, {}, "not a number"},
        {"W", FieldKind::DateTime, 0, Variant::FromDateTime(moment), nullptr},
        {"'2026-01-02'", FieldKind::DateTime, 0, Variant::FromDateTime(EncodeDate(2026, 1, 2)),
         nullptr},
        {"'2026-01-02T03:04:05.6789'", FieldKind::DateTime, 0,
         Variant::FromDateTime(EncodeDate(2026, 1, 2) + EncodeTime(3, 4, 5, 678)), nullptr},
        {"'2026-13-02 03:04'", FieldKind::DateTime, 0, {}, "not a date-time"},
        {"S", FieldKind::DateTime, 0, {}, "not a date-time"},
        {"I", FieldKind::DateTime, 0, {}, "not a date-time"},
        {"'S'", FieldKind::Boolean, 0, true, nullptr},
        {"'N'", FieldKind::Boolean, 0, false, nullptr},
        {"'1'", FieldKind::Boolean, 0, true, nullptr},
        {"'0'", FieldKind::Boolean, 0, false, nullptr},
        {"'t'", FieldKind::Boolean, 0, true, nullptr},
        {"'false'", FieldKind::Boolean, 0, false, nullptr},
        {"I", FieldKind::Boolean, 0, true, nullptr},
        {"I - 42", FieldKind::Boolean, 0, false, nullptr},
        {"S", FieldKind::Boolean, 0, {}, "not a boolean"},
        {"W", FieldKind::Boolean, 0, {}, "not a boolean"},
        {"N", FieldKind::Text, 0, Variant(), nullptr},
        {"N", FieldKind::Number, 0, Variant(), nullptr},
        {"N", FieldKind::DateTime, 0, Variant(), nullptr},
        {"N", FieldKind::Boolean, 0, Variant(), nullptr},
    };
    struct Path {
        const char* name;
        Variant (*read)(soci::session&, const std::string&, const FieldDef&);
    };
    std::vector<Path> paths{{"SOCI", [](soci::session& s, const std::string& sql,
                                        const FieldDef& f) { return SociValue(s, sql, {}, f); }}};
    if (Sqlite())
        paths.push_back({"SQLite API", &SqliteValue});
    for (const Path& path : paths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(path.name) + ": " + c.expression + " as " +
                         FieldKindName(c.kind));
            const std::string sql = std::string("SELECT ") + c.expression + " FROM T";
            const FieldDef field{"C", c.kind, c.size};
            try {
                const Variant value = path.read(*session_, sql, field);
                EXPECT_EQ(c.error, nullptr) << "read " << value.DebugString();
                EXPECT_EQ(value, c.expected);
                EXPECT_EQ(value.Type(), c.expected.Type());
            } catch (const atesql::ESqlError& e) {
                ASSERT_NE(c.error, nullptr) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
                EXPECT_EQ(std::string(e.what()).rfind("Column C ", 0), 0u) << e.what();
            }
        }
    }
}

// Without a field, a column is what the database says it is. SQLite has no date-time type: a
// TIMESTAMP column is the text it keeps.
TEST_P(SqlLayerTest, ColumnsReadAsTheDatabaseDescribesThem) {
    Exec(*session_, "CREATE TABLE T (I BIGINT, D DOUBLE PRECISION, S VARCHAR(40), W TIMESTAMP)",
         {});
    const TDateTime moment = EncodeDate(2026, 12, 18) + EncodeTime(4, 30);
    Exec(*session_, "INSERT INTO T VALUES (42, 2.5, 'Salvador', :w)",
         {Variant::FromDateTime(moment)});
    soci::rowset<soci::row> rows = (session_->prepare << "SELECT I, D, S, W FROM T");
    const soci::row& row = *rows.begin();
    const FieldKind kinds[] = {FieldKind::Integer, FieldKind::Number, FieldKind::Text,
                               Sqlite() ? FieldKind::Text : FieldKind::DateTime};
    const Variant values[] = {42LL, 2.5, "Salvador",
                              Sqlite() ? Variant("2026-12-18 04:30:00")
                                       : Variant::FromDateTime(moment)};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atesql::ColumnKind(row, i), kinds[i]);
        EXPECT_EQ(atesql::ReadColumn(row, i), values[i]);
        EXPECT_EQ(atesql::ReadColumn(row, i).Type(), values[i].Type());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlLayerTest, ::testing::ValuesIn(sqltest::Backends()),
                         [](const auto& info) { return info.param; });

TEST(SqlLocation, FormsAndTheirDisplayWithoutPasswords) {
    struct Case {
        std::string location;
        atesql::SqlBackend backend;
        std::string connect;
        std::string display;
        const char* error; // part of the message, or null
    };
    const auto sqlite = atesql::SqlBackend::SQLite, pg = atesql::SqlBackend::PostgreSQL;
    const Case cases[] = {
        {"sqlite:/tmp/plano de voo.db", sqlite, "db=\"/tmp/plano de voo.db\"",
         "sqlite:/tmp/plano de voo.db", nullptr},
        {"sqlite:", sqlite, "", "", "names no file"},
        {"sqlite:/tmp/a\"b.db", sqlite, "", "", "may not contain a double quote"},
        {"postgresql://ate:s3cr3t@127.0.0.1:5432/ate", pg,
         "postgresql://ate:s3cr3t@127.0.0.1:5432/ate?application_name=ate-test",
         "postgresql://ate:***@127.0.0.1:5432/ate", nullptr},
        {"postgres://ate@db.local/ate?sslmode=disable&password=s3cr3t", pg,
         "postgres://ate@db.local/ate?sslmode=disable&password=s3cr3t",
         "postgres://ate@db.local/ate?sslmode=disable&password=***", nullptr},
        {"postgresql://ate:s3@cr3t@db.local/ate", pg,
         "postgresql://ate:s3@cr3t@db.local/ate?application_name=ate-test",
         "postgresql://ate:***@db.local/ate", nullptr},
        {"postgresql://db.local/ate", pg, "postgresql://db.local/ate?application_name=ate-test",
         "postgresql://db.local/ate", nullptr},
        {"postgresql:host=/run/pg dbname=ate password=s3cr3t", pg,
         "host=/run/pg dbname=ate password=s3cr3t application_name=ate-test",
         "postgresql:host=/run/pg dbname=ate password=***", nullptr},
        {"postgresql:PASSWORD = 's3 cr\\'3t' user=ate application_name=x", pg,
         "PASSWORD = 's3 cr\\'3t' user=ate application_name=x",
         "postgresql:PASSWORD = *** user=ate application_name=x", nullptr},
        {"postgresql:sslpassword=s3cr3t dbname=ate", pg,
         "sslpassword=s3cr3t dbname=ate application_name=ate-test",
         "postgresql:sslpassword=*** dbname=ate", nullptr},
        {"mysql://ate:s3cr3t@db.local/ate", pg, "", "", "Unknown database \"mysql://ate:***@"},
        {"oracle:user=ate password=s3cr3t", pg, "", "", "Unknown database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        try {
            const atesql::SqlLocation l = atesql::ParseLocation(c.location, "ate-test");
            ASSERT_EQ(c.error, nullptr);
            EXPECT_EQ(l.dialect->backend, c.backend);
            EXPECT_EQ(l.connect, c.connect);
            EXPECT_EQ(l.display, c.display);
            EXPECT_EQ(l.display.find("cr3t"), std::string::npos);
        } catch (const atesql::ESqlError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("cr3t"), std::string::npos) << e.what();
        }
    }
}

// A database that cannot be opened is named in the message, without its password; a read-only
// SQLite connection does not create the file.
TEST(SqlLocation, OpeningFailuresNameTheDatabaseWithoutItsPassword) {
    const std::string missing = (std::filesystem::temp_directory_path() /
                                 ("ate_sql_missing_" + std::to_string(::getpid()) + ".db"))
                                    .string();
    struct Case {
        std::string location;
        SqlAccess access;
        std::string expected;
    } cases[] = {
        {"sqlite:" + missing, SqlAccess::ReadOnly, "Cannot open the database sqlite:" + missing},
        {"postgresql://ate:s3cr3t@127.0.0.1:1/ate", SqlAccess::ReadOnly,
         "Cannot open the database postgresql://ate:***@127.0.0.1:1/ate: "},
        {"postgresql:host=127.0.0.1 port=1 password=s3cr3t", SqlAccess::ReadWrite,
         "Cannot open the database postgresql:host=127.0.0.1 port=1 password=***: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const atesql::SqlLocation l = atesql::ParseLocation(c.location, "ate-test");
        try {
            atesql::OpenSqlSession(*l.dialect, l.connect, l.display, c.access);
            ADD_FAILURE() << "opened";
        } catch (const atesql::ESqlError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
            EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
