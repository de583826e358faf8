// Every query the screens build is one the application server ships (contract/queries.h and
// the report definitions): its text, dialect and declared fields. (The host's own queries take
// their texts from contract/queries.h.) A query changed on one side
// only fails here, not at an operator's desk.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "appserver/methods_query.h"
#include "module/host/query/adoibquery.h"
#include "module/host/report/report_definition.h"
#include "operations/frm_conf_oper.h"
#include "reports/frm_rel_voo_can.h"
#include "support/screen_fixture.h"

namespace {

using namespace fixture;

class ShippedQueriesTest : public ScreenTest {
protected:
    // Each query among the form's components against the statement the server ships.
    void CheckQueries(TComponent& form, const std::string& formName) {
        for (TComponent* component : form.Components()) {
            auto* query = dynamic_cast<TADOIBQuery*>(component);
            if (!query)
                continue;
            SCOPED_TRACE(formName + "." + query->Name());
            const TSQLText& text = query->ActiveText();
            const auto dialect =
                &text == &query->SQL ? contract::SqlText::Default : contract::SqlText::Oracle;
            const appserver::ShippedStatement* statement =
                appserver::FindStatement(text.Text(), dialect);
            ASSERT_NE(statement, nullptr) << text.Text();
            EXPECT_EQ(statement->query, formName + "." + query->Name());
            EXPECT_EQ(statement->fields, query->FieldDefs());
            seen.insert(statement->query);
        }
    }
    std::set<std::string> seen; // the statements the screens' queries are
};

TEST_F(ShippedQueriesTest, EveryQueryOfTheScreensIsAShippedStatement) {
    OpenPlain();
    CheckQueries(Frm(), "frmAlteraPlano");
    TfrmConfOper confOper(nullptr);
    CheckQueries(confOper, "frmConfOper");
    TfrmRelVooCan relVooCan(nullptr);
    CheckQueries(relVooCan, "frmRelVooCan");
    // Each statement of the screens in the contract's table is built by one of them (the
    // host's own, "ate-host.", are its code's constants).
    std::set<std::string> shipped;
    for (const contract::Statement& s : contract::Statements)
        if (std::string(s.query).rfind("ate-host.", 0) != 0)
            shipped.insert(s.query);
    EXPECT_EQ(seen, shipped);

    // The shipped report definition's query.
    std::ifstream in(std::string(ATE_SOURCE_DIR) + "/reports/Ate015.json");
    std::stringstream json;
    json << in.rdbuf();
    const TReportDefinition definition = ParseReportDefinition(json.str());
    const appserver::ShippedStatement* report =
        appserver::FindStatement(definition.sql, contract::SqlText::Default);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->query, "relatório Ate015");
}

} // namespace
