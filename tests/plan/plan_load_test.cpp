// The operator picks a plan in the header and sees it: forecast and flight data on leaving the
// header, services and flight data again on entering their pages; entering the header closes
// the plan again.
#include "support/screen_fixture.h"

namespace {

using fixture::ScreenTest;

class PlanLoadTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
    }
    bool PlanClosed() {
        return !Frm().cdsPrevisaoPax->Active() && !Frm().cdsServPlano->Active() &&
               !Frm().cdsPlanoVoo->Active() && !Frm().cdsLogPrevPax->Active();
    }
};

TEST_F(PlanLoadTest, TheChosenSegmentsForecastAndFlightDataComeFromTheServer) {
    EnterKey("1", "g3", "1234");
    EXPECT_EQ(Frm().medFilial->Text(), "0001");
    EXPECT_EQ(Frm().edtFilial->Text(), "Recife");
    EXPECT_EQ(Frm().medSgCia->Text(), "G3");
    EXPECT_EQ(Segments(), "[REC - SSA];SSA - FOR;FOR - GRU;");
    ASSERT_TRUE(Frm().cbbTrecho->UserSelect(1));
    EXPECT_EQ(Calls("GetDados"), 0); // choosing a segment loads nothing by itself
    ASSERT_TRUE(LeaveHeader()) << Errors();

    EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT", "CDTRECHO", "STSERVICO"}),
              "Y,140,02,Pe");
    EXPECT_EQ(Rows(*Frm().cdsPlanoVoo, {"CDTRECHO", "HRPREVDECPV", "IDSITABASPV", "SGEQUIP"}),
              "02,1200,3,B738");
    EXPECT_EQ(Frm().dtsPadrao->DataSet(), Frm().cdsPrevisaoPax);
    EXPECT_EQ(Frm().dbgPadrao->DataSet(), Frm().cdsPrevisaoPax);
    EXPECT_EQ(Frm().dbgPadrao->DataSet()->RowsShown(), 1);
    EXPECT_EQ(Calls("GetDados"), 1);
    EXPECT_TRUE(Frm().mnuServico->Enabled());
    EXPECT_TRUE(Frm().btnPesqPrefixo->Enabled());
    EXPECT_TRUE(Frm().btnPesqEquip->Enabled());
    EXPECT_EQ(Errors(), "");
}

TEST_F(PlanLoadTest, PagesLoadTheirSetsOnEveryEntryAndTheHeaderClosesThem) {
    EnterKey("1", "G3", "1234");
    ASSERT_TRUE(LeaveHeader()) << Errors();
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
    EXPECT_EQ(Calls("GetServPlano"), 1);
    EXPECT_EQ(Rows(*Frm().cdsServPlano, {"CDARVSERV", "SGCLASSE", "QTATUAPRODSP", "SERVICO"}),
              "1.01.001,Y,150,1.01.001 - Refeição quente");
    EXPECT_EQ(Frm().dtsPadrao->DataSet(), Frm().cdsServPlano);
    EXPECT_TRUE(Frm().mnuServico->Checked());

    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(0));
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1));
    EXPECT_EQ(Calls("GetServPlano"), 2);
    EXPECT_EQ(Calls("GetDados"), 1); // page 0 loads nothing

    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(2));
    EXPECT_EQ(Calls("GetPlanoVoo"), 1);
    EXPECT_EQ(Frm().dtsPadrao->DataSet(), Frm().cdsPlanoVoo);
    // The page items do the same.
    ASSERT_TRUE(Frm().mnuPrevPax->UserClick());
    EXPECT_EQ(Frm().pgcPadrao->ActivePage(), Frm().tshPadrao);
    EXPECT_TRUE(Frm().mnuPrevPax->Checked());
    EXPECT_FALSE(Frm().mnuTrocaPref->Checked());
    ASSERT_TRUE(Frm().mnuTrocaPref->UserClick());
    EXPECT_EQ(Frm().pgcPadrao->ActivePage(), Frm().tshTrocaPref);
    EXPECT_EQ(Calls("GetPlanoVoo"), 2);
    EXPECT_EQ(Rows(*Frm().cdsPlanoVoo, {"NRVOO", "CDTRECHO", "SGPREFIXO"}), "1234,01,PR-GUA");

    // Back into the header: the plan is closed and page 0 is shown.
    Frm().HabilitaComando(Frm().mnuExcluiVoo, true);
    ASSERT_TRUE(Frm().medSgCia->UserFocus());
    EXPECT_TRUE(PlanClosed());
    EXPECT_EQ(Frm().pgcPadrao->ActivePage(), Frm().tshPadrao);
    EXPECT_EQ(Frm().dtsPadrao->DataSet(), Frm().cdsPrevisaoPax);
    EXPECT_FALSE(Frm().mnuExcluiVoo->Enabled());
    EXPECT_FALSE(Frm().sbtExcluiVoo->Enabled());
    // The list still has segments, but the services and flight pages need the forecast's rows.
    EXPECT_TRUE(Frm().mnuPrevPax->Enabled());
    EXPECT_FALSE(Frm().mnuServico->Enabled());
    EXPECT_FALSE(Frm().mnuTrocaPref->Enabled());
    EXPECT_EQ(Errors(), "");
}

TEST_F(PlanLoadTest, WithoutASegmentNothingIsAskedAndThePlanStaysClosed) {
    // A flight the server lists without any segment.
    EnterKey("1", "G3", "7777");
    EXPECT_EQ(Calls("GetVooTrecho"), 1);
    EXPECT_EQ(Segments(), "");
    ASSERT_TRUE(LeaveHeader()) << Errors();
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(2)) << Errors();
    EXPECT_EQ(Calls("GetDados") + Calls("GetServPlano") + Calls("GetPlanoVoo"), 0);
    EXPECT_TRUE(PlanClosed());
    EXPECT_FALSE(Frm().mnuPrevPax->Enabled());
    EXPECT_EQ(Frm().medSgCia->Font().Color(), clWindowText);
    EXPECT_EQ(Errors(), "");

    // A flight typed over a loaded one empties the list, and the page items go off with it:
    // the services page is neither shown nor asked for.
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(0));
    Type(*Frm().medNrVoo, "1234");
    Frm().cbbTrecho->UserFocus();
    ASSERT_TRUE(LeaveHeader()) << Errors();
    EXPECT_TRUE(Frm().mnuServico->Enabled());
    Type(*Frm().medNrVoo, "5");
    EXPECT_EQ(Segments(), "");
    EXPECT_FALSE(Frm().mnuPrevPax->Enabled());
    EXPECT_FALSE(Frm().mnuServico->Enabled());
    Frm().mnuServico->UserClick();
    EXPECT_EQ(Frm().pgcPadrao->ActivePage(), Frm().tshPadrao);
    EXPECT_EQ(Calls("GetServPlano"), 0);
    EXPECT_TRUE(PlanClosed());
    EXPECT_EQ(Errors(), "");
}

TEST_F(PlanLoadTest, AServerFailureWhileLeavingTheHeaderHidesTheBusyAnimation) {
    EnterKey("1", "G3", "1234");
    server_->Stop();
    EXPECT_FALSE(LeaveHeader());
    ASSERT_EQ(HeadlessUI().ShownErrors().size(), 1u) << Errors();
    EXPECT_NE(HeadlessUI().ShownErrors()[0].find(std::to_string(server_->Port())),
              std::string::npos)
        << Errors();
    EXPECT_EQ(ShowAviDepth(), 0);
    EXPECT_TRUE(PlanClosed());
    EXPECT_TRUE(Frm().panPlaVooCia->ContainsControl(Focused())) << FocusedName();
}

} // namespace
