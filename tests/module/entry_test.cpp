// IniProc and the main screen's life cycle as the host drives them: opening empty or from a
// host screen, opening again, closing and reopening, a first activation that fails, the
// display rule and bad arguments.
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;
using fixture::TfrmOrigem;

// These tests drive the screen from outside: they log in, place rows in the originating form, open
// the screen with a context and that form, and then read controls, data sets, messages and counts
// of server calls. The package's globals, such as frmAlteraPlano, frmOrig, boPrimVez and
// StLocalCriacao, outlive a single opening, so many tests check them too. A test that opens the
// screen several times must close it and free the released forms before it can expect a new one.
class EntryTest : public ScreenTest {
protected:
    // The argument is a pair: the context's name, then a reference to the form that opens the
    // screen. The name is matched without regard to case, as the tests pass both "programa" and
    // "PROGRAMA".
    Variant FromOrigin(const char* context) {
        return VariantArray{context, FormReference(&Origin())};
    }
};

TEST_F(EntryTest, NullOpensAnEmptyScreenWithTheLoginBranch) {
    struct Case {
        bool locked;
    };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.locked ? "branch locked" : "branch free");
        // The second pass finds the screen of the first still open. It has to be closed and freed
        // before the package state is renewed and the forms are counted, or the count of one new
        // form would be wrong.
        if (frmAlteraPlano) {
            frmAlteraPlano->Close();
            Application->FreeReleasedForms();
        }
        FreshPackageState();
        Login("0001", "Recife", c.locked);
        const int formsBefore = Screen->FormCount();
        // Calls add up over both passes, so the check below compares with the count taken just
        // before this opening.
        const int paramCalls = Calls("GetParamComis");
        OpenPlain();

        EXPECT_EQ(Screen->FormCount(), formsBefore + 1);
        EXPECT_TRUE(boStCriado);
        EXPECT_FALSE(boPrimVez);
        EXPECT_TRUE(boActive);
        EXPECT_EQ(Frm().medFilial->Text(), "0001");
        EXPECT_EQ(Frm().edtFilial->Text(), "Recife");
        // The mask edit, the label and the button of the branch follow the login's lock together:
        // locked gives all three disabled, free gives all three enabled.
        for (TControl* branch :
             std::initializer_list<TControl*>{Frm().medFilial, Frm().lblFilial, Frm().btpFilial})
            EXPECT_EQ(branch->Enabled(), !c.locked) << branch->Name();
        EXPECT_EQ(Frm().pgcPadrao->ActivePage(), Frm().tshPadrao);
        EXPECT_TRUE(Frm().mnuPrevPax->Checked());
        EXPECT_EQ(FocusedName(), "medSgCia");
        for (TClientDataSet* plan : {Frm().cdsPrevisaoPax, Frm().cdsServPlano, Frm().cdsPlanoVoo})
            EXPECT_FALSE(plan->Active()) << plan->Name();

        // Created: connected where the login says, the branch's parameters loaded.
        EXPECT_TRUE(Frm().netAlteraPlanoVoo->Connected());
        EXPECT_EQ(Frm().netAlteraPlanoVoo->Port(), server_->Port());
        EXPECT_EQ(Calls("GetParamComis"), paramCalls + 1);
        EXPECT_EQ(Rows(*Frm().cdsParamComis, {"QTHRDIFGMT", "IDBLOQDELCOMPFA"}), "-3,N");
        for (const char* price : {"VRPRURESESP", "VRPRUDOLSESP", "VRPRUSBYSP"})
            EXPECT_EQ(Frm().cdsServPlano->FieldByName(price).Tag(), 1) << price;
        EXPECT_EQ(Frm().cdsServPlano->FieldByName("CDARVSERV").EditMask(), "!9.99.999;1; ");
        EXPECT_EQ(Frm().cdsPesqCadServico->FieldByName("CDARVSERV").EditMask(), "!9.99.999;1; ");
        EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
        EXPECT_GT(Dialogs().BusyTransitions(), 0);
        // An empty opening reads the branch's parameters but no flight data. The sum is zero only
        // if none of the three calls was made, in either pass.
        EXPECT_EQ(Calls("GetDados") + Calls("GetVooTrecho") + Calls("GetCompanhia"), 0);
        EXPECT_EQ(Errors(), "");
    }
}

// The programme has two sets that can supply the flight, and the control with the focus decides:
// the served-flights grid gives 5678, another control gives 1234 with segment SSA - FOR.
TEST_F(EntryTest, ProgrammeContextCopiesTheKeyOfTheRowShownAndLoadsItsSegment) {
    struct Case {
        bool servedGridActive;
        const char* flight;
        const char* segments;
        const char* forecast;
        const char* segment;
    };
    const Case cases[] = {
        {true, "5678", "[REC - SSA];", "Y,90", "01"},
        {false, "1234", "REC - SSA;[SSA - FOR];FOR - GRU;", "Y,140", "02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.servedGridActive ? "served-flights grid active" : "another control active");
        if (frmAlteraPlano) {
            frmAlteraPlano->Close();
            Application->FreeReleasedForms();
        }
        FreshPackageState();
        // The login branch differs from the programme's: the programme's is the one taken.
        Login("0002", "Salvador", false);
        TfrmOrigem& origin = Origin();
        // Both sets get a row in each pass, with different flights, so a key taken from the wrong
        // set shows up as the wrong number.
        TfrmOrigem::SetRow(*origin.cdsVoo_Atendidos, "G3", "5678");
        TfrmOrigem::SetRow(*origin.cdsVooProd, "G3", "1234", "SSA", "FOR");
        // The two controls have different pointer types; the cast gives the conditional expression
        // the common type TWinControl*.
        origin.FocusControl(c.servedGridActive ? static_cast<TWinControl*>(origin.dbgVoo_Atendidos)
                                               : origin.edtOutro);
        const int segmentCalls = Calls("GetVooTrecho");

        // A failed opening ends the test here, as everything below reads the screen that it should
        // have filled.
        ASSERT_TRUE(Open(FromOrigin("programa"))) << Errors();
        EXPECT_EQ(frmOrig, &origin);
        EXPECT_EQ(Frm().medFilial->Text(), "0001");
        EXPECT_EQ(Frm().edtFilial->Text(), "Recife");
        EXPECT_EQ(Frm().depPlanoVoo->Date(), FixtureDay());
        EXPECT_EQ(Frm().medSgCia->Text(), "G3");
        EXPECT_EQ(Frm().medNrVoo->Text(), c.flight);
        // The segment of the programme's row is the one chosen and loaded.
        EXPECT_EQ(Calls("GetVooTrecho"), segmentCalls + 1);
        // Each segment ends in a semicolon and the chosen one stands in brackets. For flight 1234
        // the brackets are on the second, so the row's segment was used and not simply the first.
        EXPECT_EQ(Segments(), c.segments);
        // The context is used up by the opening. If it stayed, a later fill of the segment list
        // could take the old row's segment again.
        EXPECT_EQ(StLocalCriacao, "");
        EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}), c.forecast);
        // The flight's own row must belong to the same segment as the forecast, for instance
        // "1234,02" for SSA - FOR.
        EXPECT_EQ(Rows(*Frm().cdsPlanoVoo, {"NRVOO", "CDTRECHO"}),
                  std::string(c.flight) + "," + c.segment);
        EXPECT_EQ(stNrHrLimPrev, "0200");
        EXPECT_EQ(FocusedName(), "pgcPadrao");
        EXPECT_EQ(Frm().pgcPadrao->ActivePage(), Frm().tshPadrao);
        EXPECT_TRUE(Frm().mnuServico->Enabled());
        EXPECT_FALSE(boPrimVez);
        EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
        EXPECT_EQ(Errors(), "");
    }
}

// Every opening from another screen shows the row chosen there: on a new screen, on the screen
// already open (whatever it showed) and on a screen reopened after a close.
TEST_F(EntryTest, EveryOpeningFromAnotherScreenLoadsTheSegmentChosenThere) {
    struct Step {
        const char* name;
        const char* context;
        const char *flight, *from, *to;
        bool closeFirst;
        const char *segments, *forecast;
    };
    // The steps run in this order on the same state: each begins with the screen as the step
    // before left it, unless closeFirst is set. Moving a step changes what its name claims to
    // test.
    const Step steps[] = {
        {"new screen", "PROGRAMA", "1234", "FOR", "GRU", false, "REC - SSA;SSA - FOR;[FOR - GRU];",
         "Y,100"},
        {"already open", "PROGRAMA", "1234", "SSA", "FOR", false,
         "REC - SSA;[SSA - FOR];FOR - GRU;", "Y,140"},
        {"already open, another flight", "ATE01500", "5678", "", "", false, "[REC - SSA];", "Y,90"},
        {"reopened", "PROGRAMA", "1234", "SSA", "FOR", true, "REC - SSA;[SSA - FOR];FOR - GRU;",
         "Y,140"},
        {"reopened, generated flights", "ATE01500", "1234", "FOR", "GRU", true,
         "REC - SSA;SSA - FOR;[FOR - GRU];", "Y,100"},
    };
    TfrmOrigem& origin = Origin();
    // The generated-flights context takes the date from this field, so it must be set before the
    // ATE01500 steps.
    origin.depProxData->SetDate(FixtureDay());
    // With the focus away from the served-flights grid, the PROGRAMA context reads cdsVooProd, the
    // set filled in the loop.
    origin.FocusControl(origin.edtOutro);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.closeFirst && frmAlteraPlano) {
            frmAlteraPlano->Close();
            Application->FreeReleasedForms();
        }
        // Both sets receive the same row, so whichever one the step's context reads gives the
        // expected flight and segment.
        TfrmOrigem::SetRow(*origin.cdsVooProd, "G3", step.flight, step.from, step.to);
        TfrmOrigem::SetRow(*origin.cdsVoo_Gerados, "G3", step.flight, step.from, step.to);
        ASSERT_TRUE(Open(FromOrigin(step.context))) << Errors();
        EXPECT_EQ(Frm().medSgCia->Text(), "G3");
        EXPECT_EQ(Frm().medNrVoo->Text(), step.flight);
        EXPECT_EQ(Segments(), step.segments);
        // The passenger total tells the segments of flight 1234 apart: 140 for SSA - FOR and 100
        // for FOR - GRU. A forecast left over from the step before would show the other number.
        EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}), step.forecast);
        EXPECT_EQ(Frm().pgcPadrao->ActivePage(), Frm().tshPadrao);
        EXPECT_EQ(Frm().medFilial->Text(), "0001");
        EXPECT_EQ(StLocalCriacao, "");
        EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
        EXPECT_EQ(Errors(), "");
    }
}

TEST_F(EntryTest, APlanBeingEditedIsKeptWhenAnotherScreenOpensThisOne) {
    TfrmOrigem& origin = Origin();
    origin.FocusControl(origin.edtOutro);
    TfrmOrigem::SetRow(*origin.cdsVooProd, "G3", "1234");
    ASSERT_TRUE(Open(FromOrigin("PROGRAMA"))) << Errors();
    // No segment was given in the row, so the first is loaded. Rows joins fields with a comma and
    // rows with a bar, which gives two classes here.
    ASSERT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}), "Y,150|C,12");
    // The edit changes class Y from 150 to 151 and is not posted, so the value exists only in the
    // set's edit buffer and a reload would lose it.
    Frm().cdsPrevisaoPax->First();
    Frm().cdsPrevisaoPax->Edit();
    Frm().cdsPrevisaoPax->FieldByName("QTTOTPAXAT").SetAsInteger(151);
    const int dataCalls = Calls("GetDados") + Calls("GetVooTrecho");

    TfrmOrigem::SetRow(*origin.cdsVooProd, "G3", "5678");
    // The opening still succeeds while an edit is pending: the operator gets a warning, and flight
    // 5678 is not loaded over 1234.
    ASSERT_TRUE(Open(FromOrigin("PROGRAMA"))) << Errors();
    EXPECT_EQ(Errors(), std::string("warning:") + kMsgEdicaoPendente + ";");
    EXPECT_EQ(Frm().medNrVoo->Text(), "1234");
    EXPECT_TRUE(Frm().cdsPrevisaoPax->Editing());
    EXPECT_EQ(Frm().cdsPrevisaoPax->FieldByName("QTTOTPAXAT").AsInteger(), 151);
    // No server call may have been made since the count above, which shows that the plan was kept
    // and not read again.
    EXPECT_EQ(Calls("GetDados") + Calls("GetVooTrecho"), dataCalls);
    EXPECT_EQ(StLocalCriacao, "");
    EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
}

TEST_F(EntryTest, AClosedOriginatingScreenIsSaidInPortugueseAndLeavesNoContextBehind) {
    TfrmOrigem::SetRow(*Origin().cdsVooProd, "G3", "1234", "SSA", "FOR");
    // The argument is built while the form still exists and used after it is gone, as a host would
    // do that kept an old reference.
    const Variant param = FromOrigin("PROGRAMA");
    OpenPlain();
    origin_.reset(); // the programme is closed
    Application->FreeReleasedForms();
    // The host passes a form that is gone: nothing is opened.
    EXPECT_FALSE(Open(param));
    EXPECT_NE(Errors().find("não é uma tela aberta deste programa"), std::string::npos) << Errors();
    ClearMessages();
    // The form it passed before is gone too: the screen says so.
    EXPECT_FALSE(Open(VariantArray{"PROGRAMA", Variant(0LL)}));
    // A form reference of 0 means the form given before, and that one has been destroyed as well.
    // The screen must notice this and not read through the old pointer.
    EXPECT_NE(Errors().find("A tela que abriu a alteração do plano de vôo já foi fechada"),
              std::string::npos)
        << Errors();
    EXPECT_EQ(StLocalCriacao, "");
    ClearMessages();
    // Later fills of the segment list work as without any context.
    EnterKey("1", "G3", "1234");
    // The old row named SSA - FOR. The brackets on the first segment show that nothing of the
    // failed openings still steers the list.
    EXPECT_EQ(Segments(), "[REC - SSA];SSA - FOR;FOR - GRU;");
    EXPECT_EQ(Errors(), "");
}

// This context takes its parts from different places: the date from depProxData, the flight from
// cdsVoo_Gerados and, as the origin's branch field is empty, the branch from the login.
TEST_F(EntryTest, GeneratedFlightsContextTakesTheDateFieldAndTheGeneratedRow) {
    TfrmOrigem& origin = Origin();
    origin.depProxData->SetDate(FixtureDay());
    TfrmOrigem::SetRow(*origin.cdsVoo_Gerados, "AD", "4321");
    ASSERT_TRUE(Open(FromOrigin("ate01500"))) << Errors();

    EXPECT_EQ(Frm().medFilial->Text(), "0001"); // the login branch: the field was empty
    EXPECT_EQ(Frm().edtFilial->Text(), "Recife");
    EXPECT_EQ(Frm().medSgCia->Text(), "AD");
    EXPECT_EQ(Frm().medNrVoo->Text(), "4321");
    EXPECT_EQ(stNrHrLimPrev, "0000"); // the airline has no limit hours
    // The row names no segment, so the first one, here the only one, is chosen and its forecast
    // loaded.
    EXPECT_EQ(Segments(), "[REC - SSA];");
    EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}), "Y,80");
    EXPECT_EQ(Frm().dtsPadrao->DataSet(), Frm().cdsPrevisaoPax);
    EXPECT_TRUE(boActive);
    EXPECT_EQ(Errors(), "");
}

TEST_F(EntryTest, AnyOtherContextOpensAsTheEmptyOne) {
    TfrmOrigem::SetRow(*Origin().cdsVooProd, "G3", "1234");
    ASSERT_TRUE(Open(FromOrigin("consulta"))) << Errors();
    // The form is remembered even when the context's name is unknown; only the filling of the key
    // is left out, so the airline stays blank in spite of the row set above.
    EXPECT_EQ(frmOrig, &Origin());
    EXPECT_EQ(Frm().medFilial->Text(), "0001");
    EXPECT_EQ(Frm().medSgCia->Text(), "");
    EXPECT_EQ(Calls("GetVooTrecho") + Calls("GetDados"), 0);
}

TEST_F(EntryTest, ASecondPlainIniProcShowsTheSameScreenAsItWas) {
    OpenPlain();
    TfrmAlteraPlano* first = frmAlteraPlano;
    // The typed airline marks the screen: if the second opening created or cleared it, the text
    // would be gone.
    Type(*Frm().medSgCia, "AD");
    const Variant param = FromOrigin("consulta");
    // Counted after the argument is built, so that a form Origin() may create there is not taken
    // for a new screen.
    const int forms = Screen->FormCount();
    ASSERT_TRUE(Open(param)) << Errors();

    EXPECT_EQ(frmAlteraPlano, first);
    EXPECT_EQ(Screen->FormCount(), forms);
    // One call in all, from the first opening: the parameters are read when the screen is created
    // and not each time it is shown.
    EXPECT_EQ(Calls("GetParamComis"), 1);
    EXPECT_EQ(Frm().medSgCia->Text(), "AD");
    EXPECT_EQ(Calls("GetVooTrecho"), 0);
    EXPECT_EQ(StLocalCriacao, "");
    EXPECT_EQ(frmOrig, &Origin());
    // No form given: the originating form stays the one given before.
    ASSERT_TRUE(Open(VariantArray{"consulta", Variant(0LL)})) << Errors();
    EXPECT_EQ(frmOrig, &Origin());
}

TEST_F(EntryTest, ClosingDisconnectsAndAReopenedScreenStartsAsANewOne) {
    Login("0001", "Recife", true);
    OpenPlain();
    // Closing sets frmAlteraPlano to null, but the form lives until the released forms are freed.
    // This pointer lets the test see the dropped connection in between and must not be used after
    // that.
    TfrmAlteraPlano* closing = frmAlteraPlano;
    closing->sbtFechar->Click();
    EXPECT_FALSE(closing->netAlteraPlanoVoo->Connected());
    EXPECT_EQ(frmAlteraPlano, nullptr);
    EXPECT_FALSE(boStCriado);
    Application->FreeReleasedForms();

    OpenPlain();
    EXPECT_TRUE(Frm().netAlteraPlanoVoo->Connected());
    // One call for each screen created, so the second opening really built a new one.
    EXPECT_EQ(Calls("GetParamComis"), 2);
    EXPECT_FALSE(boPrimVez);
    EXPECT_TRUE(boActive);
    // The branch default and its lock, as on the first screen.
    EXPECT_EQ(Frm().medFilial->Text(), "0001");
    EXPECT_FALSE(Frm().medFilial->Enabled());
    EXPECT_TRUE(Frm().mnuPrevPax->Checked());

    // The operator's close goes the same way.
    ASSERT_TRUE(Frm().sbtFechar->UserClick());
    EXPECT_EQ(frmAlteraPlano, nullptr);
}

TEST_F(EntryTest, AFailedPrefillLeavesTheScreenOpenAndTheNextOpeningFillsItAgain) {
    TfrmOrigem& origin = Origin();
    // No airline XX is registered, so the screen is created and the filling of its key then fails.
    TfrmOrigem::SetRow(*origin.cdsVooProd, "XX", "1234");
    origin.FocusControl(origin.edtOutro);
    EXPECT_FALSE(Open(FromOrigin("PROGRAMA")));
    EXPECT_EQ(Errors(), "error:Companhia não cadastrada ou que não possui plano de vôo gerado para "
                        "a data informada.;");
    // Only the filling failed. The form stays, with its first activation counted as done, and the
    // focus goes to the airline so the operator can correct the key.
    ASSERT_NE(frmAlteraPlano, nullptr);
    EXPECT_FALSE(boPrimVez);
    EXPECT_TRUE(boActive);
    EXPECT_EQ(StLocalCriacao, "");
    EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
    // The depth returns to zero and the cursor to its default even on the failing path; otherwise
    // the screen would go on looking busy.
    EXPECT_EQ(ShowAviDepth(), 0);
    EXPECT_EQ(FocusedName(), "medSgCia");
    ClearMessages();

    // Coming back to the screen loads nothing by itself; the next opening does.
    const int dataCalls = Calls("GetDados");
    // The origin is activated first so that the screen then gets a real activation of its own,
    // which must not try the failed filling again.
    ASSERT_TRUE(origin.UserActivate());
    ASSERT_TRUE(Frm().UserActivate());
    EXPECT_EQ(Calls("GetDados"), dataCalls);
    TfrmOrigem::SetRow(*origin.cdsVooProd, "G3", "5678");
    ASSERT_TRUE(Open(FromOrigin("PROGRAMA"))) << Errors();
    EXPECT_EQ(Frm().medNrVoo->Text(), "5678");
    EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}), "Y,90");
    EXPECT_EQ(Errors(), "");
}

// Both sides count: 640x400 has the same width as the maximized case and still opens in the normal
// state.
TEST_F(EntryTest, TheScreenFillsA640By480DisplayOnly) {
    struct Case {
        int width, height;
        TWindowState state;
    };
    const Case cases[] = {{640, 480, TWindowState::wsMaximized},
                          {800, 600, TWindowState::wsNormal},
                          {640, 400, TWindowState::wsNormal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // The size has to be set before the opening, because the rule is applied when the screen
        // is shown.
        Screen->SetSize(c.width, c.height);
        OpenPlain();
        EXPECT_EQ(Frm().WindowState(), c.state);
        // Maximized by the operator, the window comes back to its state on the next IniProc.
        Frm().SetWindowState(TWindowState::wsMaximized);
        OpenPlain();
        EXPECT_EQ(Frm().WindowState(), c.state);
        // Each size starts with a new screen, so the state of the size before cannot pass for the
        // right one.
        Frm().Close();
        Application->FreeReleasedForms();
    }
}

TEST_F(EntryTest, ABadArgumentCreatesNothing) {
    // Its address is passed as if it were a form's. It has to be refused without being used as a
    // TForm, since there is only an int behind it.
    int notAForm = 0;
    const Variant cases[] = {
        Variant("PROGRAMA"),
        Variant(VariantArray{"PROGRAMA"}),
        Variant(VariantArray{"PROGRAMA", "frmProgVoo"}),
        Variant(VariantArray{"PROGRAMA", FormReference(reinterpret_cast<TForm*>(&notAForm))}),
    };
    for (const Variant& param : cases) {
        SCOPED_TRACE(param.DebugString());
        // Cleared for each argument, so the check for exactly one error counts this call alone.
        ClearMessages();
        EXPECT_FALSE(Open(param));
        EXPECT_EQ(HeadlessUI().ShownErrors().size(), 1u) << Errors();
        EXPECT_EQ(frmAlteraPlano, nullptr);
        EXPECT_FALSE(boStCriado);
        EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
    }
}

TEST_F(EntryTest, AnUnreachableServerKeepsTheScreenFromBeingCreated) {
    // Read while the server is still running; the error shown must contain this number, so that
    // the operator can tell which connection failed.
    const unsigned short port = server_->Port();
    server_->Stop();
    const int forms = Screen->FormCount();
    EXPECT_FALSE(Open());
    ASSERT_EQ(HeadlessUI().ShownErrors().size(), 1u) << Errors();
    EXPECT_NE(HeadlessUI().ShownErrors()[0].find(std::to_string(port)), std::string::npos)
        << Errors();
    EXPECT_EQ(frmAlteraPlano, nullptr);
    EXPECT_FALSE(boStCriado);
    // The screen must leave no half-built form behind: the count is the one from before, and the
    // pointer and boStCriado say the same.
    EXPECT_EQ(Screen->FormCount(), forms);
    EXPECT_EQ(ShowAviDepth(), 0);
    EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
}

} // namespace
