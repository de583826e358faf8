// IniProc and the main screen's life cycle as the host drives them: opening empty or from a
// host screen, opening again, closing and reopening, a first activation that fails, the
// display rule and bad arguments.
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;
using fixture::TfrmOrigem;

class EntryTest : public ScreenTest {
protected:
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
        if (frmAlteraPlano) {
            frmAlteraPlano->Close();
            Application->FreeReleasedForms();
        }
        FreshPackageState();
        Login("0001", "Recife", c.locked);
        const int formsBefore = Screen->FormCount();
        const int paramCalls = Calls("GetParamComis");
        OpenPlain();

        EXPECT_EQ(Screen->FormCount(), formsBefore + 1);
        EXPECT_TRUE(boStCriado);
        EXPECT_FALSE(boPrimVez);
        EXPECT_TRUE(boActive);
        EXPECT_EQ(Frm().medFilial->Text(), "0001");
        EXPECT_EQ(Frm().edtFilial->Text(), "Recife");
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
        EXPECT_EQ(Calls("GetDados") + Calls("GetVooTrecho") + Calls("GetCompanhia"), 0);
        EXPECT_EQ(Errors(), "");
    }
}

TEST_F(EntryTest, ProgrammeContextCopiesTheKeyOfTheRowShownAndLoadsThePlan) {
    struct Case {
        bool servedGridActive;
        const char* flight;
        const char* segments;
        const char* forecast;
    };
    const Case cases[] = {
        {true, "5678", "[REC - SSA];", "Y,90"},
        {false, "1234", "[REC - SSA];SSA - FOR;FOR - GRU;", "Y,150|C,12"},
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
        TfrmOrigem::SetRow(*origin.cdsVoo_Atendidos, "G3", "5678");
        TfrmOrigem::SetRow(*origin.cdsVooProd, "G3", "1234", "SSA", "FOR");
        origin.FocusControl(c.servedGridActive ? static_cast<TWinControl*>(origin.dbgVoo_Atendidos)
                                               : origin.edtOutro);
        const int segmentCalls = Calls("GetVooTrecho");

        ASSERT_TRUE(Open(FromOrigin("programa"))) << Errors();
        EXPECT_EQ(frmOrig, &origin);
        EXPECT_EQ(Frm().medFilial->Text(), "0001");
        EXPECT_EQ(Frm().edtFilial->Text(), "Recife");
        EXPECT_EQ(Frm().depPlanoVoo->Date(), FixtureDay());
        EXPECT_EQ(Frm().medSgCia->Text(), "G3");
        EXPECT_EQ(Frm().medNrVoo->Text(), c.flight);
        // The list is filled twice, the second time without the context: the first segment.
        EXPECT_EQ(Calls("GetVooTrecho"), segmentCalls + 2);
        EXPECT_EQ(Segments(), c.segments);
        EXPECT_EQ(StLocalCriacao, "");
        EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}), c.forecast);
        EXPECT_EQ(Rows(*Frm().cdsPlanoVoo, {"NRVOO", "CDTRECHO"}), std::string(c.flight) + ",01");
        EXPECT_EQ(stNrHrLimPrev, "0200");
        EXPECT_EQ(FocusedName(), "pgcPadrao");
        EXPECT_EQ(Frm().pgcPadrao->ActivePage(), Frm().tshPadrao);
        EXPECT_TRUE(Frm().mnuServico->Enabled());
        EXPECT_FALSE(boPrimVez);
        EXPECT_EQ(Errors(), "");
    }
}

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
    EXPECT_EQ(Segments(), "[REC - SSA];");
    EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}), "Y,80");
    EXPECT_EQ(Frm().dtsPadrao->DataSet(), Frm().cdsPrevisaoPax);
    EXPECT_TRUE(boActive);
    EXPECT_EQ(Errors(), "");
}

TEST_F(EntryTest, AnyOtherContextOpensAsTheEmptyOne) {
    TfrmOrigem::SetRow(*Origin().cdsVooProd, "G3", "1234");
    ASSERT_TRUE(Open(FromOrigin("consulta"))) << Errors();
    EXPECT_EQ(frmOrig, &Origin());
    EXPECT_EQ(Frm().medFilial->Text(), "0001");
    EXPECT_EQ(Frm().medSgCia->Text(), "");
    EXPECT_EQ(Calls("GetVooTrecho") + Calls("GetDados"), 0);
}

TEST_F(EntryTest, ASecondIniProcShowsTheSameScreenWithoutFillingItAgain) {
    OpenPlain();
    TfrmAlteraPlano* first = frmAlteraPlano;
    Type(*Frm().medSgCia, "AD");
    TfrmOrigem::SetRow(*Origin().cdsVooProd, "G3", "1234");
    const int forms = Screen->FormCount();
    ASSERT_TRUE(Open(FromOrigin("PROGRAMA"))) << Errors();

    EXPECT_EQ(frmAlteraPlano, first);
    EXPECT_EQ(Screen->FormCount(), forms);
    EXPECT_EQ(Calls("GetParamComis"), 1);
    EXPECT_EQ(Frm().medSgCia->Text(), "AD");
    EXPECT_EQ(Frm().medNrVoo->Text(), "");
    EXPECT_EQ(Calls("GetVooTrecho"), 0);
    // The new context waits for the next fill of the segment list.
    EXPECT_EQ(StLocalCriacao, "PROGRAMA");
    EXPECT_EQ(frmOrig, &Origin());
}

TEST_F(EntryTest, ClosingDisconnectsAndAReopenedScreenSkipsTheFirstActivation) {
    OpenPlain();
    TfrmAlteraPlano* closing = frmAlteraPlano;
    closing->sbtFechar->Click();
    EXPECT_FALSE(closing->netAlteraPlanoVoo->Connected());
    EXPECT_EQ(frmAlteraPlano, nullptr);
    EXPECT_FALSE(boStCriado);
    Application->FreeReleasedForms();

    OpenPlain();
    EXPECT_TRUE(Frm().netAlteraPlanoVoo->Connected());
    EXPECT_EQ(Calls("GetParamComis"), 2);
    EXPECT_FALSE(boPrimVez);
    EXPECT_FALSE(boActive);                 // no initial page activation
    EXPECT_EQ(Frm().medFilial->Text(), ""); // no branch default
    EXPECT_FALSE(Frm().mnuPrevPax->Checked());

    // The operator's close goes the same way.
    ASSERT_TRUE(Frm().sbtFechar->UserClick());
    EXPECT_EQ(frmAlteraPlano, nullptr);
}

TEST_F(EntryTest, AFailedFirstActivationRunsThePrefillAgainButNotTheInitialPage) {
    TfrmOrigem& origin = Origin();
    TfrmOrigem::SetRow(*origin.cdsVooProd, "XX", "1234");
    origin.FocusControl(origin.edtOutro);
    EXPECT_FALSE(Open(FromOrigin("PROGRAMA")));
    EXPECT_EQ(Errors(), "error:Companhia não cadastrada ou que não possui plano de vôo gerado para "
                        "a data informada.;");
    ASSERT_NE(frmAlteraPlano, nullptr);
    EXPECT_TRUE(boPrimVez);
    EXPECT_TRUE(boActive);
    EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
    EXPECT_EQ(ShowAviDepth(), 0);
    EXPECT_EQ(FocusedName(), "medSgCia");
    ClearMessages();

    // The operator comes back to the screen later: the pre-fill runs again; the initial page
    // activation (and its repaint) does not.
    TfrmOrigem::SetRow(*origin.cdsVooProd, "G3", "5678");
    ASSERT_TRUE(origin.UserActivate());
    HeadlessUI().SetRecording(true);
    ASSERT_TRUE(Frm().UserActivate()) << Errors();
    HeadlessUI().SetRecording(false);
    const auto& changes = HeadlessUI().Changes();
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "frmAlteraPlano.Repaint"), 1);
    EXPECT_FALSE(boPrimVez);
    EXPECT_EQ(Frm().medNrVoo->Text(), "5678");
    EXPECT_EQ(Rows(*Frm().cdsPrevisaoPax, {"SGCLASSE", "QTTOTPAXAT"}), "Y,90");
    EXPECT_EQ(Errors(), "");

    // Later activations only refresh the code masks.
    const int dataCalls = Calls("GetDados");
    ASSERT_TRUE(origin.UserActivate());
    ASSERT_TRUE(Frm().UserActivate());
    EXPECT_EQ(Calls("GetDados"), dataCalls);
}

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
        Screen->SetSize(c.width, c.height);
        OpenPlain();
        EXPECT_EQ(Frm().WindowState(), c.state);
        // Maximized by the operator, the window comes back to its state on the next IniProc.
        Frm().SetWindowState(TWindowState::wsMaximized);
        OpenPlain();
        EXPECT_EQ(Frm().WindowState(), c.state);
        Frm().Close();
        Application->FreeReleasedForms();
    }
}

TEST_F(EntryTest, ABadArgumentCreatesNothing) {
    int notAForm = 0;
    const Variant cases[] = {
        Variant("PROGRAMA"),
        Variant(VariantArray{"PROGRAMA"}),
        Variant(VariantArray{"PROGRAMA", "frmProgVoo"}),
        Variant(VariantArray{"PROGRAMA", FormReference(reinterpret_cast<TForm*>(&notAForm))}),
    };
    for (const Variant& param : cases) {
        SCOPED_TRACE(param.DebugString());
        ClearMessages();
        EXPECT_FALSE(Open(param));
        EXPECT_EQ(HeadlessUI().ShownErrors().size(), 1u) << Errors();
        EXPECT_EQ(frmAlteraPlano, nullptr);
        EXPECT_FALSE(boStCriado);
        EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
    }
}

TEST_F(EntryTest, AnUnreachableServerKeepsTheScreenFromBeingCreated) {
    const unsigned short port = server_->Port();
    server_->Stop();
    const int forms = Screen->FormCount();
    EXPECT_FALSE(Open());
    ASSERT_EQ(HeadlessUI().ShownErrors().size(), 1u) << Errors();
    EXPECT_NE(HeadlessUI().ShownErrors()[0].find(std::to_string(port)), std::string::npos)
        << Errors();
    EXPECT_EQ(frmAlteraPlano, nullptr);
    EXPECT_FALSE(boStCriado);
    EXPECT_EQ(Screen->FormCount(), forms);
    EXPECT_EQ(ShowAviDepth(), 0);
    EXPECT_EQ(Screen->Cursor(), TCursor::crDefault);
}

} // namespace
