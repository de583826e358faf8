// The shipped query of the cancelled flight plans report on every database backend: the
// chosen airlines and situations are tested inside the query, from bound parameters.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host_query/suite_database.h"
#include "module/host/query/adoibquery.h"
#include "module/host/query/direct/sql_query_database.h"
#include "module/host/report/report_definition.h"
#include "reports/report_fixture.h"

namespace {

using namespace reports_fixture;

// Runs once for each backend that Backends() returns, with the same fixture rows and the same
// expected plans.
class Ate015Query : public ::testing::TestWithParam<Backend> {};

// The SQL is taken from the report definition in the source tree, so a change to that file is
// tested here without a copy to keep in step.
TEST_P(Ate015Query, ListsThePlansOfTheChosenAirlinesAndSituations) {
    SuiteDatabase db(GetParam().name);
    LoadReportFixture(db.Location());
    auto database = std::make_shared<TSqlQueryDatabase>(db.Location());
    std::ifstream in(std::string(ATE_SOURCE_DIR) + "/reports/Ate015.json");
    std::stringstream text;
    text << in.rdbuf();
    const TReportDefinition definition = ParseReportDefinition(text.str());

    struct Case {
        const char* what;
        // T means every airline; anything else is a list of codes separated by commas. A 0 in CA
        // or SE leaves that kind of plan out.
        std::string airlines;
        int CA, SE;
        std::vector<std::string> plans; // flight, class, service
    };
    // Codes must match whole: 000 is only the beginning of 0003 and finds nothing. The text with
    // quotes finds nothing either, because it is compared as a code and never becomes part of the
    // SQL.
    const Case cases[] = {
        {"every airline, both kinds",
         "T",
         3,
         4,
         {"1234 C S001", "1234 Y S001", "1234 Y S002", "5678 Y S001", "4321 Y S002"}},
        {"cancelled only", "T", 3, 0, {"1234 C S001", "1234 Y S001", "1234 Y S002", "4321 Y S002"}},
        {"with charge only", "T", 0, 4, {"5678 Y S001"}},
        {"a list", "0004", 3, 4, {"4321 Y S002"}},
        {"a list of two",
         "0004,0003",
         3,
         4,
         {"1234 C S001", "1234 Y S001", "1234 Y S002", "5678 Y S001", "4321 Y S002"}},
        {"a code that only begins like one", "000", 3, 4, {}},
        {"quotes stay a value", "0003' OR '1'='1", 3, 4, {}},
    };
    for (const Case& c : cases) {
        // A new query for each case, so no parameter value carries over.
        TADOIBQuery query;
        query.SetDatabase(database);
        query.SQL.Add(definition.sql);
        query.ParamByName("P_CDFILIAL").SetAsString("0001");
        query.ParamByName("DTINIPV").SetAsDateTime(Day(0));
        query.ParamByName("DTFINPV").SetAsDateTime(Day(1));
        query.ParamByName("CDCIA").SetAsString(c.airlines);
        query.ParamByName("CA").SetAsInteger(c.CA);
        query.ParamByName("SE").SetAsInteger(c.SE);
        // VA and PE go with SE: 5 and 6 when plans with charge are wanted, otherwise 0, the same
        // values the form sends.
        query.ParamByName("VA").SetAsInteger(c.SE ? 5 : 0);
        query.ParamByName("PE").SetAsInteger(c.SE ? 6 : 0);
        query.Open();
        std::vector<std::string> plans;
        for (query.First(); !query.Eof(); query.Next())
            plans.push_back(query.FieldByName("NRVOO").AsString() + " " +
                            query.FieldByName("SGCLASSE").AsString() + " " +
                            query.FieldByName("CDSERVICO").AsString());
        // Comparing vectors checks the order of the rows as well as their content.
        EXPECT_EQ(plans, c.plans) << GetParam().name << ": " << c.what;
        // Empty results and the cases that begin with another flight skip this check.
        if (!plans.empty() && plans[0] == "1234 C S001") {
            EXPECT_EQ(query.FieldByName("TRECHO").AsString(), "REC-SSA");
            EXPECT_EQ(query.FieldByName("NMFILIAL").AsString(), "Recife");
        }
    }
}

// The backend's name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Backends, Ate015Query, ::testing::ValuesIn(Backends()),
                         [](const auto& info) { return info.param.name; });

} // namespace
