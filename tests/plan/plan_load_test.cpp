// The operator picks a plan in the header and sees it: forecast and flight data on leaving the
// header, services and flight data again on entering their pages.
#include "support/screen_fixture.h"

namespace {

using fixture::ScreenTest;

class PlanLoadTest : public ScreenTest {};

TEST_F(PlanLoadTest, TheChosenSegmentsForecastAndFlightDataComeFromTheServer) {
    OpenPlain();
    EnterKey("1", "g3", "1234");
    EXPECT_EQ(Frm().medFilial->Text(), "0001");
    EXPECT_EQ(Frm().edtFilial->Text(), "Recife");
    EXPECT_EQ(Segments(), "[REC - SSA];SSA - FOR;FOR - GRU;");
    ASSERT_TRUE(Frm().cbbTrecho->UserSelect(1));
    ASSERT_TRUE(LeaveHeader()) << Errors();

    EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT", "CDTRECHO"}), "Y,140,02");
    EXPECT_EQ(Rows(*Frm().cdsPlanoVoo, {"CDTRECHO", "HRPREVDECPV", "IDSITABASPV", "SGEQUIP"}),
              "02,1200,3,B738");
    EXPECT_EQ(Frm().dtsPadrao->DataSet(), Frm().cdsPrevisaoPax);
    EXPECT_EQ(Frm().dbgPadrao->DataSet(), Frm().cdsPrevisaoPax);
    EXPECT_EQ(Calls("GetDados"), 1);
    EXPECT_EQ(Errors(), "");
}

} // namespace
