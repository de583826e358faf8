// The screen's commands as the operator finds them: which pages, commands and header controls
// each page, state of its set and current row leave usable (menu entries and toolbar buttons
// alike), and the screen's own include, delete and confirm steps.
#include "forecast/forecast_fixture.h"

namespace {

using fixture::FixtureDay;
using forecast_tests::ForecastScreen;

// SetUp adds two services to the base fixture's data and then opens the screen, so the rows are
// there when it loads. Usable() condenses the enabled state of pages, menu entries, toolbar
// buttons and header into one line of text, and the table test brings the screen into one
// situation after another and compares that line. The other tests perform include and delete steps
// and check the data set, the shown errors and the number of server calls.
class ScreenCommandsTest : public ForecastScreen {
public: // the case tables drive the screen through these
    void SetUp() override {
        ForecastScreen::SetUp();
        // C's only service is cancelled (the class shows "Ca"); Y's second service was issued
        // in a delivery.
        const Variant day = Variant::FromDateTime(FixtureDay());
        // This row is item 2, in class 02; the next insert adds item 3, in class 01. The cases
        // find services by item number and classes by code, so these values have to agree with the
        // Locate calls below.
        Sql("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
            "NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, IDTIPSCBOSP) VALUES ('0001', '0003', "
            "'1234', '01', :d, 2, '02', 'S001', '3', '1')",
            {day});
        Sql("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
            "NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, IDTIPSCBOSP) VALUES ('0001', '0003', "
            "'1234', '01', :d, 3, '01', 'S001', '2', '1')",
            {day});
        Open();
    }
    // What is usable: "pages:012 include,alter,... header,branch"; a toolbar button that does
    // not follow its menu entry is named with "!".
    std::string Usable() {
        TfrmAlteraPlano& f = Frm();
        std::string text = "pages:";
        // Writes the index of each enabled page: "012" when all three can be opened, "0" when only
        // the first can.
        for (int i = 0; i < 3; ++i)
            text += f.pgcPadrao->Pages(i)->Enabled() ? std::to_string(i) : "";
        text += " items:";
        TMenuItem* items[] = {f.mnuPrevPax, f.mnuServico, f.mnuTrocaPref};
        for (int i = 0; i < 3; ++i)
            text += items[i]->Enabled() ? std::to_string(i) : "";
        text += " ";
        const std::pair<TMenuItem*, const char*> commands[] = {
            {f.mnuIncluir, "include"},
            {f.mnuAlterar, "alter"},
            {f.mnuExcluir, "delete"},
            {f.mnuLocalizar, "locate"},
            {f.mnuConfirmar, "confirm"},
            {f.mnuCancelar, "cancel"},
            {f.mnuVerificar, "verify"},
            {f.mnuCancelClass, "cancelClass"},
            {f.mnuCancelServ, "cancelServ"},
            {f.mnuExcluiVoo, "deleteFlight"},
            {f.mnuRegerarPlanodeVoo, "regenerate"}};
        for (const auto& [entry, name] : commands) {
            // A name is written when either the entry or its button is enabled, so a disagreement
            // cannot go unseen: a disabled alter entry with an enabled button gives "!alter,". An
            // entry without a button is judged on its own.
            if (f.ButtonOf(entry) && f.ButtonOf(entry)->Enabled() != entry->Enabled())
                text += "!";
            if (entry->Enabled() || (f.ButtonOf(entry) && f.ButtonOf(entry)->Enabled()))
                text += std::string(name) + ",";
        }
        // The header counts as usable only if the panel and the controls tested inside it are all
        // enabled.
        if (f.panPlaVooCia->Enabled() && f.medSgCia->Enabled() && f.cbbTrecho->Enabled())
            text += "header,";
        if (f.medFilial->Enabled() && f.btpFilial->Enabled())
            text += "branch,";
        return text;
    }
    // A failed assertion leaves only this method, not its caller, but it still marks the test as
    // failed.
    void Page(int index) { ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(index)) << Errors(); }
};

TEST_F(ScreenCommandsTest, EachPageStateAndRowLeavesItsCommands) {
    struct Case {
        const char* what;
        std::function<void(ScreenCommandsTest&)> reach;
        const char* usable;
    };
    // The cases run in order on one open screen. The first locates no row and so relies on the one
    // the set stands on after opening; it has to stay ahead of the case that moves to class 02.
    const Case cases[] = {
        {"forecast, class with its services", [](ScreenCommandsTest& t) { t.Page(0); },
         "pages:012 items:012 include,alter,delete,locate,verify,cancelClass,deleteFlight,"
         "regenerate,header,branch,"},
        {"forecast, class cancelled",
         [](ScreenCommandsTest& t) {
             t.Page(0);
             // Class 02 has nothing but a cancelled service, so alter and cancelClass drop out
             // while delete stays.
             ASSERT_TRUE(t.Cds().Locate("CDCLASSE", "02"));
         },
         "pages:012 items:012 include,delete,locate,verify,deleteFlight,regenerate,header,"
         "branch,"},
        {"forecast, a class being inserted",
         [](ScreenCommandsTest& t) {
             t.Page(0);
             // With a row pending, only the page being edited and the confirm and cancel commands
             // are left; even the header is locked.
             ASSERT_TRUE(t.Act([&] { t.Frm().sbtIncluir->UserClick(); })) << t.Errors();
         },
         "pages:0 items:0 confirm,cancel,"},
        {"services, a pending service",
         [](ScreenCommandsTest& t) {
             t.Page(1);
             ASSERT_TRUE(t.Frm().cdsServPlano->Locate("NRITEMPLANSP", 1));
         },
         "pages:012 items:012 include,alter,locate,verify,cancelServ,deleteFlight,regenerate,"
         "header,branch,"},
        {"services, a service issued in a delivery",
         [](ScreenCommandsTest& t) {
             t.Page(1);
             // For the issued item 3, alter and cancelServ disappear, which the pending item 1
             // still offered.
             ASSERT_TRUE(t.Frm().cdsServPlano->Locate("NRITEMPLANSP", 3));
         },
         "pages:012 items:012 include,locate,verify,deleteFlight,regenerate,header,branch,"},
        {"services, a service being altered",
         [](ScreenCommandsTest& t) {
             t.Page(1);
             ASSERT_TRUE(t.Frm().cdsServPlano->Locate("NRITEMPLANSP", 1));
             ASSERT_TRUE(t.Act([&] { t.Frm().sbtAlterar->UserClick(); })) << t.Errors();
         },
         "pages:1 items:1 confirm,cancel,"},
        {"flight data", [](ScreenCommandsTest& t) { t.Page(2); },
         "pages:012 items:012 alter,verify,deleteFlight,regenerate,header,branch,"},
        {"flight data being altered",
         [](ScreenCommandsTest& t) {
             t.Page(2);
             ASSERT_TRUE(t.Act([&] { t.Frm().sbtAlterar->UserClick(); })) << t.Errors();
         },
         "pages:2 items:2 confirm,cancel,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.reach(*this);
        // Read before the cancel click below, which would end the pending state being checked.
        EXPECT_EQ(Usable(), c.usable);
        // Ends the insert or edit a case may have left open. Otherwise the next case could not
        // change page, because the other pages are disabled while a row is pending.
        ASSERT_TRUE(Act([&] { Frm().sbtCancelar->UserClick(); })) << Errors();
        EXPECT_EQ(Errors(), "");
    }
}

TEST_F(ScreenCommandsTest, WithoutForecastRowsOnlyTheForecastPageAndFlightDeletionRemain) {
    Sql("DELETE FROM SERVPLANO WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    Sql("DELETE FROM PREVISAOPAX WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    // The rows were deleted directly in the database, behind the open screen; verify makes the
    // screen load them again.
    ASSERT_TRUE(Act([&] { Frm().sbtVerificar->UserClick(); })) << Errors();
    EXPECT_TRUE(Cds().IsEmpty());
    // Include stays so that a first class can be entered, and the flight itself can still be
    // deleted. Alter, delete, locate and regenerate are gone.
    EXPECT_EQ(Usable(), "pages:0 items:0 include,verify,deleteFlight,header,branch,");
    // Fails only if the selection is reported as done and the service page is then the active one;
    // the selection is attempted first, as && evaluates from left to right.
    EXPECT_FALSE(Frm().pgcPadrao->UserSelectPage(1) &&
                 Frm().pgcPadrao->ActivePage() == Frm().tshServico);
}

TEST_F(ScreenCommandsTest, IncludeTwiceLeavesOnePendingRow) {
    const std::string before = Rows(Cds(), {"SGCLASSE"});
    ASSERT_TRUE(Act([&] { Frm().sbtIncluir->UserClick(); })) << Errors();
    EXPECT_EQ(Cds().State(), TDataSetState::dsInsert);
    // A mark on the pending row: if the second include started a new row, the 7 would be lost.
    Cds().FieldByName("QTTOTPAXAT").SetAsFloat(7);
    // Include again through the menu while the row is pending: the same row stays, unposted.
    ASSERT_TRUE(Act([&] { Frm().mnuIncluir->Click(); })) << Errors();
    EXPECT_EQ(Cds().State(), TDataSetState::dsInsert);
    EXPECT_EQ(Cds().FieldByName("QTTOTPAXAT").AsFloat(), 7);
    // No call to the server means that the second include did not post the first row.
    EXPECT_EQ(Calls("SetPrevisaoPax"), 0);
    ASSERT_TRUE(Act([&] { Frm().sbtCancelar->UserClick(); })) << Errors();
    // Cancelling takes the pending row out, so the list of classes reads as it did before the
    // first include.
    EXPECT_EQ(Rows(Cds(), {"SGCLASSE"}), before);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ScreenCommandsTest, DeleteOnTheFlightPageDoesNothing) {
    Page(2);
    // Sums the calls made so far to the three deleting server methods; the comparison below uses
    // the difference, so earlier calls do no harm.
    const int calls = Calls("DelPlanoVoo") + Calls("DelClasseServPlano") + Calls("ExcluiServico");
    // The handler is called directly with the menu entry as sender, because delete is disabled on
    // this page and a click would not reach it.
    ASSERT_TRUE(Act([&] { Frm().sbtExcluirClick(Frm().mnuExcluir); })) << Errors();
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Calls("DelPlanoVoo") + Calls("DelClasseServPlano") + Calls("ExcluiServico"), calls);
    EXPECT_EQ(Rows(*Frm().cdsPlanoVoo, {"NRVOO", "CDTRECHO"}), "1234,01");
}

} // namespace
