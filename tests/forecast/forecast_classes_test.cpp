// Cancelling and deleting a class of the forecast through the headless screen: the same-day
// limit before take-off, the questions, the past-plan and breakdown refusals, the server's
// delivery refusal, and the deletion from the grid.
#include "forecast_fixture.h"

namespace forecast_tests {
namespace {

// Runs the forecast screen's class actions and checks both sides of each: the grid through Cds,
// and the database through Services and Stored. A test prepares the plan and the clock, opens the
// screen, queues its answers and then acts. Seen turns a short list into the expected messages,
// where "?" marks a question with the answer given, 6 for Yes and 7 for No, and "!" marks a
// refusal.
class ForecastClassesTest : public ForecastScreen {
protected:
    // What the store holds of class Y's services: their situations, "" when there are none.
    std::string Services(int day = 0) {
        // Uses its own session, so it sees saved data only. The codes are joined in item order,
        // one character per service: "1" is pending, "2" issued and "3" cancelled.
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        DataPacket p = appserver::QueryPacket(
            *session,
            "SELECT IDSITSERSP FROM SERVPLANO WHERE CDCIA = '0003' AND NRVOO = '1234' AND "
            "CDTRECHO = '01' AND CDCLASSE = '01' AND DTHRPLAVOOPV = :d ORDER BY NRITEMPLANSP",
            {Variant::FromDateTime(FixtureDay() + day)}, {{"S", FieldKind::Text, 1}});
        std::string text;
        for (const PacketRow& r : p.rows)
            text += r.values[0].AsString();
        return text;
    }
    void TakeOff(const char* hhmm, int day = 0) {
        Sql("UPDATE PLANOVOO SET HRPREVDECPV = :h WHERE NRVOO = '1234' AND CDTRECHO = '01' AND "
            "DTHRPLAVOOPV = :d",
            {hhmm, Variant::FromDateTime(FixtureDay() + day)});
    }
    // Reads the grid's current row, so a test that may have moved the cursor has to locate the
    // class first.
    std::string ServiceState() { return Cds().FieldByName("STSERVICO").AsString(); }
};

// The limit is two hours before a 10:00 take-off. At 08:00 the sum is exactly 10:00 and the extra
// question comes; at 07:59 it is 09:59 and does not. Tomorrow's plan is not asked about at the
// same hour.
TEST_F(ForecastClassesTest,
       TheLimitQuestionComesOnlyOnThePlansDayOnceNowPlusTheLimitReachesTakeOff) {
    struct Case {
        const char* name;
        int planDay, hour, minute;
        std::vector<std::string> seen; // with conf_cancel answered No
    };
    const Case cases[] = {
        {"today 08:00: 0800 + 0200 reaches 1000", 0, 8, 0, {"?not_cancela=6", "?conf_cancel=7"}},
        {"today 07:59: 0959 does not", 0, 7, 59, {"?conf_cancel=7"}},
        {"tomorrow at 08:00", 1, 8, 0, {"?conf_cancel=7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.planDay)
            PlanOn(c.planDay);
        TakeOff("1000", c.planDay);
        At(0, c.hour, c.minute);
        Open("01", c.planDay);
        // The answers are taken from the expected texts: an entry ending in 6 is answered Yes and
        // the others No.
        for (const std::string& s : c.seen)
            Dialogs().Answer(s.back() == '6' ? 6 : 7);
        EXPECT_FALSE(Act([&] { Frm().sbtCancelClassClick(nullptr); }));
        EXPECT_EQ(Errors(), Seen(c.seen));
        EXPECT_EQ(ServiceState(), "Pe");
        // Tomorrow's plan is created without services, so there is nothing to read for it; today's
        // single service must still be pending.
        EXPECT_EQ(Services(c.planDay), c.planDay ? "" : "1");
        // Closing only releases the form. It is freed here so that the next case opens a new
        // screen with its own clock and plan.
        Frm().Close();
        Application->FreeReleasedForms();
        ClearMessages();
    }
}

TEST_F(ForecastClassesTest, CancellingAClassCancelsItsServicesAndShowsItCancelled) {
    Open();
    EXPECT_TRUE(Frm().mnuCancelClass->Enabled());
    Dialogs().AnswerYes(); // conf_cancel
    EXPECT_TRUE(Act([&] { Frm().sbtCancelClass->UserClick(); })) << Errors();
    EXPECT_EQ(Errors(), Seen({"?conf_cancel=6"}));
    // The cancellation may leave the cursor on another class, and ServiceState would then read the
    // wrong row.
    ASSERT_TRUE(Cds().Locate("CDCLASSE", "01"));
    EXPECT_EQ(ServiceState(), "Ca");
    EXPECT_EQ(Services(), "3");
    // A cancelled class can no longer be cancelled or altered.
    EXPECT_FALSE(Frm().mnuCancelClass->Enabled());
    EXPECT_FALSE(Frm().mnuAlterar->Enabled());
    EXPECT_TRUE(Frm().mnuExcluir->Enabled());
}

TEST_F(ForecastClassesTest, ThePastPlanRefusesDeletionButNotCancellation) {
    PlanOn(-1);
    // The past plan has no services of its own, so one pending service is added to give the
    // cancellation something to change from "1" to "3".
    Sql("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, NRITEMPLANSP, "
        "CDCLASSE, CDSERVICO, IDSITSERSP, IDTIPSCBOSP) VALUES ('0001', '0003', '1234', '01', "
        ":d, 1, '01', 'S001', '1', '1')",
        {Variant::FromDateTime(FixtureDay() - 1)});
    Open("01", -1);
    // No answer is queued: the past date refuses the deletion before its question is asked.
    EXPECT_FALSE(Act([&] { Frm().ExcluiPrevPax(); }));
    EXPECT_EQ(Errors(), Seen({"!nao_manut"}));
    ClearMessages();
    Dialogs().AnswerYes();
    EXPECT_TRUE(Act([&] { Frm().sbtCancelClassClick(nullptr); })) << Errors();
    EXPECT_EQ(Services(-1), "3");
}

TEST_F(ForecastClassesTest, AnIssuedServiceRefusesBothWithTheDeliveryMessage) {
    Sql("UPDATE SERVPLANO SET IDSITSERSP = '2', NRDELIVERY = 5");
    Open();
    for (const char* action : {"cancel", "delete"}) {
        SCOPED_TRACE(action);
        Dialogs().AnswerYes();
        // The question comes first and is answered Yes, and only then is the action refused. Grid
        // and services must be as before, so the second action starts from the same state.
        EXPECT_FALSE(Act([&] {
            if (*action == 'c')
                Frm().sbtCancelClassClick(nullptr);
            else
                Frm().ExcluiPrevPax();
        }));
        EXPECT_EQ(Errors(), Seen({*action == 'c' ? "?conf_cancel=6" : "?conf_excl_classe=6",
                                  "!erro_deliv_classe"}));
        EXPECT_EQ(Rows(Cds(), {"SGCLASSE", "STSERVICO"}), "Y,Pe|C,Pe");
        EXPECT_EQ(Services(), "2");
        ClearMessages();
    }
}

TEST_F(ForecastClassesTest, DeletingAClassRemovesItWithItsServices) {
    Open();
    Dialogs().AnswerNo(); // conf_excl_classe: nothing changes
    Frm().sbtExcluir->UserClick();
    EXPECT_EQ(Errors(), Seen({"?conf_excl_classe=7"}));
    EXPECT_EQ(Stored(), "150+2");
    ClearMessages();
    Dialogs().AnswerYes();
    EXPECT_TRUE(Act([&] { Frm().sbtExcluir->UserClick(); })) << Errors();
    EXPECT_EQ(Rows(Cds(), {"SGCLASSE"}), "C");
    EXPECT_EQ(Stored(), "none");
    EXPECT_EQ(Services(), "");
}

TEST_F(ForecastClassesTest, AGeneratedBreakdownRefusesDeletion) {
    Sql("UPDATE PLANOVOO SET IDBREAKGERA = '2' WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    Open();
    // As with the past plan, the refusal comes without a question.
    EXPECT_FALSE(Act([&] { Frm().ExcluiPrevPax(); }));
    EXPECT_EQ(Errors(), Seen({"!not_exclui_breakgerado"}));
    EXPECT_EQ(Stored(), "150+2");
}

TEST_F(ForecastClassesTest, DeletingTheRowInTheGridRunsTheClassDeletionChecksFirst) {
    Open();
    Dialogs().AnswerNo();
    // Deletes through the dataset and not through the button, so the checks have to be tied to the
    // deletion itself. Answering No stops it with the row still in the grid.
    EXPECT_FALSE(Act([&] { Cds().Delete(); }));
    EXPECT_EQ(Errors(), Seen({"?conf_excl_classe=7"}));
    EXPECT_EQ(Rows(Cds(), {"SGCLASSE"}), "Y|C");
    ClearMessages();
    // Yes: the deletion goes out with the forecast's changes; the services go with the class.
    Dialogs().AnswerYes();
    EXPECT_TRUE(Act([&] { Cds().Delete(); })) << Errors();
    EXPECT_EQ(Rows(Cds(), {"SGCLASSE"}), "C");
    EXPECT_EQ(Stored(), "none");
    EXPECT_EQ(Services(), "");
    EXPECT_EQ(Cds().ChangeCount(), 0);
}

TEST_F(ForecastClassesTest, ARefusedGridDeletionBringsTheRowBack) {
    Open();
    // Issued after the screen read the plan: the client checks pass, the server refuses.
    Sql("UPDATE SERVPLANO SET IDSITSERSP = '2', NRDELIVERY = 5");
    Dialogs().AnswerYes();
    // The row leaves the grid only if the server accepts. After the refusal it is back and the
    // change count is zero, so no deletion stays pending for a later save.
    EXPECT_FALSE(Act([&] { Cds().Delete(); }));
    EXPECT_EQ(Errors(), Seen({"?conf_excl_classe=6", "!erro_deliv_classe"}));
    EXPECT_EQ(Rows(Cds(), {"SGCLASSE"}), "Y|C");
    EXPECT_EQ(Cds().ChangeCount(), 0);
    EXPECT_EQ(Stored(), "150+2");
}

} // namespace
} // namespace forecast_tests
