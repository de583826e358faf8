// The plan reads' packets against the schema, through SQLite's description of the server's own
// SELECTs: each column read straight from a table is the field at its position (the column of
// the field's name, when the table has one), and the column's declared type fits the field: a
// number or a date-time column for those kinds, a text column no wider than the field (a stored
// text always fits).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "appserver/methods_plan_reads.h"
#include "appserver/server.h"
#include "contract/packets.h"
#include "test_support.h"

namespace testing_appserver {
namespace {

// Why a column of `declared` type cannot hold the field, or "" when it can.
std::string Misfit(const contract::Field& field, std::string declared) {
    for (char& c : declared)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    switch (field.kind) {
    case FieldKind::Text: {
        if (declared.rfind("VARCHAR(", 0) != 0)
            return "a text field read from a " + declared + " column";
        const int width = std::stoi(declared.substr(8));
        return width <= field.size ? ""
                                   : "a " + declared + " column is wider than the field's " +
                                         std::to_string(field.size);
    }
    case FieldKind::DateTime:
        return declared == "TIMESTAMP" || declared == "DATE"
                   ? ""
                   : "a date-time field read from a " + declared + " column";
    default:
        return declared.rfind("DOUBLE", 0) == 0 || declared == "INTEGER" ||
                       declared.rfind("NUMERIC", 0) == 0
                   ? ""
                   : "a number field read from a " + declared + " column";
    }
}

// Does the table have a column of that name?
bool HasColumn(sqlite3* db, const char* table, const char* column) {
    return sqlite3_table_column_metadata(db, nullptr, table, column, nullptr, nullptr, nullptr,
                                         nullptr, nullptr) == SQLITE_OK;
}

TEST(ContractSchemaTest, EachReadsColumnsAreTheirFieldsAndFitThem) {
    TestDatabase database("sqlite");
    appserver::CreateDatabase(database.Location());
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(database.Location().substr(7).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    for (const appserver::PlanReadSelect& read : appserver::PlanReadSelects()) {
        SCOPED_TRACE(read.name);
        sqlite3_stmt* select = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, read.sql->c_str(), -1, &select, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        const contract::Packet& packet = *read.packet;
        EXPECT_EQ(sqlite3_column_count(select), static_cast<int>(packet.fields.size()));
        int stored = 0;
        for (int i = 0;
             i < sqlite3_column_count(select) && i < static_cast<int>(packet.fields.size()); ++i) {
            const contract::Field& field = packet.fields[i];
            SCOPED_TRACE(field.name);
            const char* table = sqlite3_column_table_name(select, i);
            const char* column = sqlite3_column_origin_name(select, i);
            if (!table || !column)
                continue; // derived from an expression
            ++stored;
            // Another column than the field's own, when the table has that one too, is a slip.
            if (std::string(column) != field.name) {
                EXPECT_FALSE(HasColumn(db, table, field.name))
                    << "column " << i + 1 << " reads " << table << "." << column;
            }
            const char* declared = nullptr;
            ASSERT_EQ(sqlite3_table_column_metadata(db, nullptr, table, column, &declared, nullptr,
                                                    nullptr, nullptr, nullptr),
                      SQLITE_OK);
            EXPECT_EQ(Misfit(field, declared ? declared : ""), "") << table << "." << column;
        }
        EXPECT_GT(stored, 0);
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
}

} // namespace
} // namespace testing_appserver
