// The flight page against the in-process server: the post's checks in their order, the
// questions when the aircraft changed, the reconfiguration through the equipment dialog, the
// movement date, and the flight's cancellation of each kind.
#include "flight/frm_troca_equip.h"
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

// Drives the flight page without a visible screen against a server running in the test process,
// and compares what the page shows with what the database holds. A test brings the page to one
// segment with ShowFlight, changes the row through Set or through the controls, and saves it with
// Post. Dialog answers and modal handlers have to be queued before the action that raises the
// dialog, because that action runs to its end before the test gets control back. Results are read
// from the dialog texts, the server call counts and Stored.
class FlightPageTest : public ScreenTest {
protected:
    // The base set-up runs first because the statements below need db_. OpenPlain runs last, so
    // the screen opens on a database that already holds these rows.
    void SetUp() override {
        ScreenTest::SetUp();
        // G3's second equipment and its prefixes; the standard services of the A320.
        for (const char* sql : {
                 "INSERT INTO EQUIPAMENTO VALUES ('0002', 'A320', 'Airbus A320')",
                 "INSERT INTO EQUIPCIA VALUES ('0001', '0003', '0001')",
                 "INSERT INTO EQUIPCIA VALUES ('0001', '0003', '0002')",
                 "INSERT INTO PREFIXOCIA VALUES ('0001', '0003', 'PR-GUA', '0001')",
                 "INSERT INTO PREFIXOCIA VALUES ('0001', '0003', 'PR-GUB', '0002')",
                 "INSERT INTO SETOR VALUES ('0005', 'Cozinha')",
                 "UPDATE SERVICO SET CDSETOR = '0005'",
                 "INSERT INTO CICLO VALUES ('0001', 'VERÃO', '255')",
                 "INSERT INTO CICLOCIA (CDCIA, CDCICLO, NRSEQCC) VALUES ('0003', '0001', 1)",
             })
            db_->Exec(sql);
        // The composition and the price rows below are dated 30 days before the fixture day, so
        // they are already in effect on the day of the flights.
        db_->Exec("INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, CDSETOR, "
                  "DTINIVIGCOMP) VALUES ('S001', 1, 'Preparo', 1, '0005', :d)",
                  {Variant::FromDateTime(FixtureDay() - 30)});
        db_->Exec(
            "INSERT INTO TABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, DTINIVIGTAB, DTINCTAB) "
            "VALUES ('0001', '0003', '001', :d, :e)",
            {Variant::FromDateTime(FixtureDay() - 30), Variant::FromDateTime(FixtureDay() - 30)});
        db_->Exec("INSERT INTO ITTABPRECOSE (CDFILIAL, CDCIA, NRTABPRECO, NRSEQPRECO, CDSERVICO, "
                  "VRPRURESE, IDTPPRECO) VALUES ('0001', '0003', '001', '1', 'S001', 12, '1')");
        OpenPlain();
    }
    // The flight page of G3 1234 on the segment given (0-based in the list).
    void ShowFlight(int segment = 0) {
        // The order matters: the key fills the segment list, the segment completes the header, and
        // the page is selected once the header has been left. An ASSERT that fails here returns
        // from this helper only, so the test goes on. Messages are cleared last, which leaves a
        // test with the texts of its own actions.
        EnterKey("1", "G3", "1234");
        ASSERT_TRUE(Frm().cbbTrecho->UserSelect(segment));
        ASSERT_TRUE(LeaveHeader()) << Errors();
        ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(2)) << Errors();
        ClearMessages();
    }
    TClientDataSet& Row() { return *Frm().cdsPlanoVoo; }
    // Opens an edit only when none is open, so several calls in a row build up one pending change.
    // The value goes straight to the field and not through a control; tests that need what happens
    // on typing use Type.
    void Set(const std::string& field, const std::string& value) {
        if (!Row().Editing())
            Row().Edit();
        Row().FieldByName(field).SetAsString(value);
    }
    // False means that the action was refused; the reason is then among the dialog texts.
    // RunUserAction keeps the refusal from leaving the test as an exception.
    bool Post() {
        return Application->RunUserAction([&] { Row().Post(); });
    }
    // Reads through a session of its own, so the result is what was saved and not what the screen
    // holds. A missing row, a NULL and an empty text all come back as "". The column is pasted
    // into the statement, which lets a caller pass an SQL expression, while the segment is bound
    // as a parameter.
    std::string Stored(const std::string& column, const std::string& segment = "01") {
        std::string value;
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        DataPacket p =
            appserver::QueryPacket(*session,
                                   "SELECT " + column +
                                       " FROM PLANOVOO WHERE CDCIA = '0003' AND NRVOO = '1234' AND "
                                       "CDTRECHO = :t",
                                   {segment}, {{"X", FieldKind::Text, 0}});
        return p.rows.empty() || p.rows[0].values[0].IsNull() ? "" : p.rows[0].values[0].AsString();
    }
    // Takes the expected text from the page's own catalog, so the tests name keys and do not
    // depend on the wording.
    std::string Msg(const std::string& key) { return Frm().msgPadrao->Msg(key); }
};

// Each case spoils a row that would otherwise get further, and the first text shown tells which
// check stopped it. The first case breaks both landing and take-off and expects the landing's
// text, which fixes the order of those two.
TEST_F(FlightPageTest, ThePostsChecksComeInTheirOrderAndKeepTheRowInEditing) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> fields; // field, value
        const char* equipment;                                   // typed, or nullptr
        std::string error;
    };
    // The time is shown with a colon after its second digit: "2575" becomes 25:75, and the
    // incomplete "123" becomes 12:3. The boundary case is 24:00, which is refused, while the
    // baseline's 23:59 is accepted.
    const Case cases[] = {
        {"landing 25:75",
         {{"HRPREVPOUPV", "2575"}, {"HRPREVDECPV", "9999"}},
         nullptr,
         "25:75" + Msg("hr_inv")},
        {"take-off 24:00", {{"HRPREVDECPV", "2400"}}, nullptr, "24:00" + Msg("hr_inv")},
        {"three digits", {{"QTHRKDTCARPV", "123"}}, nullptr, "12:3" + Msg("hr_inv")},
        {"no equipment", {}, "", Msg("equip_null")},
        {"unknown equipment", {}, "XXXX", Msg("equip_erro")},
        {"unknown prefix", {{"SGPREFIXO", "PR-ZZZ"}}, nullptr, Msg("pref_erro")},
        {"no landing", {{"HRPREVPOUPV", ""}}, nullptr, Msg("Pouso_Deve")},
        {"no take-off", {{"HRPREVDECPV", ""}}, nullptr, Msg("Deco_Deve")},
        {"no truck loading", {{"QTHRKDTCARPV", ""}}, nullptr, Msg("KdtPouso_Deve")},
        {"no truck take-off", {{"QTHRKDTCARPV", "0800"}}, nullptr, Msg("KdtDeco_Deve")},
    };
    ShowFlight();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearMessages();
        // Rebuilds the same baseline for each case: two valid flight times and empty truck times,
        // which the condition below may fill in.
        Set("QTHRKDTCARPV", "");
        Set("QTHRKDTDESPV", "");
        Set("HRPREVPOUPV", "2359");
        Set("HRPREVDECPV", "0930");
        // The case name is data here: a name that starts with "no " leaves both truck times empty.
        // "no equipment" and "no landing" therefore also lack the truck times, yet expect their
        // own message, which shows that those checks run before the truck's. Renaming a case can
        // change its baseline.
        if (std::string(c.name) != "no truck take-off" &&
            std::string(c.name) != "no truck loading" && std::string(c.name).rfind("no ", 0) != 0) {
            Set("QTHRKDTCARPV", "0800");
            Set("QTHRKDTDESPV", "0900");
        }
        // A null pointer leaves the aircraft as loaded, while "" clears it, which is the "no
        // equipment" case.
        if (c.equipment)
            Frm().edtSgEquip->SetText(c.equipment);
        for (const auto& [field, value] : c.fields)
            Set(field, value);
        // These refusals leave the row in editing so that the operator can correct it. The Cancel
        // at the end of the loop drops the edit before the next case.
        EXPECT_FALSE(Post());
        const auto texts = Dialogs().Texts();
        ASSERT_FALSE(texts.empty()) << Errors();
        EXPECT_EQ(texts.front(), c.error);
        EXPECT_TRUE(Row().Editing());
        Row().Cancel();
    }
    // The ten refusals are settled on the page: neither the delivery test nor the save was sent to
    // the server.
    EXPECT_EQ(Calls("GetTestaDelivery"), 0);
    EXPECT_EQ(Calls("SetPlanoVoo"), 0);
}

// One click has two effects, the open edit and the focus on the equipment. The Cancel leaves no
// pending edit behind when the test ends.
TEST_F(FlightPageTest, AlterOnTheFlightPageEditsTheRowFromTheEquipment) {
    ShowFlight();
    ASSERT_TRUE(Frm().sbtAlterar->UserClick()) << Errors();
    EXPECT_TRUE(Row().Editing());
    EXPECT_EQ(FocusedName(), "edtSgEquip");
    Row().Cancel();
}

// With prefix and equipment untouched the post still makes the delivery test once, but skips the
// passenger check and raises no dialog.
TEST_F(FlightPageTest, AnUnchangedAircraftAsksNothingAndThePostReachesTheServer) {
    ShowFlight();
    Set("QTHRKDTCARPV", "0800");
    Set("QTHRKDTDESPV", "0900");
    Set("TXOBSUSRPV", "Ponte 3.");
    ASSERT_TRUE(Post()) << Errors();
    EXPECT_EQ(Calls("GetTestaDelivery"), 1);
    EXPECT_EQ(Calls("GetValidaQtPax"), 0);
    // Three columns are compared in one read. In standard SQL a single NULL makes the whole
    // concatenation NULL, which Stored would return as "".
    EXPECT_EQ(Stored("TXOBSUSRPV || ' ' || QTHRKDTCARPV || ' ' || CDUSRRESPPV"),
              "Ponte 3. 0800 ANA");
    // A count of zero shows that the saved change has left the row's change log and is not waiting
    // to be sent again.
    EXPECT_EQ(Row().ChangeCount(), 0);
    EXPECT_EQ(Errors(), "");
}

// Keeping the services saves the new prefix. Cancelling, or asking for an update when no
// configuration exists, brings back the old one both on the page and in the database.
TEST_F(FlightPageTest, TheAircraftQuestionsThreeAnswers) {
    struct Case {
        const char* name;
        int answer; // the button: 0 update, 1 keep, 2 cancel
        bool posted;
        const char* message; // the error shown, if any
    } cases[] = {
        {"keep the services", 1, true, nullptr},
        {"cancel", 2, false, nullptr},
        {"update without a configuration", 0, false, "not_config_equi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFlight();
        Set("QTHRKDTCARPV", "0800");
        Set("QTHRKDTDESPV", "0900");
        // Typed through the control so that the page looks up the prefix's aircraft: PR-GUB was
        // seeded with equipment 0002, so the equipment field turns to A320 by itself.
        Type(*Frm().dbeSgPrefixo, "PR-GUB");
        EXPECT_EQ(Frm().edtSgEquip->Text(), "A320");
        Dialogs().AnswerButton(c.answer);
        EXPECT_EQ(Post(), c.posted) << Errors();
        EXPECT_EQ(Stored("SGPREFIXO"), c.posted ? "PR-GUB" : "PR-GUA");
        // The edit is closed in the three cases. A refusal after the question discards the change,
        // unlike the field checks of the first test, which keep the row in editing.
        EXPECT_FALSE(Row().Editing());
        EXPECT_EQ(Row().FieldByName("SGPREFIXO").AsString(), c.posted ? "PR-GUB" : "PR-GUA");
        if (c.message) {
            EXPECT_NE(Errors().find(Msg(c.message)), std::string::npos) << Errors();
            EXPECT_EQ(Calls("GetMischand"), 2); // the prefix's, then once the equipment's
        }
        // The focus goes back to the header so that ShowFlight can enter the key again. The stored
        // row is then reset, because the "keep" case really saved PR-GUB and the next case has to
        // start from PR-GUA.
        ASSERT_TRUE(Frm().medSgCia->UserFocus());
        ClearMessages();
        db_->Exec("UPDATE PLANOVOO SET SGPREFIXO = 'PR-GUA', CDEQUIP = '0001'");
    }
}

TEST_F(FlightPageTest, ClassesOverTheNewAircraftsSeatsAreAskedAbout) {
    // Gives class 01 of equipment 0002 a capacity of 100, below the 150 passengers the flight has
    // in that class, so the question has to come.
    db_->Exec("INSERT INTO CONFIGEQUI VALUES ('0001', '0003', '01', '0002', 100, 0)");
    ShowFlight();
    Set("QTHRKDTCARPV", "0800");
    Set("QTHRKDTDESPV", "0900");
    Frm().edtSgEquip->SetText("A320");
    // Answering No gives up the whole post: the edit is dropped and the old equipment stays
    // stored.
    Dialogs().AnswerNo();
    EXPECT_FALSE(Post());
    EXPECT_EQ(Dialogs().Texts().front(), Msg("Qtde_Maior_Suportada"));
    EXPECT_EQ(Stored("CDEQUIP"), "0001");
    EXPECT_FALSE(Row().Editing());
}

// Follows the update answer to its end: the post opens the dialog, the handler confirms it, and
// the saved flight then has services built from the configuration.
TEST_F(FlightPageTest, AReconfigurationConfirmedInTheDialogReplacesTheServices) {
    db_->Exec("INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, "
              "CDEQUIP, CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV, QTSESTBY) VALUES ('0001', "
              "'0003', '3', '', '', '', '0002', '01', '0001', 'S001', '1', 4)");
    ShowFlight();
    Set("QTHRKDTCARPV", "0800");
    Set("QTHRKDTDESPV", "0900");
    Type(*Frm().dbeSgPrefixo, "PR-GUB"); // no configuration of its own: the A320's is used
    Dialogs().AnswerButton(0);
    std::string shown;
    // The handler runs while Post is still waiting on the modal dialog, so it has to be queued
    // first. It copies the grids into a local string because the comparison is made after the
    // dialog has closed. If another form came up, the reference cast would throw.
    HeadlessUI().QueueModal([&](TForm& form) {
        auto& dialog = dynamic_cast<TfrmTrocaEquip&>(form);
        shown = ScreenTest::Rows(*dialog.cdsServAnt, {"DSSERVICO"}) + " => " +
                ScreenTest::Rows(*dialog.cdsNovoServ, {"CDSERVICO", "QTTOTPAX_STPAXSBY"});
        EXPECT_EQ(dialog.Caption(), "Troca de Equipamento/Prefixo");
        EXPECT_EQ(dialog.dbgNovoServ->Columns()[0].PickList().Count(), 0);
        dialog.sbtConfirma->UserClick();
    });
    ASSERT_TRUE(Post()) << Errors();
    // The old service stands on the left and the new one on the right. The 152 counts 150
    // passengers and 2 stand-by, whereas the 154 checked below is 150 services plus the 4 of
    // QTSESTBY.
    EXPECT_EQ(shown, "Refeição quente => S001,152");
    EXPECT_EQ(Stored("SGPREFIXO"), "PR-GUB");
    EXPECT_EQ(Calls("CancelaHandMisc"), 1);
    // One per passenger of Y: 150, with its 4 stand-by.
    EXPECT_EQ(Rows(*Frm().cdsServPlano, {"CDCLASSE", "QTSESOLICSP", "QTATUAPRODSP"}), "01,150,154");
    EXPECT_NE(Errors().find(Msg("atualiza_sucesso")), std::string::npos) << Errors();
}

TEST_F(FlightPageTest, ADialogWhoseLoadFailedCannotBeConfirmed) {
    // This configuration is tied to the prefix PR-GUB and leaves the equipment empty, the reverse
    // of the test above.
    db_->Exec("INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, "
              "CDEQUIP, CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV) VALUES ('0001', '0003', '2', "
              "'', '', 'PR-GUB', '', '01', '0001', 'S001', '1')");
    // Leaves the company without a cycle, so the configuration is found but the dialog cannot load
    // it. No modal handler is queued, since nothing should be there to click.
    db_->Exec("DELETE FROM CICLOCIA");
    ShowFlight();
    Set("QTHRKDTCARPV", "0800");
    Set("QTHRKDTDESPV", "0900");
    Type(*Frm().dbeSgPrefixo, "PR-GUB");
    Dialogs().AnswerButton(0);
    // The dialog's load is refused: its catalog's text, and the dialog closes as a refusal.
    EXPECT_FALSE(Post());
    // The aircraft question is also among the texts and came earlier, so the refusal is looked for
    // at the end.
    EXPECT_EQ(Dialogs().Texts().back(),
              Frm().msgPadrao->MsgFmt("Evoo_Ciclo", {"Gol Linhas Aéreas"}));
    EXPECT_FALSE(Frm().boIdCriado);
    EXPECT_FALSE(Row().Editing());
    EXPECT_EQ(Calls("CancelaHandMisc"), 0);
    EXPECT_EQ(Stored("SGPREFIXO"), "PR-GUA");
}

// The save compares the row with the values it was read with. The other operator changes the
// landing time and this one the truck times, so a conflict is found even though the two edits
// share no column.
TEST_F(FlightPageTest, APostOvertakenByAnotherOperatorShowsWhatIsStored) {
    ShowFlight();
    Set("QTHRKDTCARPV", "0800");
    Set("QTHRKDTDESPV", "0900");
    // Has to come after ShowFlight: the page must already hold the old landing time for its post
    // to be out of date.
    db_->Exec("UPDATE PLANOVOO SET HRPREVPOUPV = '2200' WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    EXPECT_FALSE(Post());
    EXPECT_NE(Errors().find("foi alterado ou excluído por outro usuário"), std::string::npos)
        << Errors();
    // The typed 0800 is gone from the page and nothing is left pending, so a second post could not
    // send the refused change again.
    EXPECT_EQ(Row().FieldByName("QTHRKDTCARPV").AsString(), "");
    EXPECT_EQ(Row().ChangeCount(), 0);
    EXPECT_EQ(Stored("QTHRKDTCARPV"), "");
}

TEST_F(FlightPageTest, AReconfigurationRefusedInTheDialogChangesNothing) {
    db_->Exec("INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, "
              "CDEQUIP, CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV) VALUES ('0001', '0003', '2', "
              "'', '', 'PR-GUB', '', '01', '0001', 'S001', '1')");
    ShowFlight();
    Set("QTHRKDTCARPV", "0800");
    Set("QTHRKDTDESPV", "0900");
    Type(*Frm().dbeSgPrefixo, "PR-GUB");
    Dialogs().AnswerButton(0);
    // Closes the dialog with its cancel button. The zero counts below show that the dialog is
    // answered before anything is cancelled or saved on the server.
    HeadlessUI().QueueModal(
        [&](TForm& form) { dynamic_cast<TfrmTrocaEquip&>(form).sbtCancel->UserClick(); });
    EXPECT_FALSE(Post());
    EXPECT_EQ(Calls("CancelaHandMisc"), 0);
    EXPECT_EQ(Calls("SetPlanoVoo"), 0);
    EXPECT_EQ(Stored("SGPREFIXO"), "PR-GUA");
    EXPECT_FALSE(Row().Editing());
}

TEST_F(FlightPageTest, TheDialogRefusesADeliveryThatIsNotTheFlights) {
    // Delivery 501 on segment 01 changes the question from three answers to two, so button 0 means
    // "keep" here and not "update".
    db_->Exec("INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
              "DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) VALUES ('0001', 501, '0003', '1234', '01', "
              ":d, :e, 'N', 'ANA')",
              {Variant::FromDateTime(FixtureDay()), Variant::FromDateTime(FixtureDay())});
    db_->Exec("INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, "
              "CDEQUIP, CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV) VALUES ('0001', '0003', '2', "
              "'', '', 'PR-GUB', '', '01', '0001', 'S001', '1')");
    ShowFlight();
    Set("QTHRKDTCARPV", "0800");
    Set("QTHRKDTDESPV", "0900");
    Type(*Frm().dbeSgPrefixo, "PR-GUB");
    // A delivery was issued: only "keep" (the first button) or "cancel"; the dialog's own
    // check is tried on a dialog of its own below.
    Dialogs().AnswerButton(0);
    ASSERT_TRUE(Post()) << Errors();
    EXPECT_EQ(Dialogs().Texts().front(), Msg("alt_config1"));

    // This dialog is built directly and is not run by a post, so the test does by hand what it
    // needs: the construction step, a row in editing, an empty cdsMischand and an open grid
    // dataset.
    TfrmTrocaEquip dialog(nullptr, Frm());
    dialog.AfterConstruction();
    Row().Edit();
    Frm().cdsMischand->SetData(DataPacket{});
    dialog.cdsNovoServ->Open();
    // The list holds only 501, so 777 is refused on leaving the column and 501 passes the same
    // handler.
    dialog.dbgNovoServ->Columns()[0].PickList().Add("501");
    dialog.cdsNovoServ->Append();
    dialog.cdsNovoServ->FieldByName("NRDELIVERY").SetAsString("777");
    dialog.dbgNovoServ->SetSelectedIndex(0);
    // Guards the two checks below: with another column selected, the handler might not look at the
    // delivery number at all.
    ASSERT_EQ(dialog.dbgNovoServ->SelectedIndex(), 0);
    EXPECT_FALSE(Application->RunUserAction([&] { dialog.dbgNovoServColExit(&dialog); }));
    EXPECT_EQ(Dialogs().Texts().back(), dialog.msgPadrao->Msg("delivery_erro"));
    dialog.cdsNovoServ->FieldByName("NRDELIVERY").SetAsString("501");
    EXPECT_TRUE(Application->RunUserAction([&] { dialog.dbgNovoServColExit(&dialog); }));
    Row().Cancel();
}

// Under rule "2" the day is that of the take-off in GMT, local time minus the offset: 22:30 with
// -3 is 25:30, the next day, and 01:00 with +3 falls on the day before. A NULL offset counts as
// -3, so 20:59 gives 23:59 and stays, while 21:00 gives 24:00 and moves on. Rule "1" keeps the
// flight's day.
TEST_F(FlightPageTest, TheMovementDateFollowsTheSegmentsRule) {
    struct Case {
        const char* rule;
        const char* takeOff;
        Variant gmt; // the branch's hours to GMT
        int day;     // D + day
    } cases[] = {
        {"1", "2230", -3.0, 0},      {"2", "2230", -3.0, 1}, {"2", "2059", Variant(), 0},
        {"2", "2100", Variant(), 1}, {"2", "2230", 0.0, 0},  {"2", "0100", 3.0, -1},
    };
    ShowFlight();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " " + c.takeOff);
        // Rule and offset change in the database while the flight stays on the page, so each post
        // has to work with the current values and not with those of the first load.
        db_->Exec("UPDATE VOOTRECHO SET IDTIPAJUSFAT = :r WHERE NRVOO = '1234' AND CDTRECHO = '01'",
                  {c.rule});
        db_->Exec("UPDATE PARAMCOMIS SET QTHRDIFGMT = :g WHERE CDFILIAL = '0001'", {c.gmt});
        Set("QTHRKDTCARPV", "0800");
        Set("QTHRKDTDESPV", "0900");
        Set("HRPREVDECPV", c.takeOff);
        ASSERT_TRUE(Post()) << Errors();
        EXPECT_EQ(Row().FieldByName("DTHRABASTPV").AsDateTime(), FixtureDay() + c.day);
    }
}

// Only segment 02 gets rule "3", so one flight shows both states of the date field. The focus
// returns to the header between the two because ShowFlight starts by entering the key.
TEST_F(FlightPageTest, TheMovementDateIsTypedOnlyWhereTheRuleDoesNotDeriveIt) {
    db_->Exec("UPDATE VOOTRECHO SET IDTIPAJUSFAT = '3' WHERE NRVOO = '1234' AND CDTRECHO = '02'");
    ShowFlight(0);
    EXPECT_TRUE(Frm().depDtAbastPla->ReadOnly());
    ASSERT_TRUE(Frm().medSgCia->UserFocus());
    ShowFlight(1);
    EXPECT_FALSE(Frm().depDtAbastPla->ReadOnly());
}

TEST_F(FlightPageTest, CancellationOfEachKindShowsTheNewSituation) {
    ShowFlight();
    EXPECT_TRUE(Frm().rdbPendente->Checked());
    Dialogs().AnswerNo();
    // The click counts as successful even when the question is answered No; only the selection
    // goes back.
    ASSERT_TRUE(Frm().rdbCancCob->UserClick());
    EXPECT_TRUE(Frm().rdbPendente->Checked()); // No: the stored situation again
    EXPECT_EQ(Stored("IDSITABASPV"), "1");

    Dialogs().AnswerYes();
    ASSERT_TRUE(Frm().rdbCancCob->UserClick()) << Errors();
    EXPECT_EQ(Stored("IDSITABASPV"), "4");
    EXPECT_TRUE(Frm().rdbCancCob->Checked());
    EXPECT_EQ(Frm().grbObsPlanoVoo->Caption(), Msg("Obs"));
    EXPECT_EQ(Frm().medSgCia->Font().Color(), clAqua);
    EXPECT_EQ(Dialogs().Texts().back(), Msg("canc_ok"));

    Dialogs().AnswerYes();
    // A flight cancelled as "4" can still move to "3", and the header colour goes from aqua to red
    // with it.
    ASSERT_TRUE(Frm().rdbCancelado->UserClick()) << Errors();
    EXPECT_EQ(Stored("IDSITABASPV"), "3");
    EXPECT_EQ(Frm().medSgCia->Font().Color(), clRed);
    EXPECT_FALSE(Frm().rdbCancCob->Enabled()); // "3" cannot become "4"
    // Two calls for three clicks: the one answered No did not reach the server.
    EXPECT_EQ(Calls("CancelaPlanoVoo"), 2);
}

// The stored situation decides which cancellations are offered, before any click or question.
TEST_F(FlightPageTest, AServedFlightCanOnlyBeCancelledWithCharge) {
    ShowFlight(2); // FOR - GRU, served
    EXPECT_TRUE(Frm().rdbAtendido->Checked());
    EXPECT_FALSE(Frm().rdbCancelado->Enabled());
    EXPECT_TRUE(Frm().rdbCancCob->Enabled());
}

TEST_F(FlightPageTest, TheBareKeyOfARefusedCancellationShowsItsTextAndTheStoredSituation) {
    db_->Exec("INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
              "DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) VALUES ('0001', 501, '0003', '1234', '01', "
              ":d, :e, 'S', 'ANA')",
              {Variant::FromDateTime(FixtureDay()), Variant::FromDateTime(FixtureDay())});
    ShowFlight();
    struct Case {
        // A pointer to member lets the table name the button, which is then looked up on the open
        // page in the loop.
        TRadioButton* TFlightPage::*button;
        const char* key;
    } cases[] = {{&TFlightPage::rdbCancelado, "erro_delivery"},
                 {&TFlightPage::rdbCancCob, "erro_exclvoo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ClearMessages();
        Dialogs().AnswerYes();
        // The same delivery blocks both kinds, but each has its own message. The selection returns
        // to pending after the refusal, so the second case starts from the same state as the
        // first.
        EXPECT_FALSE((Frm().*c.button)->UserClick());
        EXPECT_EQ(Dialogs().Texts().back(), Msg(c.key));
        EXPECT_TRUE(Frm().rdbPendente->Checked());
        EXPECT_EQ(Stored("IDSITABASPV"), "1");
    }
}

// A single changed field is enough to lock these actions and the header key, so the flight cannot
// be switched or removed under a pending edit. Cancel releases them again.
TEST_F(FlightPageTest, CancellingDeletingAndRegeneratingAreOffWhileTheRowIsEdited) {
    ShowFlight();
    Set("TXOBSUSRPV", "Motivo");
    EXPECT_FALSE(Frm().rdbCancelado->Enabled());
    EXPECT_FALSE(Frm().rdbCancCob->Enabled());
    EXPECT_FALSE(Frm().mnuExcluiVoo->Enabled());
    EXPECT_FALSE(Frm().sbtRegeraPlano->Enabled());
    EXPECT_FALSE(Frm().medSgCia->Enabled());
    Row().Cancel();
    EXPECT_TRUE(Frm().rdbCancelado->Enabled());
    EXPECT_TRUE(Frm().mnuExcluiVoo->Enabled());
    EXPECT_TRUE(Frm().sbtExcluiVoo->Enabled());
    EXPECT_TRUE(Frm().mnuRegerarPlanodeVoo->Enabled());
    EXPECT_TRUE(Frm().medSgCia->Enabled());
}

} // namespace
