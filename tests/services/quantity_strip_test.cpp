// The proportion strip and the fills of a new row on the services page against the in-process
// server: what each choice of the list computes and keeps, the panels it shows, the item number
// and passengers of a fill, and the rounding the page uses.
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

// Halves that are equally near two whole numbers go to the even one, so 7.5 and 8.5 both give 8.
// The cases 8.5, 118.5 and 0.5 tell this rule from rounding halves up, which would give 9, 119 and
// 1; 7.5 and 119.5 come out alike under both. 2.4 and 2.6 show that values off the half go to the
// nearest number.
TEST(ArredondaPar, HalvesGoToTheEvenNeighbour) {
    const struct {
        double value, expected;
    } cases[] = {{7.5, 8}, {8.5, 8}, {119.5, 120}, {118.5, 118}, {2.4, 2}, {2.6, 3}, {0.5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ArredondaPar(c.value), c.expected) << c.value;
}

// A test starts on the services page with one loaded row, item 1 of type 1, while the store also
// holds what a new S001 row needs: a sector, a composition line and a price.
class QuantityStripTest : public ScreenTest {
protected:
    // The rows go into the store before the screen opens and the header is left. The messages are
    // cleared last, so that what a test finds in Errors() comes from its own steps.
    void SetUp() override {
        ScreenTest::SetUp();
        // Thirty days on either side of the fixture day keep the price table in force on the
        // flight's day.
        const Variant from = Variant::FromDateTime(FixtureDay() - 30),
                      to = Variant::FromDateTime(FixtureDay() + 30);
        db_->Exec("INSERT INTO SETOR VALUES ('S1', 'Cozinha')");
        db_->Exec("UPDATE SERVICO SET CDSETOR = 'S1'");
        db_->Exec("INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, CDSETOR, "
                  "DTINIVIGCOMP) VALUES ('S001', 1, 'item', 1, 'S1', :a)",
                  {from});
        db_->Exec("INSERT INTO TABPRECOSE VALUES ('0001', '0003', '001', 'Tabela', :a, :b, :c)",
                  {from, to, from});
        // The 30 here is the unit price that a posted S001 row must come back with.
        db_->Exec("INSERT INTO ITTABPRECOSE VALUES ('0001', '0003', '001', '1', 'S001', 30, 1.5, "
                  "2.5, '1')");
        // The flight's own configuration of S001 for class Y: 6 fixed, 2 on stand-by.
        db_->Exec("INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, "
                  "SGPREFIXO, CDEQUIP, CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV, QTSERV, "
                  "QTSESTBY) VALUES ('0001', '0003', '1', '1234', '01', '', '', '01', '', "
                  "'S001', '5', 6, 2)");
        OpenPlain();
        EnterKey("1", "G3", "1234");
        ASSERT_TRUE(LeaveHeader()) << Errors();
        ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
        ClearMessages();
    }
    TClientDataSet& Cds() { return *Frm().cdsServPlano; }
    TField& F(const char* name) { return Cds().FieldByName(name); }
    // Both panels are told in one string, with a dash for a hidden one, so a single comparison
    // also catches a panel that was left showing by an earlier choice.
    std::string Panels() {
        return std::string(Frm().panPropFixa->Visible() ? "fixa" : "-") + "/" +
               (Frm().panLoading->Visible() ? "loading" : "-");
    }
};

// The list's index is the row's type less one: index 0 is type 1 and index 4 is type 5. The
// choices are made one after another on the same edited row, so each expectation also shows what
// the earlier choices left behind.
TEST_F(QuantityStripTest, EachChoiceOfTheListComputesWhatItSays) {
    ASSERT_TRUE(Application->RunUserAction([&] {
        Cds().Edit();
        F("QTSERVFIXSP").SetAsFloat(10);
        F("QTSESOLICSP").SetAsFloat(3);
    }));
    // "1 por Pax": the server's requested quantity (the class's 150 passengers) and the
    // flight's configured stand-by; the fixed quantity stays.
    ASSERT_TRUE(Frm().cbbProporcao->UserSelect(0)) << Errors();
    // The 3 typed as requested is replaced by 150 while the 10 fixed stays, and the quantity to
    // produce follows as 150 + 10 + 2 = 162.
    EXPECT_EQ(F("IDTIPSCBOSP").AsString(), "1");
    EXPECT_EQ(F("QTSESOLICSP").AsFloat(), 150);
    EXPECT_EQ(F("QTSERVFIXSP").AsFloat(), 10);
    EXPECT_EQ(F("QTSESBYPRSP").AsFloat(), 2);
    EXPECT_EQ(F("QTATUAPRODSP").AsFloat(), 162);
    EXPECT_EQ(Calls("CalculaQuantidades"), 1);
    EXPECT_EQ(Panels(), "-/-");

    // The call count runs on through the test, so still 1 means that this choice added no call.
    // The 150 is left from the first choice.
    ASSERT_TRUE(Frm().cbbProporcao->UserSelect(2)) << Errors();
    EXPECT_EQ(Calls("CalculaQuantidades"), 1) << "the variable proportion computes nothing";
    EXPECT_EQ(F("QTSESOLICSP").AsFloat(), 150);

    // Loading is chosen first and the fixed proportion straight after it, so the second check also
    // proves that the loading panel went away again.
    ASSERT_TRUE(Frm().cbbProporcao->UserSelect(3));
    EXPECT_EQ(Panels(), "-/loading");
    ASSERT_TRUE(Frm().cbbProporcao->UserSelect(1));
    EXPECT_EQ(Panels(), "fixa/-");

    // The fixed quantity clears the 150 requested and moves the grid to the fixed quantity's
    // column, one of the two columns a type 5 row needs filled before it can be posted.
    ASSERT_TRUE(Frm().cbbProporcao->UserSelect(4));
    EXPECT_EQ(F("QTSESOLICSP").AsFloat(), 0);
    EXPECT_EQ(Frm().dbgServPlanoLog->SelectedField(), &F("QTSERVFIXSP"));
    EXPECT_EQ(Panels(), "-/-");
    EXPECT_EQ(Errors(), "");
    // The row is still being edited; cancelling drops the changes unposted.
    Cds().Cancel();
}

TEST_F(QuantityStripTest, ARefusedEditShowsTheRowsTypeAgain) {
    // The store changes behind a page that is already loaded, and nothing here enters the page
    // again. The refusal therefore has to rest on the store's state at the time of the choice, not
    // on the row as it was read.
    db_->Exec("UPDATE SERVPLANO SET IDSITSERSP = '2' WHERE NRITEMPLANSP = 1");
    EXPECT_FALSE(Frm().cbbProporcao->UserSelect(3));
    EXPECT_NE(Errors().find("Alteração não permitida. Este serviço já foi emitido em um "
                            "Delivery."),
              std::string::npos)
        << Errors();
    EXPECT_EQ(Cds().State(), TDataSetState::dsBrowse);
    // The user's choice had already moved the list to index 3, so a refused edit must put it back
    // from the row's own type and must not leave the loading panel open.
    EXPECT_EQ(Frm().cbbProporcao->ItemIndex(), 0) << "the row's type 1 again";
    EXPECT_EQ(Panels(), "-/-");
    EXPECT_EQ(Calls("CalculaQuantidades"), 0);
}

// Leaving the column with no code is allowed and searches nothing. With an unknown code the move
// is refused and the cursor stays in the code column, so the user can correct it there.
TEST_F(QuantityStripTest, LeavingTheCodeColumnLooksUpOnlyATypedCode) {
    ASSERT_TRUE(Application->RunUserAction([&] { Cds().Append(); })) << Errors();
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserFocus());
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
    EXPECT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("DSSERVICO")) << "empty: nothing";
    EXPECT_EQ(Errors(), "");
    // Counted before a code is typed, because the look-up of 9.99.999 below would blur the result.
    EXPECT_EQ(Calls("GetPesqCadServ"), 0);
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
    Cds().FieldByName("CDARVSERV").SetAsString("9.99.999");
    EXPECT_FALSE(Frm().dbgServPlanoLog->UserSelectColumn("DSSERVICO"));
    EXPECT_NE(Errors().find("Serviço não cadastrado."), std::string::npos) << Errors();
    EXPECT_EQ(Frm().dbgServPlanoLog->SelectedField()->FieldName(), "CDARVSERV");
    Cds().Cancel();
}

// Both exit handlers are called directly and without a sender, so they must work without one. The
// row is only browsed, and leaving the edits must not start a calculation.
TEST_F(QuantityStripTest, LeavingTheLoadingEditOfABrowsedRowCallsNothing) {
    ASSERT_TRUE(Application->RunUserAction([&] { Frm().dbeLoadingExit(nullptr); }));
    ASSERT_TRUE(Application->RunUserAction([&] { Frm().dbePropFixaExit(nullptr); }));
    EXPECT_EQ(Calls("CalculaQuantidades"), 0);
}

// Ctrl+S takes the service from the flight's own configuration, with its type and quantities: 0
// requested + 6 fixed + 2 on stand-by gives 8 to produce.
TEST_F(QuantityStripTest, TheFlightsFixedServiceFillsANewRow) {
    ASSERT_TRUE(Application->RunUserAction([&] { Cds().Append(); })) << Errors();
    EXPECT_EQ(F("IDTIPSCBOSP").AsString(), "5");
    // The list stays disabled on a new row until a service has been taken.
    EXPECT_FALSE(Frm().cbbProporcao->Enabled());
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
    // The answer must be scripted before the key is pressed, because the list opens and closes
    // within that key press.
    Dialogs().PickRow(1);
    ASSERT_TRUE(Application->RunUserAction([&] { Frm().dbgServPlanoLog->UserKey('S', ssCtrl); }))
        << Errors();
    // Errors() gathers the titles of lists and the texts of questions as well as errors, so
    // finding this title proves which search was opened.
    EXPECT_NE(Errors().find("Serviços do Plano de Vôo"), std::string::npos) << Errors();
    EXPECT_EQ(F("CDSERVICO").AsString(), "S001");
    // One more than the loaded row's item 1.
    EXPECT_EQ(F("NRITEMPLANSP").AsFloat(), 2);
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 150);
    EXPECT_EQ(F("QTSERVFIXSP").AsFloat(), 6);
    EXPECT_EQ(F("QTSESBYPRSP").AsFloat(), 2);
    EXPECT_EQ(F("QTSESOLICSP").AsFloat(), 0);
    EXPECT_EQ(F("QTATUAPRODSP").AsFloat(), 8);
    EXPECT_EQ(Frm().cbbProporcao->ItemIndex(), 4);
    ASSERT_TRUE(Application->RunUserAction([&] { Cds().Post(); })) << Errors();
    EXPECT_EQ(Cds().RecordCount(), 2);
    EXPECT_EQ(F("VRPRURESESP").AsFloat(), 30) << "priced by the server";
}

// The same S001 picked from the catalog by the edit button ignores the flight's configuration: the
// 6 fixed and 2 on stand-by from SetUp must not appear, and the type stays 5 as on any new row
// here.
TEST_F(QuantityStripTest, ACatalogPickKeepsTheFixedQuantityTypeAndZeros) {
    ASSERT_TRUE(Application->RunUserAction([&] { Cds().Append(); })) << Errors();
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
    Dialogs().PickRow(1);
    ASSERT_TRUE(Application->RunUserAction([&] { Frm().dbgServPlanoLog->UserPressEditButton(); }))
        << Errors();
    EXPECT_EQ(F("DSSERVICO").AsString(), "Refeição quente");
    // The search listed it with its kinds as the catalog names them.
    TClientDataSet& cat = *Frm().cdsPesqCadServico;
    // The catalog's display text joins the kind to the description, while the planned row above
    // must receive the bare description.
    EXPECT_EQ(cat.FieldByName("DSSERVICO").DisplayText(), "Refeição quente - Nacional");
    EXPECT_EQ(cat.FieldByName("IDTIPMANUAL").DisplayText(), "Nacional");
    EXPECT_EQ(cat.FieldByName("IDSERVESP").DisplayText(), "Normal");
    EXPECT_EQ(F("IDTIPSCBOSP").AsString(), "5");
    for (const char* q : {"QTSESOLICSP", "QTSERVFIXSP", "QTSESBYPRSP", "QTCORTSERVSP"})
        EXPECT_EQ(F(q).AsFloat(), 0) << q;
    EXPECT_TRUE(Frm().cbbProporcao->Enabled());
    Cds().Cancel();
}

// The requested quantity depends on the type. Type 1 takes the 150 passengers; type 2 divides them
// by the proportion, 150 / 4 = 37.5, and the half goes to the even 38; type 3 takes the band's 9;
// type 4 takes 50 percent, which is 75. Stand-by is added on top, so type 2 produces 38 + 2 = 40.
TEST_F(QuantityStripTest, TheFlightsServiceOfEachProportionTypeFillsANewRow) {
    // 150 forecast passengers in class Y; S001's band for 100 to 199 passengers is 9.
    db_->Exec("INSERT INTO PROPSERVICO VALUES ('0001', '0003', 'S001', 100, 199, 9)");
    struct Case {
        const char* type;
        double proportion, loading;
        double requested, propShown, loadShown, standby;
        int item;
        const char* panels;
    };
    const Case cases[] = {
        {"1", 0, 0, 150, 0, 0, 2, 0, "-/-"},
        {"2", 4, 0, 38, 4, 0, 2, 1, "fixa/-"},
        {"3", 0, 0, 9, 0, 0, 2, 2, "-/-"},
        {"4", 0, 50, 75, 0, 50, 2, 3, "-/loading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The earlier configuration, SetUp's row included, has to go, so that row 1 of the list is
        // the service configured for this round. The screen stays open between rounds, so the
        // search must read the configuration afresh.
        db_->Exec("DELETE FROM CONFIGSERV");
        db_->Exec("INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, "
                  "SGPREFIXO, CDEQUIP, CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV, NRPROPAX, "
                  "VRLOADSE, QTSERV, QTSESTBY) VALUES ('0001', '0003', '1', '1234', '01', '', "
                  "'', '01', '', 'S001', :t, :n, :l, 0, 2)",
                  {c.type, c.proportion, c.loading});
        ClearMessages();
        ASSERT_TRUE(Application->RunUserAction([&] { Cds().Append(); })) << Errors();
        ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
        Dialogs().PickRow(1);
        ASSERT_TRUE(Application->RunUserAction([&] {
            Frm().dbgServPlanoLog->UserKey('S', ssCtrl);
        })) << Errors();
        EXPECT_EQ(F("CDSERVICO").AsString(), "S001");
        EXPECT_EQ(F("IDTIPSCBOSP").AsString(), c.type);
        EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 150);
        EXPECT_EQ(F("QTSESOLICSP").AsFloat(), c.requested);
        EXPECT_EQ(F("NRPROPAXSP").AsFloat(), c.propShown);
        EXPECT_EQ(F("VRLOADSESP").AsFloat(), c.loadShown);
        EXPECT_EQ(F("QTSERVFIXSP").AsFloat(), 0);
        EXPECT_EQ(F("QTSESBYPRSP").AsFloat(), c.standby);
        EXPECT_EQ(F("QTATUAPRODSP").AsFloat(), c.requested + c.standby);
        EXPECT_EQ(Frm().cbbProporcao->ItemIndex(), c.item);
        EXPECT_EQ(Panels(), c.panels);
        // Without this the next round would append while a row is still pending.
        Cds().Cancel();
    }
}

} // namespace
