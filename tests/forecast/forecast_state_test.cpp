// The forecast page's state through the headless screen: which class commands a current row
// switches on (only while the page is shown), which columns and rows can be typed into, and the
// segment's flight state taken from the flight data whenever it is loaded.
#include "forecast_fixture.h"

namespace forecast_tests {
namespace {

class ForecastStateTest : public ForecastScreen {
protected:
    void SetUp() override {
        ForecastScreen::SetUp();
        FlightCapacity("01", 500, 0);
        Sql("INSERT INTO CLASSECIA VALUES ('0003', '03', 'TEC', 'Técnica', '3')");
        Sql("INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
            "QTTOTPAXAT, QTPAXSBY) VALUES ('0001', '0003', '1234', '01', :d, '03', 2, 0)",
            {Variant::FromDateTime(FixtureDay())});
        // C's only service is cancelled.
        Sql("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
            "NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, IDTIPSCBOSP) VALUES ('0001', '0003', "
            "'1234', '01', :d, 2, '02', 'S001', '3', '1')",
            {Variant::FromDateTime(FixtureDay())});
    }
    // "alter,delete,cancel" of the commands switched on.
    std::string Commands() {
        std::string text;
        if (Frm().mnuAlterar->Enabled())
            text += "alter,";
        if (Frm().mnuExcluir->Enabled())
            text += "delete,";
        if (Frm().mnuCancelClass->Enabled() && Frm().sbtCancelClass->Enabled())
            text += "cancel,";
        return text;
    }
    TColumn& ClassColumn() { return Frm().dbgPadrao->Columns()[0]; }
    bool GridEdits() { return (Frm().dbgPadrao->Options() & dgEditing) != 0; }
};

TEST_F(ForecastStateTest, TheCurrentRowSetsTheClassCommandsAndWhetherTheGridEdits) {
    Open();
    struct Case {
        const char* cls;
        const char* commands;
        bool edits;
    };
    const Case cases[] = {
        {"01", "alter,delete,cancel,", true},  // normal services
        {"02", "delete,", false},              // cancelled services
        {"03", "alter,delete,cancel,", false}, // crew: fixed once stored
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Cds().Locate("CDCLASSE", c.cls));
        EXPECT_EQ(Commands(), c.commands) << c.cls;
        EXPECT_EQ(GridEdits(), c.edits) << c.cls;
    }
    // While a row is inserted the grid edits and the class column takes typing and the search.
    ASSERT_TRUE(Cds().Locate("CDCLASSE", "02"));
    EXPECT_TRUE(ClassColumn().ReadOnly());
    EXPECT_EQ(ClassColumn().ButtonStyle(), TColumnButtonStyle::cbsAuto);
    ASSERT_TRUE(Act([&] { Cds().Append(); })) << Errors();
    EXPECT_TRUE(GridEdits());
    EXPECT_FALSE(ClassColumn().ReadOnly());
    EXPECT_EQ(ClassColumn().ButtonStyle(), TColumnButtonStyle::cbsEllipsis);
    EXPECT_FALSE(Frm().panPlaVooCia->Enabled());
    Cds().Cancel();
    EXPECT_TRUE(ClassColumn().ReadOnly());
    EXPECT_TRUE(Frm().panPlaVooCia->Enabled());
}

TEST_F(ForecastStateTest, AlterPutsTheRowInEditOnThePassengers) {
    Open();
    Frm().dbgPadrao->SetSelectedIndex(0);
    EXPECT_TRUE(Act([&] { Frm().sbtAlterar->UserClick(); })) << Errors();
    EXPECT_EQ(Cds().State(), TDataSetState::dsEdit);
    ASSERT_NE(Frm().dbgPadrao->SelectedField(), nullptr);
    EXPECT_EQ(Frm().dbgPadrao->SelectedField()->FieldName(), "QTTOTPAXAT");
    Cds().Cancel();
}

TEST_F(ForecastStateTest, AReloadFromAnotherPageLeavesTheClassCommandsAlone) {
    Open();
    Frm().MostraPagina(Frm().tshServico);
    Frm().HabilitaComando(Frm().mnuCancelClass, false);
    // The forecast moves to another row while the services are shown.
    Cds().Last();
    Cds().First();
    EXPECT_FALSE(Frm().mnuCancelClass->Enabled());
    Frm().MostraPagina(Frm().tshPadrao);
    Cds().Last();
    Cds().First();
    EXPECT_TRUE(Frm().mnuCancelClass->Enabled());
}

TEST_F(ForecastStateTest, TheSegmentTakesTheFlightStateOfTheFlightDataJustLoaded) {
    Open();
    // Cancelled by someone else a minute ago; the flight page reads the flight data again.
    Sql("UPDATE PLANOVOO SET IDSITABASPV = '3', HRPREVDECPV = '1000' WHERE NRVOO = '1234' AND "
        "CDTRECHO = '01'");
    Frm().MostraPagina(Frm().tshTrocaPref);
    ASSERT_NE(Frm().TrechoSelecionado(), nullptr);
    EXPECT_EQ(Frm().TrechoSelecionado()->IDSITABASPV, "3");
    EXPECT_EQ(Frm().TrechoSelecionado()->HRPREVDECPV, "1000");
    Frm().MostraPagina(Frm().tshPadrao);
    ClearMessages();
    ASSERT_TRUE(Cds().Locate("CDCLASSE", "01"));
    const int posts = Calls("SetPrevisaoPax");
    Cds().Edit();
    Cds().FieldByName("QTTOTPAXAT").SetAsFloat(160);
    EXPECT_FALSE(Act([&] { Cds().Post(); }));
    EXPECT_EQ(Errors(), Seen({"!nao_manut_voocancel"}));
    EXPECT_EQ(Calls("SetPrevisaoPax"), posts);
}

TEST_F(ForecastStateTest, AfterAGridDeletionRegenerationFollowsWhetherRowsRemain) {
    Open();
    ASSERT_TRUE(Cds().Locate("CDCLASSE", "03"));
    Dialogs().AnswerYes();
    EXPECT_TRUE(Act([&] { Cds().Delete(); })) << Errors();
    EXPECT_TRUE(Frm().mnuRegerarPlanodeVoo->Enabled());
    EXPECT_EQ(Frm().mnuRegerarPlanodeVoo->Enabled(), Frm().sbtRegeraPlano->Enabled());
    EXPECT_EQ(Stored("03"), "none");
}

} // namespace
} // namespace forecast_tests
