// The shipped report over the demo data: the demo's cancelled plans of both kinds show.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "reports/frm_rel_voo_can.h"
#include "reports/report_fixture.h"

namespace {

using namespace reports_fixture;

TEST_F(ReportTest, TheDemoWeekHasCancelledPlansOfBothKinds) {
    // The demo gets a database file of its own next to the report folder, apart from the fixture's
    // rows.
    std::filesystem::path dir = db_->ReportFolder().parent_path() / "demo";
    std::filesystem::create_directories(dir);
    const std::string demo = "sqlite:" + (dir / "demo.db").string();
    appserver::CreateDatabase(demo);
    appserver::LoadDemoData(demo, "demo-password-for-this-test", Day());
    // Takes the password the data was loaded with, and comes before the form is created so that
    // the form works on the demo data.
    Serve(demo, "demo-password-for-this-test");

    auto& form = CreateForm<TfrmRelVooCan>(nullptr);
    form.Show();
    form.depDtIniPV->SetDate(Day(-3));
    form.depDtFinPV->SetDate(Day(3));
    Dialogs_().Reset();
    form.sbtPreview->UserClick();
    // Stops the test here when no report was shown, as the next line reads the first entry.
    ASSERT_EQ(Dialogs_().ShownDialogs().size(), 1u) << Dialogs_().Trace();
    const DataPacket& rows = Dialogs_().ShownDialogs()[0].report.rows;
    // A set, because a flight with several rows should count once and the order does not matter
    // here.
    std::set<std::string> plans;
    for (const PacketRow& r : rows.rows)
        plans.insert(r.values[rows.FieldIndex("NRVOO")].AsString() + " " +
                     r.values[rows.FieldIndex("DSSITUACAO")].AsString());
    EXPECT_EQ(plans,
              (std::set<std::string>{"1555 Cancelado", "2710 Cancelado", "8090 Canc.c/ cobrança"}));
    form.Close();
}

} // namespace
