// Header behaviour that nothing else shows when it breaks: the branch list after a validated
// branch, a cancelled flight list with a number typed, an airline field left with no branch,
// and the busy animation each kind of work shows.
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

class HeaderRegressionsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
        Type(*Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", FixtureDay()));
    }
};

TEST_F(HeaderRegressionsTest, TheBranchListAfterAValidatedBranchListsEveryBranch) {
    Type(*Frm().medFilial, "2");
    Frm().depPlanoVoo->UserFocus(); // validated: the query holds branch 0002 only
    ASSERT_EQ(Frm().edtFilial->Text(), "Salvador") << Errors();
    Dialogs().PickWhere("CDFILIAL", "0001");
    ASSERT_TRUE(Frm().btpFilial->UserClick()) << Errors();
    EXPECT_EQ(Dialogs().Trace(), "list:Filial[2]=1;");
    EXPECT_EQ(Frm().medFilial->Text(), "0001");
    EXPECT_EQ(Frm().edtFilial->Text(), "Recife");
}

TEST_F(HeaderRegressionsTest, ACancelledFlightListKeepsTheNumberTyped) {
    Type(*Frm().medSgCia, "G3");
    Frm().medNrVoo->UserFocus();
    Frm().medNrVoo->UserType("2468"); // typed, the field not left
    Dialogs().CancelList();
    ASSERT_TRUE(Frm().btpVoo->UserClick()) << Errors();
    EXPECT_EQ(Frm().medNrVoo->Text(), "2468");
    EXPECT_TRUE(Frm().cdsVoo->IsEmpty()); // no flight was loaded before the list
    // Leaving the field checks the number typed and loads its segments.
    Frm().cbbTrecho->UserFocus();
    EXPECT_EQ(Segments(), "[REC - SSA];SSA - REC;REC - SSA;");
    EXPECT_EQ(Errors(), "list:Vôo(s)[4]=0;");
}

TEST_F(HeaderRegressionsTest, LeavingAnEmptyAirlineFieldWithNoBranchShowsNothing) {
    Frm().medFilial->UserFocus();
    Frm().medFilial->SelectAll();
    Frm().medFilial->UserKey(VK_DELETE);
    Frm().medSgCia->UserFocus();
    Frm().medNrVoo->UserFocus();
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(FocusedName(), "medNrVoo");
    EXPECT_EQ(Calls("GetCompanhia"), 0);
}

TEST_F(HeaderRegressionsTest, FieldChecksShowBusyKindOneAndThePlanLoadKindSix) {
    struct Case {
        const char* name;
        std::function<void(HeaderRegressionsTest&)> act;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"airline checked",
         [](HeaderRegressionsTest& t) {
             Type(*t.Frm().medSgCia, "G3");
             t.Frm().medNrVoo->UserFocus();
         },
         {1}},
        {"flight checked, segments loaded",
         [](HeaderRegressionsTest& t) {
             Type(*t.Frm().medNrVoo, "1234");
             t.Frm().cbbTrecho->UserFocus();
         },
         {1, 1}},
        {"plan loaded", [](HeaderRegressionsTest& t) { ASSERT_TRUE(t.LeaveHeader()); }, {1, 1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        c.act(*this);
        EXPECT_EQ(Dialogs().BusyKinds(), c.kinds) << Errors();
        EXPECT_EQ(ShowAviDepth(), 0);
    }
}

} // namespace
