// Cancelling and deleting a service on the services page against the in-process server: the
// question, the refusals and the state after a failed cancellation; the grid's deletion with
// its question and what the server then holds.
#include <functional>

#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

// The tests start with two services on the page, standing on item 1. They follow two ways of
// removing it: a cancellation, which keeps the row, and a deletion, by the grid's key or by the
// command.
class ServiceRemovalTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A second service on 1234/01, so that a deletion leaves a row to stand on.
        db_->Exec("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
                  "NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, QTATUAPRODSP, IDTIPSCBOSP) "
                  "VALUES ('0001', '0003', '1234', '01', :d, 2, '02', 'S001', '1', 12, '1')",
                  {Variant::FromDateTime(FixtureDay())});
        OpenPlain();
        EnterKey("1", "G3", "1234");
        ASSERT_TRUE(LeaveHeader()) << Errors();
        ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
        ClearMessages();
    }
    TClientDataSet& Cds() { return *Frm().cdsServPlano; }
    // Reads through a session of its own, so the result is what the store holds and not the page's
    // copy. The value is read as text, which is why the count queries cast their result.
    std::string Stored(const std::string& sql) {
        auto session = appserver::OpenSession(appserver::ParseDb(db_->Location()));
        return appserver::QueryValue(*session, sql, {}, FieldKind::Text).AsString();
    }
    // True means that the click ran to its end, which includes a question answered with No. A
    // refusal or a failed post gives false.
    bool Cancel() { return Frm().mnuCancelServ->UserClick(); }
};

// A cancellation is an update: the row keeps its place and item number, and only its situation
// turns to 3, in the store and on the page.
TEST_F(ServiceRemovalTest, ACancelledServiceStaysWithSituation3) {
    Dialogs().AnswerYes();
    ASSERT_TRUE(Cancel()) << Errors();
    EXPECT_NE(Errors().find("Confirma cancelamento deste serviço?"), std::string::npos) << Errors();
    EXPECT_EQ(Stored("SELECT IDSITSERSP FROM SERVPLANO WHERE NRITEMPLANSP = 1"), "3");
    EXPECT_EQ(Cds().FieldByName("IDSITSERSP").AsString(), "3") << "reloaded from the answer";
    EXPECT_EQ(Cds().FieldByName("NRITEMPLANSP").AsFloat(), 1);
    EXPECT_FALSE(boCancel);
}

// Declining is not an error, so the click still succeeds; the proof that nothing happened is that
// no call was made and the stored situation is still 1.
TEST_F(ServiceRemovalTest, NoToTheQuestionChangesNothing) {
    Dialogs().AnswerNo();
    ASSERT_TRUE(Cancel()) << Errors();
    EXPECT_EQ(Calls("SetServPlano"), 0);
    EXPECT_EQ(Stored("SELECT IDSITSERSP FROM SERVPLANO WHERE NRITEMPLANSP = 1"), "1");
}

// The post carries the values as they were read, and the stored 5 no longer matches them. The flag
// has to be false after this failure just as after a success, and the row must show situation 1
// again.
TEST_F(ServiceRemovalTest, AFailedCancellationLeavesBoCancelFalse) {
    // Another operator changed the row after it was read: the post is refused.
    db_->Exec("UPDATE SERVPLANO SET QTSESOLICSP = 5 WHERE NRITEMPLANSP = 1");
    Dialogs().AnswerYes();
    EXPECT_FALSE(Cancel());
    EXPECT_NE(Errors().find("foi alterado ou excluído por outro usuário"), std::string::npos)
        << Errors();
    EXPECT_FALSE(boCancel);
    EXPECT_EQ(Stored("SELECT IDSITSERSP FROM SERVPLANO WHERE NRITEMPLANSP = 1"), "1");
    EXPECT_EQ(Cds().FieldByName("IDSITSERSP").AsString(), "1") << "the change undone";
}

TEST_F(ServiceRemovalTest, AServiceIssuedInADeliveryIsNeitherCancelledNorDeleted) {
    db_->Exec("UPDATE SERVPLANO SET NRDELIVERY = 77 WHERE NRITEMPLANSP = 1");
    // Going to the first page and back brings the delivery number, written to the store after
    // loading, to the page.
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(0));
    ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1));
    ClearMessages();
    // No answer is scripted, since the refusal must come before any question.
    EXPECT_FALSE(Cancel());
    EXPECT_NE(Errors().find("Cancelamento não permitido. Este serviço já foi emitido em um "
                            "Delivery."),
              std::string::npos)
        << Errors();
    ClearMessages();
    EXPECT_FALSE(Application->RunUserAction([&] { Frm().ExcluiServico(); }));
    EXPECT_NE(Errors().find("Exclusão não permitida. Este serviço já foi emitido em um "
                            "Delivery."),
              std::string::npos)
        << Errors();
    // The deletion is refused before the server is asked to delete.
    EXPECT_EQ(Calls("ExcluiServico"), 0);
}

// The scripted answers are used up in the order they were given, so each round needs two. The
// limit falls at 07:30. In the first round the deadline is accepted and the deletion declined,
// which must leave both rows; in the second both are accepted.
TEST_F(ServiceRemovalTest, DeletingInTheGridAsksAndThenTheServerRemovesTheRow) {
    // Take-off 09:30 less the airline's limit of 2 hours is past at 08:00: the deadline's
    // question comes first, then the deletion's.
    Dialogs().AnswerYes();
    Dialogs().AnswerNo();
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserFocus());
    // The key press succeeds although the deletion is declined, as with a declined cancellation.
    EXPECT_TRUE(
        Application->RunUserAction([&] { Frm().dbgServPlanoLog->UserKey(VK_DELETE, ssCtrl); }));
    EXPECT_EQ(Cds().RecordCount(), 2) << Errors();
    EXPECT_EQ(Calls("SetServPlano"), 0);
    EXPECT_NE(Errors().find("Horário limite para exclusão já ultrapassado"), std::string::npos)
        << Errors();

    Dialogs().AnswerYes();
    Dialogs().AnswerYes();
    EXPECT_TRUE(Application->RunUserAction([&] {
        Frm().dbgServPlanoLog->UserKey(VK_DELETE, ssCtrl);
    })) << Errors();
    // Deleting in the grid is sent as a change through SetServPlano; the deletion command tested
    // below has its own call, ExcluiServico. A change to one path does not cover the other.
    EXPECT_EQ(Calls("SetServPlano"), 1) << Errors();
    EXPECT_EQ(Stored("SELECT CAST(COUNT(*) AS TEXT) FROM SERVPLANO WHERE NRVOO = '1234' AND "
                     "CDTRECHO = '01'"),
              "1");
    EXPECT_EQ(Cds().RecordCount(), 1);
}

// The first Yes accepts the passed deadline and the second the deletion. Item 1 is gone
// afterwards, so the grid must stand on item 2, the row added in SetUp.
TEST_F(ServiceRemovalTest, TheDeletionCommandLeavesTheGridOnTheNextRow) {
    Dialogs().AnswerYes();
    Dialogs().AnswerYes();
    ASSERT_TRUE(Application->RunUserAction([&] { Frm().ExcluiServico(); })) << Errors();
    EXPECT_EQ(Calls("ExcluiServico"), 1);
    EXPECT_EQ(Cds().RecordCount(), 1);
    EXPECT_EQ(Cds().FieldByName("NRITEMPLANSP").AsFloat(), 2);
    EXPECT_EQ(Frm().cdsPlanoVoo->RecordCount(), 1) << "the flight data came with the answer";
}

TEST_F(ServiceRemovalTest, TheDeletionRefusesAGeneratedBreakdownAndAPastPlan) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string text;
    };
    // The breakdown case comes last because its mark stays in the store: a case placed after it
    // would meet that mark too. The clock, in contrast, is set back in each round.
    const Case cases[] = {
        {"plan before today", [&] { PlatformClock::Set(FixtureDay() + 1 + EncodeTime(8, 0)); },
         "Manutenção não permitida. A data do plano de vôo é menor do que a data de hoje."},
        {"breakdown generated",
         [&] {
             db_->Exec("UPDATE PLANOVOO SET IDBREAKGERA = '2' WHERE NRVOO = '1234' AND "
                       "CDTRECHO = '01'");
             // The flight entered again: its segments are read with the breakdown's mark.
             EnterKey("1", "G3", "1234");
             ASSERT_TRUE(LeaveHeader()) << Errors();
             ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
         },
         "Exclusão não permitida. Breakdown já gerado para este vôo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case moves the clock a day ahead. Without this reset the second case would
        // also have a plan before today, and could be refused for the wrong reason.
        PlatformClock::Set(FixtureDay() + EncodeTime(8, 0));
        c.arrange();
        ClearMessages(); // no answer scripted: the refusal comes before any question
        EXPECT_FALSE(Application->RunUserAction([&] { Frm().ExcluiServico(); }));
        EXPECT_NE(Errors().find(c.text), std::string::npos) << Errors();
        // The refusal's text alone would not show that the question was left out, so its absence
        // is checked separately.
        EXPECT_EQ(Errors().find("Confirma"), std::string::npos) << Errors();
        EXPECT_EQ(Calls("ExcluiServico"), 0);
        EXPECT_EQ(Cds().RecordCount(), 2);
    }
}

} // namespace
