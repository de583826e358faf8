// The plan-wide commands through the headless screen and the in-process server: deleting the
// flight's plan (each refusal, the deletion itself), regenerating its services (the checks
// before the server, the server's answer and refusals) and verify on each page.
#include "forecast/forecast_fixture.h"
#include "operations/frm_conf_oper.h"

namespace {

using fixture::FixtureDay;
using forecast_tests::ForecastScreen;

// Presses the form's delete, regenerate and verify buttons, then compares three independent views
// of the outcome: the messages gathered from the dialogs, the count of server calls, and the rows
// read straight from the store. A test puts the store in its starting state, opens the form,
// queues the answers the command will ask for and only then clicks, because a dialog is answered
// while the click is still running. Tests that loop over cases share one store, so the end of each
// pass puts back what that pass changed.
class PlanCommandsTest : public ForecastScreen {
public: // the case tables drive the screen through these
    // The confirmation form pointer and the flag are cleared after the base setup, so a test that
    // opens the release dialog starts with neither set.
    void SetUp() override {
        ForecastScreen::SetUp();
        frmConfOper = nullptr;
        boIdCriado = false;
    }
    // What the store holds for G3 1234 REC - SSA of `day`: "flight|classes|services".
    std::string Plan(int day = 0) {
        // A session of its own reads the database directly, so the result is what was stored and
        // not what the form's data sets still hold.
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        const Variant d = Variant::FromDateTime(FixtureDay() + day);
        // Joins the first column of the rows with commas and gives an empty text when there are
        // none. Classes 01 and 02 become "01,02", and a plan that is wholly gone makes Plan()
        // return "||".
        auto list = [&](const std::string& sql) {
            DataPacket p = appserver::QueryPacket(*session, sql, {d}, {{"V", FieldKind::Text, 40}});
            std::string text;
            for (const PacketRow& row : p.rows)
                text += (text.empty() ? "" : ",") + row.values[0].AsString();
            return text;
        };
        // The date belongs to the key, so plans of the same flight on other days stay out of the
        // result. Each query built on it takes exactly one parameter, :d.
        const char* key = " WHERE CDCIA = '0003' AND NRVOO = '1234' AND CDTRECHO = '01' AND "
                          "DTHRPLAVOOPV = :d";
        // A service reads as service/class/situation, so "S001/01/1" is S001 of class 01 in
        // situation 1. Services come in item number order: an issued item 5 is listed before a new
        // item 6.
        return list(std::string("SELECT SGPREFIXO FROM PLANOVOO") + key) + "|" +
               list(std::string("SELECT CDCLASSE FROM PREVISAOPAX") + key + " ORDER BY 1") + "|" +
               list(std::string("SELECT CDSERVICO || '/' || CDCLASSE || '/' || IDSITSERSP FROM "
                                "SERVPLANO") +
                    key + " ORDER BY NRITEMPLANSP");
    }
    // The invoice is dated to today's plan whatever the class, so it matters to cases that open
    // day 0 and not to those that open yesterday's plan.
    void Invoice(const char* cls) {
        Sql("INSERT INTO NOTAFISCAL (CDFILIAL, NRLANCTONF, CDCIA, NRVOO, CDTRECHO, "
            "DTHRPLAVOOPV, CDCLASSE, DTHREMISNF, VRTOTNF, CDUSRRESPNF) VALUES ('0001', "
            "'NF9', '0003', '1234', '01', :d, :k, :e, 100, 'ANA')",
            {Variant::FromDateTime(FixtureDay()), Variant(cls),
             Variant::FromDateTime(FixtureDay())});
    }
    // The date locks the period and the group names who may release it: an empty group leaves
    // nobody. Lock(Variant(), "") takes the lock away again, which the case loops use to restore
    // the state.
    void Lock(const Variant& lockDate, const char* group) {
        Sql("UPDATE PARAMCOMIS SET DTBLOQDEL = :d, CDGRUPOPALTDEL = :g WHERE CDFILIAL = '0001'",
            {lockDate, Variant(group)});
    }
    // The operator's click: false when the command ended in an error or a silent stop.
    bool DeleteFlight() { return Frm().sbtExcluiVoo->UserClick(); }
    bool Regenerate() { return Frm().sbtRegeraPlano->UserClick(); }
    // Builds the entry that Errors() holds for an information dialog, taking the text from the
    // form's own messages so that the expectation follows their wording.
    std::string Info(const char* key) { return "information:" + Frm().msgPadrao->Msg(key) + ";"; }
    // What the server recorded of the plan's changes: the methods, oldest first.
    std::string History() {
        // There is no date in the filter, so changes to the flight on any day are included. That
        // is why the tests search this text for a method name instead of comparing all of it.
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        DataPacket p = appserver::QueryPacket(
            *session,
            "SELECT NMMETODO FROM HISTPLANO WHERE CDCIA = '0003' AND NRVOO = '1234' AND "
            "CDTRECHO = '01' ORDER BY NRSEQHIST",
            {}, {{"M", FieldKind::Text, 40}});
        std::string text;
        for (const PacketRow& row : p.rows)
            text += row.values[0].AsString() + ";";
        return text;
    }
    // Plan() does not read this table, so a delivery never shows in its text. It makes the server
    // refuse both the deletion and the regeneration of today's plan.
    void Delivery() {
        Sql("INSERT INTO DELIVERY (CDFILIAL, NRDELIVERY, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
            "DTHREMISDL, IDPRODINIDL, CDUSRRESPDL) VALUES ('0001', 77, '0003', '1234', '01', :d, "
            ":e, 'N', 'ANA')",
            {Variant::FromDateTime(FixtureDay()), Variant::FromDateTime(FixtureDay())});
    }
    // What the regeneration builds from, for G3 1234 REC - SSA: a menu cycle in force, seats of
    // both classes, S001 with its recipe's sector, priced 30.00 in the table in force, and the
    // segment's configuration: Y gets S001 as a fixed quantity of 4.
    void Configuration() {
        // The range brackets the fixture day by 30 days on each side, so what is dated with it is
        // in force for today's plan.
        const Variant from = Variant::FromDateTime(FixtureDay() - 30),
                      to = Variant::FromDateTime(FixtureDay() + 30);
        FlightCapacity("01", 500, 0);
        FlightCapacity("02", 50, 0);
        // These statements take no parameters, so one loop runs them. The last one has no filter
        // and gives every service the sector S1, which the recipe below also names.
        for (const char* sql :
             {"INSERT INTO CICLO VALUES ('0001', 'VERÃO', '255')",
              "INSERT INTO SETOR VALUES ('S1', 'Cozinha')", "UPDATE SERVICO SET CDSETOR = 'S1'"})
            Sql(sql);
        // The refusal test deletes this row to leave the airline without a cycle, and inserts the
        // same values again afterwards.
        Sql("INSERT INTO CICLOCIA (CDCIA, CDCICLO, NRSEQCC, DTINIVIGCC) VALUES ('0003', '0001', "
            "1, :a)",
            {from});
        Sql("INSERT INTO COMPOSERV (CDSERVICO, NRSEQCOMP, DSITEMCOMP, QTITEMCOMP, CDSETOR, "
            "DTINIVIGCOMP) VALUES ('S001', 1, 'item', 1, 'S1', :a)",
            {from});
        Sql("INSERT INTO TABPRECOSE VALUES ('0001', '0003', '001', 'Tabela', :a, :b, :c)",
            {from, to, from});
        Sql("INSERT INTO ITTABPRECOSE VALUES ('0001', '0003', '001', '1', 'S001', 30.0, 1.5, "
            "2.5, '1')");
        // The '5' and the 4 come back in the regenerated service as IDTIPSCBOSP 5 and QTSERVFIXSP
        // 4. Clearing QTSERV while the '5' stays makes the server refuse the regeneration.
        Sql("INSERT INTO CONFIGSERV (CDFILIAL, CDCIA, IDNIVELCS, NRVOO, CDTRECHO, SGPREFIXO, "
            "CDEQUIP, CDCLASSE, CDCICLO, CDSERVICO, IDPROPSERV, QTSERV) VALUES ('0001', '0003', "
            "'1', '1234', '01', '', '', '01', '0001', 'S001', '5', 4)");
    }
};

TEST_F(PlanCommandsTest, DeletionIsRefusedForEachReasonAndNothingChanges) {
    // Yesterday's plan of the same flight: Y only, no services.
    PlanOn(-1);
    // There are two hooks because of timing: stored data must be in place before the form loads
    // the plan, while the clock and the queued answers are set once the plan is shown. The
    // expected messages are a function because they are built through the running fixture.
    struct Case {
        const char* what;
        int day;                                       // of the plan opened
        std::function<void(PlanCommandsTest&)> before; // the plan, before it is opened
        std::function<void(PlanCommandsTest&)> then;   // once it is shown: clock and answers
        std::function<std::string(PlanCommandsTest&)> seen;
    };
    auto none = [](PlanCommandsTest&) {};
    auto no = [](PlanCommandsTest& t) { t.Dialogs().AnswerNo(); };
    const Case cases[] = {
        {"invoices of a class", 0, [](PlanCommandsTest& t) { t.Invoice("02"); }, none,
         [](PlanCommandsTest& t) { return t.Seen({"!NFGERADA"}); }},
        {"breakdown generated, before any date check", -1,
         [](PlanCommandsTest& t) {
             // Without a date in the filter the flag also reaches yesterday's plan, the one opened
             // here. That plan would be refused with nao_deleta as well, so seeing nao_del_break
             // alone shows which check comes first.
             t.Sql("UPDATE PLANOVOO SET IDBREAKGERA = '2' WHERE NRVOO = '1234' AND CDTRECHO = "
                   "'01'");
         },
         none, [](PlanCommandsTest& t) { return t.Seen({"!nao_del_break"}); }},
        {"plan of a past day", -1, none, none,
         [](PlanCommandsTest& t) { return t.Seen({"!nao_deleta"}); }},
        {"deadline passed (take-off 09:30 less 2 hours), answered No", 0, none,
         [](PlanCommandsTest& t) {
             // 09:30 less 2 hours is 07:30, so 07:31 is the first minute past the deadline.
             t.At(0, 7, 31);
             t.Dialogs().AnswerNo();
         },
         [](PlanCommandsTest& t) { return t.Seen({"?not_exclui=7"}); }},
        {"take-off empty: the deadline is the day's start less the limit, answered No", 0,
         [](PlanCommandsTest& t) {
             // With no take-off time the deadline is 00:00 less 2 hours, 22:00 of the day before.
             // It has already passed at the 06:00 the clock stands at, so this case does not move
             // the clock.
             t.Sql("UPDATE PLANOVOO SET HRPREVDECPV = NULL WHERE NRVOO = '1234' AND CDTRECHO = "
                   "'01'");
         },
         no, [](PlanCommandsTest& t) { return t.Seen({"?not_exclui=7"}); }},
        {"locked period nobody may release", 0,
         [](PlanCommandsTest& t) { t.Lock(Variant::FromDateTime(FixtureDay()), ""); }, none,
         [](PlanCommandsTest& t) { return t.Seen({"!Periodo_bloq"}); }},
        {"the question answered No", 0, none, no,
         [](PlanCommandsTest& t) { return t.Seen({"?exclui_plano=7"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before(*this);
        // Read after the case's own change to the store, so the comparison below detects what the
        // command did and not what the case prepared.
        const std::string stored = Plan(c.day);
        Open("01", c.day);
        // The command must be available, otherwise the false result of the click could come from a
        // disabled control instead of the refusal under test.
        ASSERT_TRUE(Frm().mnuExcluiVoo->Enabled());
        c.then(*this);
        EXPECT_FALSE(DeleteFlight());
        EXPECT_EQ(Errors(), c.seen(*this));
        EXPECT_EQ(Calls("DelPlanoVoo"), 0);
        EXPECT_EQ(Plan(c.day), stored);
        EXPECT_EQ(Frm().medNrVoo->Text(), "1234") << "the key stays";
        // Back to the first state for the next case.
        Frm().Close();
        // Frees the closed form at once, so that the next case does not meet the previous one's
        // form.
        Application->FreeReleasedForms();
        ClearMessages();
        At(0, 6, 0);
        Sql("DELETE FROM NOTAFISCAL");
        // It has no filter, so it resets every plan in the store, yesterday's included. Two of the
        // cases changed the flight's rows on all days.
        Sql("UPDATE PLANOVOO SET IDBREAKGERA = NULL, HRPREVDECPV = '0930'");
        Lock(Variant(), "");
    }
}

// A release that is accepted leaves no message of its own, so the question is the only entry
// expected. The lock is dealt with before the question here, the reverse of what regeneration
// does.
TEST_F(PlanCommandsTest, AReleaseGivenForALockedPlanThenNoToTheQuestionChangesNothing) {
    appserver::AddOperator(db_->Location(), "ANA", "Ana Lima", fixture::FixtureDb::Password(),
                           appserver::PasswordCost::Minimal, "01");
    Lock(Variant::FromDateTime(FixtureDay()), "01");
    Open();
    // Queued ahead of the click because the form opens modally inside it: the password has to be
    // typed and confirmed before DeleteFlight can return.
    HeadlessUI().QueueModal([&](TForm& form) {
        auto& d = static_cast<TfrmConfOper&>(form);
        Type(*d.edtSenha, fixture::FixtureDb::Password());
        EXPECT_TRUE(d.sbtConfirma->UserClick()) << Errors();
    });
    Dialogs().AnswerNo(); // exclui_plano
    EXPECT_FALSE(DeleteFlight());
    EXPECT_EQ(Errors(), Seen({"?exclui_plano=7"}));
    EXPECT_EQ(Calls("DelPlanoVoo"), 0);
    EXPECT_EQ(Plan(), "PR-GUA|01,02|S001/01/1");
}

// With the forecast set empty there is no current row to take the key from, yet the invoice of
// class 01 is still found. Deleting stays possible in this state, while regenerating is disabled.
TEST_F(PlanCommandsTest, WithoutForecastRowsTheInvoiceCheckTakesTheFlightDataKey) {
    Sql("DELETE FROM SERVPLANO WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    Sql("DELETE FROM PREVISAOPAX WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    Invoice("01");
    OpenPlain();
    EnterKey("0001", "G3", "1234");
    ASSERT_TRUE(LeaveHeader()) << Errors();
    ClearMessages();
    ASSERT_TRUE(Cds().IsEmpty());
    ASSERT_TRUE(Frm().mnuExcluiVoo->Enabled());
    EXPECT_FALSE(Frm().mnuRegerarPlanodeVoo->Enabled());
    EXPECT_FALSE(DeleteFlight());
    EXPECT_EQ(Errors(), Seen({"!NFGERADA"}));
    EXPECT_EQ(Plan(), "PR-GUA||");
}

// Today's plan deleted at `hour`:`minute` with every question answered Yes.
void DeletesTodaysPlan(PlanCommandsTest& t, int hour, int minute,
                       const std::vector<std::string>& questions) {
    t.PlanOn(-1);
    t.Open();
    t.At(0, hour, minute);
    // One Yes is queued for each question expected. In the expected texts 6 stands for Yes and 7
    // for No.
    for (std::size_t i = 0; i < questions.size(); ++i)
        t.Dialogs().AnswerYes();
    // Taken before the click, so that the later comparison counts just the one reading that
    // follows the deletion and not those made while opening.
    const int reads = t.Calls("GetPrevisaoPax");
    EXPECT_TRUE(t.DeleteFlight()) << t.Errors();
    EXPECT_EQ(t.Errors(), t.Seen(questions) + t.Info("exclusao_ok"));
    EXPECT_EQ(t.Plan(), "||");
    EXPECT_EQ(t.Plan(-1), "PR-GUA|01|") << "another day's plan stays";
    EXPECT_NE(t.History().find("DelPlanoVoo;"), std::string::npos) << t.History();
    // The forecast page was read again; the header then waits for a new airline, its plan
    // sets closed.
    EXPECT_EQ(t.Calls("GetPrevisaoPax"), reads + 1);
    EXPECT_EQ(t.Frm().medSgCia->Text(), "");
    EXPECT_EQ(t.Frm().medNrVoo->Text(), "");
    EXPECT_EQ(t.Segments(), "");
    EXPECT_EQ(t.FocusedName(), "depPlanoVoo");
    EXPECT_FALSE(t.Frm().cdsPlanoVoo->Active());
    EXPECT_FALSE(t.Frm().mnuExcluiVoo->Enabled());
    EXPECT_FALSE(t.Frm().sbtRegeraPlano->Enabled());
}

TEST_F(PlanCommandsTest, DeletionBeforeTheDeadlineRemovesThePlanAndResetsTheHeader) {
    // 06:00 is before the 07:30 deadline, so the ordinary question is the only one.
    DeletesTodaysPlan(*this, 6, 0, {"?exclui_plano=6"});
}

TEST_F(PlanCommandsTest, DeletionAfterTheDeadlineAsksFirst) {
    // At 08:00 the 07:30 deadline has passed, so its warning comes first and the ordinary question
    // still follows.
    DeletesTodaysPlan(*this, 8, 0, {"?not_exclui=6", "?exclui_plano=6"});
}

// The click returns false although the plan is gone from the store, so its result alone does not
// tell whether the deletion happened. The order of the messages does: the success is reported
// before the reading error.
TEST_F(PlanCommandsTest, ADeletionWhoseReloadFailsIsStillReportedDoneAndThenTheFailure) {
    Open();
    // The flight page is made the active one, so its set is the one read again after the deletion
    // and the hook below is reached.
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(2)) << Errors();
    ClearMessages();
    // The flight page's set refuses the data read again after the deletion.
    Frm().cdsPlanoVoo->BeforeOpen = [](TClientDataSet&) {
        throw Exception("Os dados do vôo não puderam ser lidos de novo.");
    };
    Dialogs().AnswerYes();
    EXPECT_FALSE(DeleteFlight());
    Frm().cdsPlanoVoo->BeforeOpen = nullptr;
    EXPECT_EQ(Plan(), "||");
    EXPECT_EQ(Errors(), Seen({"?exclui_plano=6"}) + Info("exclusao_ok") +
                            "shown:Os dados do vôo não puderam ser lidos de novo.;");
    EXPECT_EQ(Frm().medNrVoo->Text(), "");
    EXPECT_EQ(Frm().medSgCia->Text(), "");
    // The busy animation must be closed on the error path too. A depth above zero would mean that
    // a show was left without its hide.
    EXPECT_EQ(ShowAviDepth(), 0);
}

// The form does not look for deliveries itself: the question is asked, the server is called once,
// and its refusal arrives as the second message. The header keeps its key and the command stays
// enabled.
TEST_F(PlanCommandsTest, TheServerRefusesDeletingAPlanWithADeliveryIssued) {
    Delivery();
    Open();
    Dialogs().AnswerYes();
    EXPECT_FALSE(DeleteFlight());
    EXPECT_EQ(Errors(), Seen({"?exclui_plano=6", "!erro_delivery"}));
    EXPECT_EQ(Calls("DelPlanoVoo"), 1);
    EXPECT_EQ(Plan(), "PR-GUA|01,02|S001/01/1");
    EXPECT_EQ(Frm().medNrVoo->Text(), "1234") << "the key stays";
    EXPECT_TRUE(Frm().mnuExcluiVoo->Enabled());
}

TEST_F(PlanCommandsTest, RegenerationRebuildsTheServicesAndKeepsTheIssuedOnes) {
    Configuration();
    // Situation '2' and a delivery number mark this service as issued. There is no DELIVERY row
    // behind the number, because such a row would make the server refuse the whole regeneration.
    Sql("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRITEMPLANSP, "
        "CDCLASSE, CDSERVICO, IDSITSERSP, QTATUAPRODSP, IDTIPSCBOSP, NRDELIVERY) VALUES ('0001', "
        "'0003', '1234', '01', :d, 5, '01', 'S001', '2', 120, '1', 77)",
        {Variant::FromDateTime(FixtureDay())});
    Open();
    // Page 1 shows the services, so the form's own set can be compared with the store after the
    // command.
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
    ClearMessages();
    Dialogs().AnswerYes();
    EXPECT_TRUE(Regenerate()) << Errors();
    EXPECT_EQ(Errors(), Seen({"?regera_plano=6"}) + Info("regera_ok"));
    // The pending service went, the issued one stayed, the configured one came with the price
    // of the table and its quantities derived.
    EXPECT_EQ(Plan(), "PR-GUA|01,02|S001/01/2,S001/01/1");
    // Item 5 keeps its quantity of 120 and has no fixed quantity. The new service takes the next
    // number, 6, with the fixed quantity 4, the actual quantity 4 derived from it, and the price
    // 30 from the table.
    EXPECT_EQ(Rows(*Frm().cdsServPlano, {"NRITEMPLANSP", "IDSITSERSP", "IDTIPSCBOSP", "QTSERVFIXSP",
                                         "QTATUAPRODSP", "VRPRURESESP"}),
              "5,2,1,,120,|6,1,5,4,4,30");
    EXPECT_EQ(Rows(Cds(), {"SGCLASSE", "QTTOTPAXAT"}), "Y,150|C,12");
    EXPECT_NE(History().find("RegerarVoo;"), std::string::npos) << History();
    EXPECT_EQ(ShowAviDepth(), 0);
}

TEST_F(PlanCommandsTest, ARegenerationTheServerRefusesShowsItsMessageAndChangesNothing) {
    struct Case {
        const char* what;
        std::function<void(PlanCommandsTest&)> before;
        std::string message;
    };
    const Case cases[] = {
        {"no menu cycle in force: the airline's name in the text",
         [](PlanCommandsTest& t) { t.Sql("DELETE FROM CICLOCIA"); },
         "Geração interrompida. Falta ciclo para esta data para a companhia 'Gol Linhas Aéreas'."},
        {"a delivery issued", [](PlanCommandsTest& t) { t.Delivery(); },
         "Atenção! Re-geração do plano de vôo não permitida. Existem deliveries já emitidos para "
         "este vôo."},
        {"a service without its fixed quantity: the service's code in the text",
         [](PlanCommandsTest& t) { t.Sql("UPDATE CONFIGSERV SET QTSERV = NULL"); },
         "O serviço 'S001' do vôo possui Quantidade Fixa, mas o valor desta não se encontra "
         "cadastrado"},
    };
    // Set up once for all the cases. Each case then spoils a single piece of it, so the message
    // can be traced to that piece.
    Configuration();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before(*this);
        Open();
        ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
        ClearMessages();
        const std::string services = Rows(*Frm().cdsServPlano, {"NRITEMPLANSP", "CDSERVICO"});
        Dialogs().AnswerYes();
        EXPECT_FALSE(Regenerate());
        // The question is dialog 0 and the error is dialog 1. This has to be an assertion, because
        // the lines below read index 1.
        ASSERT_EQ(Dialogs().ShownDialogs().size(), 2u) << Errors();
        EXPECT_EQ(Dialogs().ShownDialogs()[1].kind, "error");
        EXPECT_NE(Dialogs().ShownDialogs()[1].text.find(c.message), std::string::npos)
            << Dialogs().ShownDialogs()[1].text;
        EXPECT_EQ(Plan(), "PR-GUA|01,02|S001/01/1");
        EXPECT_EQ(Rows(*Frm().cdsServPlano, {"NRITEMPLANSP", "CDSERVICO"}), services);
        EXPECT_EQ(Rows(Cds(), {"SGCLASSE", "QTTOTPAXAT"}), "Y,150|C,12");
        EXPECT_EQ(ShowAviDepth(), 0);
        Frm().Close();
        Application->FreeReleasedForms();
        ClearMessages();
        // The configuration back for the next case.
        Sql("DELETE FROM DELIVERY");
        Sql("UPDATE CONFIGSERV SET QTSERV = 4");
        // Only the first case removed the row. Deleting before inserting leaves exactly one cycle
        // after any case, with no duplicate after the others.
        Sql("DELETE FROM CICLOCIA");
        Sql("INSERT INTO CICLOCIA (CDCIA, CDCICLO, NRSEQCC, DTINIVIGCC) VALUES ('0003', '0001', "
            "1, :a)",
            {Variant::FromDateTime(FixtureDay() - 30)});
    }
}

// The order of the checks shows in the messages: invoices stop the command before any question,
// and with a locked period the question has already been answered Yes (6) when the lock refuses.
TEST_F(PlanCommandsTest, RegenerationChecksInvoicesAsksAndPassesTheLockBeforeTheServer) {
    struct Case {
        const char* what;
        std::function<void(PlanCommandsTest&)> before;
        std::function<std::string(PlanCommandsTest&)> seen;
    };
    const Case cases[] = {
        {"invoices", [](PlanCommandsTest& t) { t.Invoice("01"); },
         [](PlanCommandsTest& t) { return t.Seen({"!NFGERADA"}); }},
        {"No to the question", [](PlanCommandsTest& t) { t.Dialogs().AnswerNo(); },
         [](PlanCommandsTest& t) { return t.Seen({"?regera_plano=7"}); }},
        {"locked period nobody may release",
         [](PlanCommandsTest& t) {
             t.Lock(Variant::FromDateTime(FixtureDay()), "");
             t.Dialogs().AnswerYes();
         },
         [](PlanCommandsTest& t) {
             return t.Seen({"?regera_plano=6", "!Periodo_bloq"});
         }},
    };
    // One form serves all the cases. Invoices and locks are changed while it is open, so these
    // checks must look at the store at each click and not at what was loaded on opening.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearMessages();
        c.before(*this);
        EXPECT_FALSE(Regenerate());
        EXPECT_EQ(Errors(), c.seen(*this));
        EXPECT_EQ(Calls("RegerarVoo"), 0);
        EXPECT_EQ(Plan(), "PR-GUA|01,02|S001/01/1");
        Sql("DELETE FROM NOTAFISCAL");
        Lock(Variant(), "");
    }
}

TEST_F(PlanCommandsTest, VerifyReadsOnlyTheActivePagesSetAgain) {
    Open();
    // Visiting each page loads its set with the old values, 150, 150 and PR-GUA. Without this, a
    // set first read later would show the new values and prove nothing about verify.
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(2)) << Errors();
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(0)) << Errors();
    // Another operator changes every part of the plan.
    Sql("UPDATE PREVISAOPAX SET QTTOTPAXAT = 111 WHERE NRVOO = '1234' AND CDTRECHO = '01' AND "
        "CDCLASSE = '01'");
    Sql("UPDATE SERVPLANO SET QTATUAPRODSP = 222 WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    Sql("UPDATE PLANOVOO SET SGPREFIXO = 'PR-NEW', IDSITABASPV = '2' WHERE NRVOO = '1234' AND "
        "CDTRECHO = '01'");
    // The sets are read as they stand in memory. The first three characters are the quantity of
    // the first forecast row, class Y, so the check depends on quantities of three digits such as
    // 150 and 111.
    auto seen = [&]() -> std::string {
        if (!Frm().cdsPrevisaoPax->Locate("CDCLASSE", "01"))
            return "no class Y";
        return Rows(*Frm().cdsPrevisaoPax, {"QTTOTPAXAT"}).substr(0, 3) + "|" +
               Rows(*Frm().cdsServPlano, {"QTATUAPRODSP"}) + "|" +
               Rows(*Frm().cdsPlanoVoo, {"SGPREFIXO"});
    };
    struct Case {
        int page;
        const char* seen; // forecast Y | services | flight after verify on the page
    };
    // The order matters, since each case builds on the one before: the flight changes first, then
    // the services, then the forecast, and a set not yet verified must still show its old value.
    const Case cases[] = {
        {2, "150|150|PR-NEW"},
        {1, "150|222|PR-NEW"},
        {0, "111|222|PR-NEW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // The page index is set directly and not through a user's selection as above, so the data
        // source has to be pointed at the matching set by hand.
        Frm().pgcPadrao->SetActivePageIndex(c.page);
        Frm().dtsPadrao->SetDataSet(c.page == 0   ? Frm().cdsPrevisaoPax
                                    : c.page == 1 ? Frm().cdsServPlano
                                                  : Frm().cdsPlanoVoo);
        ASSERT_TRUE(Frm().sbtVerificar->UserClick()) << Errors();
        EXPECT_EQ(seen(), c.seen);
        EXPECT_EQ(ShowAviDepth(), 0);
    }
    // The header follows the flight's situation just read: served.
    EXPECT_EQ(Frm().medSgCia->Font().Color(), clGreen);

    // Without a segment chosen there is no key: nothing is asked.
    Frm().cbbTrecho->SetItemIndex(-1);
    const int reads = Calls("GetPrevisaoPax");
    // The handler is called directly, so the result does not depend on whether the button is
    // enabled without a segment.
    ASSERT_TRUE(Act([&] { Frm().sbtVerificarClick(Frm().sbtVerificar); })) << Errors();
    EXPECT_EQ(Calls("GetPrevisaoPax"), reads);
    EXPECT_EQ(Errors(), "");
}

TEST_F(PlanCommandsTest, AVerifyThatFailsHidesTheBusyAnimationAndShowsTheError) {
    Open();
    // Stopped only after the plan has loaded, so that verify is the first call to fail.
    server_->Stop();
    EXPECT_FALSE(Frm().sbtVerificar->UserClick());
    EXPECT_EQ(ShowAviDepth(), 0);
    ASSERT_EQ(HeadlessUI().ShownErrors().size(), 1u) << Errors();
    // The forecast keeps what it showed.
    EXPECT_EQ(Cds().FieldByName("SGCLASSE").AsString() + " " +
                  Cds().FieldByName("QTTOTPAXAT").AsString(),
              "Y 150");
}

} // namespace
