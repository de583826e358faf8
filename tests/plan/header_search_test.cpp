// The header's searches as the operator uses them: branch, airline and flight lists.
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

// Clicks the header's search buttons with the choice queued beforehand, since the list is answered
// during the click, and then checks the list offered and what the pick did to the fields. In the
// trace the brackets hold the number of rows offered, and the number after the equals sign is the
// position picked, with 0 for a cancelled list.
class HeaderSearchTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
        Type(*Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", FixtureDay()));
    }
};

TEST_F(HeaderSearchTest, TheBranchListShowsEveryBranchAndFillsCodeAndName) {
    Dialogs().PickWhere("CDFILIAL", "0002");
    ASSERT_TRUE(Frm().btpFilial->UserClick()) << Errors();
    EXPECT_EQ(Dialogs().Trace(), "list:Filial[2]=2;");
    EXPECT_EQ(Dialogs().ShownDialogs()[0].emptyText,
              "Não há filial cadastrada com plano de vôo para data informada.");
    EXPECT_EQ(Dialogs().ShownDialogs()[0].buttons, (std::vector<std::string>{"Código", "Nome"}));
    EXPECT_EQ(Frm().medFilial->Text(), "0002");
    EXPECT_EQ(Frm().edtFilial->Text(), "Salvador");
    EXPECT_EQ(FocusedName(), "medFilial");
}

TEST_F(HeaderSearchTest, TheAirlineListHoldsTheAirlinesWithAPlanAndPutsThePickInTheField) {
    // An airline and a flight are typed first, so that the pick of another airline has something
    // to clear.
    Type(*Frm().medSgCia, "G3");
    Type(*Frm().medNrVoo, "1234");
    Dialogs().PickWhere("SGCIA", "AD");
    ASSERT_TRUE(Frm().btpCia->UserClick()) << Errors();
    EXPECT_EQ(Dialogs().Trace(), "list:Companhia(s)[2]=1;");
    EXPECT_EQ(Dialogs().ShownDialogs()[0].emptyText,
              "Não há companhia cadastrada com plano de vôo gerado para a data informada.");
    EXPECT_EQ(Dialogs().ShownDialogs()[0].buttons,
              (std::vector<std::string>{"Sigla", "Nome", "Código"}));
    EXPECT_EQ(Frm().medSgCia->Text(), "AD");
    EXPECT_EQ(Frm().medNrVoo->Text(), ""); // a new airline clears the flight
    EXPECT_EQ(Segments(), "");

    // The branch is required for the list.
    ClearMessages();
    // The branch is emptied with the keyboard, as an operator would do it. The list is then
    // refused and the focus goes to the field that is missing.
    Frm().medFilial->UserFocus();
    Frm().medFilial->SelectAll();
    Frm().medFilial->UserKey(VK_DELETE);
    EXPECT_FALSE(Frm().btpCia->UserClick());
    EXPECT_EQ(Errors(), "error:Filial deve ser informada.;");
    EXPECT_EQ(FocusedName(), "medFilial");
}

TEST_F(HeaderSearchTest, APickedFlightFillsTheFieldAndItsSegments) {
    Type(*Frm().medSgCia, "G3");
    Frm().medNrVoo->UserFocus();
    Dialogs().PickWhere("NRVOO", "2468");
    ASSERT_TRUE(Frm().btpVoo->UserClick()) << Errors();
    EXPECT_EQ(Dialogs().Trace(), "list:Vôo(s)[4]=2;");
    EXPECT_EQ(Dialogs().ShownDialogs()[0].buttons,
              (std::vector<std::string>{"Vôo", "Base Origem", "Base Destino"}));
    EXPECT_EQ(Frm().medNrVoo->Text(), "2468");
    EXPECT_EQ(Segments(), "[REC - SSA];SSA - REC;REC - SSA;");
}

// The list replaces the content of the flight set, so cancelling it has to bring back the single
// flight that was there.
TEST_F(HeaderSearchTest, ACancelledFlightListRestoresTheFlightThatWasLoaded) {
    EnterKey("1", "G3", "1234");
    const int flightCalls = Calls("GetVoo");
    Dialogs().CancelList();
    ASSERT_TRUE(Frm().btpVoo->UserClick()) << Errors();
    EXPECT_EQ(Dialogs().Trace(), "list:Vôo(s)[4]=0;");
    // Two calls are expected: one fills the list and the other reads flight 1234 again after the
    // cancel.
    EXPECT_EQ(Calls("GetVoo"), flightCalls + 2);
    EXPECT_EQ(Rows(*Frm().cdsVoo, {"NRVOO", "SGBASEORI", "SGBASEDES"}), "1234,REC,SSA");
    EXPECT_EQ(Frm().medNrVoo->Text(), "1234");
    EXPECT_EQ(Segments(), "[REC - SSA];SSA - FOR;FOR - GRU;"); // same flight: list kept

    // With no flight loaded before, cancelling leaves none.
    ClearMessages();
    // Changing the airline drops the loaded flight, so this cancel has nothing to restore and both
    // the set and the field must end empty.
    Type(*Frm().medSgCia, "AD");
    Frm().medNrVoo->UserFocus();
    Dialogs().CancelList();
    ASSERT_TRUE(Frm().btpVoo->UserClick()) << Errors();
    EXPECT_TRUE(Frm().cdsVoo->IsEmpty());
    EXPECT_EQ(Frm().medNrVoo->Text(), "");
}

// The branch is already filled on opening, so the airline is the first thing found missing, and
// the focus moves to it.
TEST_F(HeaderSearchTest, TheFlightListNeedsAnAirline) {
    EXPECT_FALSE(Frm().btpVoo->UserClick());
    EXPECT_EQ(Errors(), "error:Companhia deve ser informada.;");
    EXPECT_EQ(FocusedName(), "medSgCia");
}

} // namespace
