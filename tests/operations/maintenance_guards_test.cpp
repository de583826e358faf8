// The maintenance guards over the headless main screen and the in-process server: the plan of
// G3 1234 segment REC - SSA on the fixture day, with the screen's own data sets and connection.
#include <soci/soci.h>

#include "operations/maintenance_guards.h"
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::FixtureDb;

// Runs the maintenance guards on the open main screen and checks the answer, the errors shown and
// what became of a pending edit. Params sets the branch's lock settings, OpenPlan loads the plan
// and picks a forecast class, a test then starts an edit or insert, and Run calls the guard as a
// user action. A guard can let the change stand, return false, or abort the action; the last two
// drop the pending row. Params may be called again between guard runs, because the guards read the
// settings afresh.
class MaintenanceGuardsTest : public fixture::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The period guard can open the release dialog, so its globals start clean here too.
        frmConfOper = nullptr;
        boIdCriado = false;
    }
    // The screen open on the plan, its forecast on the class `cls` ("01" Y, "02" C).
    void OpenPlan(const std::string& cls = "01") {
        // The order matters: the key goes into the header first, leaving the header loads the
        // plan, and only then does the forecast have a class to locate.
        OpenPlain();
        EnterKey("0001", "G3", "1234");
        ASSERT_TRUE(LeaveHeader()) << Errors();
        ASSERT_TRUE(Frm().cdsPrevisaoPax->Locate("CDCLASSE", cls));
        // Drops whatever opening the screen reported, so that Errors() holds the guard's messages
        // alone.
        ClearMessages();
    }
    // The screen's own guards, on its header, data sets and connection.
    TMaintenanceGuards& Guards() { return Frm().Guards(); }
    // A guard run as a handler runs it: "yes", "no" or "aborted".
    std::string Run(const std::function<bool(TMaintenanceGuards&)>& guard) {
        TMaintenanceGuards& guards = Guards();
        bool result = false;
        // A blocking guard aborts the action, which shows here as false. Guards that return
        // nothing are wrapped in a lambda returning true, so "yes" then means that the guard came
        // through.
        if (!Application->RunUserAction([&] { result = guard(guards); }))
            return "aborted";
        return result ? "yes" : "no";
    }
    // Writes the settings of branch 0001 only. A null lockDate means no period lock, and an empty
    // group means that nobody can release.
    void Params(const Variant& lockDate, const char* group, const char* billedLock = "N") {
        db_->Exec("UPDATE PARAMCOMIS SET DTBLOQDEL = :d, CDGRUPOPALTDEL = :g, "
                  "IDBLOQDELCOMPFA = :b WHERE CDFILIAL = '0001'",
                  {lockDate, Variant(group), Variant(billedLock)});
    }
    // The forecast's current class with a pending edit of its passengers.
    void EditForecast() {
        // 99 differs from the stored 150, so Forecast() tells a kept edit ("editing 99") from a
        // dropped one ("browse 150"). The plan must be open.
        Frm().cdsPrevisaoPax->Edit();
        Frm().cdsPrevisaoPax->FieldByName("QTTOTPAXAT").SetAsFloat(99);
    }
    std::string Forecast() {
        TClientDataSet& cds = *Frm().cdsPrevisaoPax;
        // Every state other than dsBrowse is reported as "editing".
        return std::string(cds.State() == TDataSetState::dsBrowse ? "browse " : "editing ") +
               cds.FieldByName("QTTOTPAXAT").AsString();
    }
    std::string Releases() {
        // Reads the database directly, past the screen. Each release is written as supervisor,
        // then carrier/flight/leg.
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        soci::rowset<soci::row> rows = session->prepare
                                       << "SELECT CDOPERLIB, CDCIA, NRVOO, CDTRECHO FROM "
                                          "LIBERAPLANO";
        std::string text;
        for (const soci::row& row : rows)
            text += row.get<std::string>(0) + " " + row.get<std::string>(1) + "/" +
                    row.get<std::string>(2) + "/" + row.get<std::string>(3) + ";";
        return text;
    }
};

// The boundary is inclusive: a lock date one day before the plan leaves it free, while the same
// day or three days later blocks it. The release group is empty, so a locked plan aborts at once
// and no dialog is queued.
TEST_F(MaintenanceGuardsTest, ThePeriodLockCountsTheLockDateAsLocked) {
    struct Case {
        const char* name;
        Variant lockDate;
        const char* seen; // the guard's answer, what the operator saw, the forecast after
    };
    const Case cases[] = {
        {"no lock date", Variant(), "yes||editing 99"},
        {"locked the day before the plan", Variant::FromDateTime(FixtureDay() - 1),
         "yes||editing 99"},
        {"locked on the plan's day", Variant::FromDateTime(FixtureDay()),
         "aborted|error:Período bloqueado. Operação não permitida.;|browse 150"},
        {"locked after the plan's day", Variant::FromDateTime(FixtureDay() + 3),
         "aborted|error:Período bloqueado. Operação não permitida.;|browse 150"},
    };
    OpenPlan();
    // Adds up both spellings of the method name, so a read counts whichever one is called. The
    // baseline is taken after OpenPlan so that reads made while opening do not count.
    int reads = Calls("getParamComis") + Calls("GetParamComis");
    for (const Case& c : cases) {
        Params(c.lockDate, "");
        ClearMessages();
        EditForecast();
        const std::string answer = Run(
            [&](TMaintenanceGuards& g) { return g.Vd_PeriodoFaturamento(Frm().cdsPrevisaoPax); });
        EXPECT_EQ(answer + "|" + Errors() + "|" + Forecast(), c.seen) << c.name;
        // The expected count goes up by one per case, so a guard that cached the settings, or read
        // them twice, fails here.
        EXPECT_EQ(Calls("getParamComis") + Calls("GetParamComis"), ++reads)
            << c.name << ": the parameters are read again every time";
        // Where the guard passed, the edit is still pending; it is cancelled so that the next case
        // starts from browse and 150.
        if (Frm().cdsPrevisaoPax->State() != TDataSetState::dsBrowse)
            Frm().cdsPrevisaoPax->Cancel();
    }
}

// With a release group set, the locked period opens the dialog instead of aborting. ANA is a
// member, so her password alone is enough and the edit goes on.
TEST_F(MaintenanceGuardsTest, AMemberOfTheReleaseGroupReleasesTheLockedPlan) {
    appserver::AddOperator(db_->Location(), "ANA", "Ana Lima", FixtureDb::Password(),
                           appserver::PasswordCost::Minimal, "01");
    Params(Variant::FromDateTime(FixtureDay()), "01");
    OpenPlan();
    EditForecast();
    std::string prefilled;
    // Queued before the guard runs, since the dialog opens inside Vd_PeriodoFaturamento. The
    // captured locals are still alive at that point.
    HeadlessUI().QueueModal([&](TForm& form) {
        auto& d = static_cast<TfrmConfOper&>(form);
        prefilled = d.medCdOperador->Text() + "|" + d.edtNmOper->Text();
        Type(*d.edtSenha, FixtureDb::Password());
        EXPECT_TRUE(d.sbtConfirma->UserClick()) << Errors();
    });
    EXPECT_EQ(
        Run([&](TMaintenanceGuards& g) { return g.Vd_PeriodoFaturamento(Frm().cdsPrevisaoPax); }),
        "yes");
    EXPECT_EQ(prefilled, "ANA|Ana Lima");
    EXPECT_EQ(Forecast(), "editing 99");
    // The carrier entered in the header as G3 is recorded under its code 0003.
    EXPECT_EQ(Releases(), "ANA 0003/1234/01;");
    EXPECT_EQ(Errors(), "");
    // The guard left the edit open; it is dropped so that no unsaved change remains when the
    // screen is torn down.
    Frm().cdsPrevisaoPax->Cancel();
}

// Only CARL is in the group, so the code starts empty ("[]"). Declining returns false without
// aborting, so the caller has to look at the result, yet the pending edit is gone all the same.
TEST_F(MaintenanceGuardsTest, AWrongPasswordThenCancelGivesNoAndDropsThePendingEdit) {
    appserver::AddOperator(db_->Location(), "CARL", "Carla Mendes Rocha", FixtureDb::Password(),
                           appserver::PasswordCost::Minimal, "01");
    Params(Variant::FromDateTime(FixtureDay()), "01");
    OpenPlan();
    EditForecast();
    std::string seen;
    HeadlessUI().QueueModal([&](TForm& form) {
        auto& d = static_cast<TfrmConfOper&>(form);
        seen = "[" + d.medCdOperador->Text() + "]";
        Type(*d.medCdOperador, "CARL");
        Type(*d.edtSenha, "errada");
        EXPECT_FALSE(d.sbtConfirma->UserClick());
        seen += d.Visible() ? " open" : " closed";
        d.sbtCancel->UserClick();
    });
    EXPECT_EQ(
        Run([&](TMaintenanceGuards& g) { return g.Vd_PeriodoFaturamento(Frm().cdsPrevisaoPax); }),
        "no");
    EXPECT_EQ(seen, "[] open");
    // The wrong password is the only message: cancelling the dialog does not add the locked period
    // error.
    EXPECT_EQ(Errors(), "error:Senha inválida.;");
    EXPECT_EQ(Forecast(), "browse 150");
    EXPECT_EQ(Releases(), "");
}

// One invoice exists, for class 02. With currentOnly the guard looks at the forecast's current
// class, so 01 passes and 02 is blocked; without it the invoice of 02 blocks 01 as well.
TEST_F(MaintenanceGuardsTest, InvoicesOfTheClassOrOfAnyClassBlock) {
    db_->Exec("INSERT INTO NOTAFISCAL (CDFILIAL, NRLANCTONF, CDCIA, NRVOO, CDTRECHO, "
              "DTHRPLAVOOPV, CDCLASSE, DTHREMISNF, VRTOTNF, CDUSRRESPNF) VALUES ('0001', "
              "'NF9', '0003', '1234', '01', :d, '02', :e, 100, 'ANA')",
              {Variant::FromDateTime(FixtureDay()), Variant::FromDateTime(FixtureDay())});
    struct Case {
        const char* cls;
        bool currentOnly;
        const char* seen;
    };
    const Case cases[] = {
        {"01", true, "yes|"},
        {"02", true,
         "aborted|error:Operação bloqueada! Notas fiscais já foram geradas para "
         "esse plano de vôo.;"},
        {"01", false,
         "aborted|error:Operação bloqueada! Notas fiscais já foram geradas para "
         "esse plano de vôo.;"},
    };
    OpenPlan();
    for (const Case& c : cases) {
        // Moves the forecast to the case's class, which is what the guard takes as the current
        // one.
        ASSERT_TRUE(Frm().cdsPrevisaoPax->Locate("CDCLASSE", c.cls));
        ClearMessages();
        const std::string answer = Run([&](TMaintenanceGuards& g) {
            g.verificaNFsGeradas(c.currentOnly);
            return true;
        });
        EXPECT_EQ(answer + "|" + Errors(), c.seen) << c.cls << " " << c.currentOnly;
    }
}

// Only an exact "S" turns the check on. With "N", an empty setting or "s" the guard passes without
// asking the server (0 calls), even with 4 units billed; with "S" it asks once and blocks if
// something was billed.
TEST_F(MaintenanceGuardsTest, BilledDeliveriesBlockOnlyWhereTheBranchSaysSo) {
    struct Case {
        const char* name;
        const char* billedLock;
        double billed;
        const char* seen; // answer, messages, services after
        int calls;        // GetVdServFatur calls
    };
    const Case cases[] = {
        {"blocked, nothing billed", "S", 0, "yes||inserting", 1},
        {"blocked, billed", "S", 4,
         "aborted|error:Operação Bloqueada Já existem delivery(s) "
         "faturada(s) para o vôo.;|browse",
         1},
        {"not blocked", "N", 4, "yes||inserting", 0},
        {"no setting", "", 4, "yes||inserting", 0},
        {"lower case is not S", "s", 4, "yes||inserting", 0},
    };
    OpenPlan();
    // The services page is opened so that its data set can take the new row appended below.
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
    db_->Exec("INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, "
              "DTHRPLAVOOPV, DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) VALUES ('0001', 77, '0003', "
              "'1234', '01', :d, :e, 'S', 'ANA')",
              {Variant::FromDateTime(FixtureDay()), Variant::FromDateTime(FixtureDay())});
    // 150 units delivered and none billed; each case then sets its own billed quantity on this
    // item.
    db_->Exec("INSERT INTO ITDELIVERY (CDFILIAL, NRDELIVERY, NRITEMPLANSP, QTENTREGDL, "
              "QTFATURDL) VALUES ('0001', 77, 1, 150, 0)");
    for (const Case& c : cases) {
        Params(Variant(), "", c.billedLock);
        db_->Exec("UPDATE ITDELIVERY SET QTFATURDL = :q WHERE NRDELIVERY = 77", {c.billed});
        ClearMessages();
        // Calls add up over the whole test, so each case compares with its own starting count.
        const int before = Calls("GetVdServFatur");
        // The row is put into insert without the services page's own checks before an insert
        // (which run this guard too): here the guard alone is looked at.
        const TClientDataSet::Event checks = Frm().cdsServPlano->BeforeInsert;
        Frm().cdsServPlano->BeforeInsert = nullptr;
        Frm().cdsServPlano->Append();
        // Put back straight after Append, so the screen has its own checks again before the guard
        // runs.
        Frm().cdsServPlano->BeforeInsert = checks;
        const std::string answer = Run([&](TMaintenanceGuards& g) {
            g.ValidaServFat();
            return true;
        });
        TClientDataSet& services = *Frm().cdsServPlano;
        // A blocked guard must also cancel the new row, so "browse" goes with "aborted" and
        // "inserting" with "yes".
        const std::string state =
            services.State() == TDataSetState::dsInsert ? "inserting" : "browse";
        EXPECT_EQ(answer + "|" + Errors() + "|" + state, c.seen) << c.name;
        EXPECT_EQ(Calls("GetVdServFatur") - before, c.calls) << c.name;
        // Drops the row that a passing guard left in insert, so the next case can append its own.
        if (services.State() != TDataSetState::dsBrowse)
            services.Cancel();
    }
}

} // namespace

namespace {

// Adds nothing to the fixture; it only groups the case where the login branch and the plan's
// branch differ.
class HeaderBranchTest : public MaintenanceGuardsTest {};

// Logged in at 0002, which has no parameters; the plan is 0001's, which blocks billed services.
TEST_F(HeaderBranchTest, TheBilledServicesCheckReadsTheHeadersBranch) {
    // Must come before OpenPlan, so that the screen opens under 0002 while the header still asks
    // for 0001.
    Login("0002", "Salvador", false);
    Params(Variant(), "", "S");
    db_->Exec("INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, "
              "DTHRPLAVOOPV, DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) VALUES ('0001', 78, '0003', "
              "'1234', '01', :d, :e, 'S', 'ANA')",
              {Variant::FromDateTime(FixtureDay()), Variant::FromDateTime(FixtureDay())});
    // Two of the 150 units are billed, enough to block once the setting of 0001 is found.
    db_->Exec("INSERT INTO ITDELIVERY (CDFILIAL, NRDELIVERY, NRITEMPLANSP, QTENTREGDL, "
              "QTFATURDL) VALUES ('0001', 78, 1, 150, 2)");
    OpenPlan();
    // Makes sure the case proves something: with no settings for the login branch, a guard relying
    // on them would find no "S" and pass. The abort below can therefore only come from the
    // settings of 0001.
    EXPECT_TRUE(Frm().cdsParamComis->IsEmpty()) << "the login branch has no parameters";
    EXPECT_EQ(Run([&](TMaintenanceGuards& g) {
                  g.ValidaServFat();
                  return true;
              }),
              "aborted");
    EXPECT_EQ(Errors(), "error:Operação Bloqueada Já existem delivery(s) faturada(s) para o vôo.;");
}

} // namespace
