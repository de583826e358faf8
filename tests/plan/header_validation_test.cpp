// Each header field checked as it is left, the header checked as a whole when the focus leaves
// it, the key refused in the flight field and the chain of clears.
#include <functional>

#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

// Each test starts on a freshly opened form. State() folds five header controls into one string,
// so a single comparison also catches a neighbouring field that changed when it should have stayed
// as it was.
class HeaderValidationTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
    }
    // Lets one test run several cases, each on its own form. The old form is closed and the
    // released forms are freed first, then package state and recorded messages are reset, so
    // nothing from the previous case reaches the next comparison. Fetch controls again through
    // Frm() afterwards.
    void Reopen() {
        Frm().Close();
        Application->FreeReleasedForms();
        FreshPackageState();
        ClearMessages();
        OpenPlain();
    }
    // The operator empties a field: everything selected, then Delete.
    static void Erase(TCustomEdit& edit) {
        edit.UserFocus();
        edit.SelectAll();
        edit.UserKey(VK_DELETE);
    }
    // The last part is the number of entries in the segment list, not the chosen one: G3 1234
    // gives "trechos=3".
    std::string State() {
        return "filial=" + Frm().medFilial->Text() + ";nome=" + Frm().edtFilial->Text() +
               ";cia=" + Frm().medSgCia->Text() + ";voo=" + Frm().medNrVoo->Text() +
               ";trechos=" + std::to_string(Frm().cbbTrecho->Items().Count());
    }
};

TEST_F(HeaderValidationTest, EachCheckShowsItsMessageAndKeepsTheFocusOnItsField) {
    struct Case {
        const char* what;
        std::function<void(HeaderValidationTest&)> act;
        const char* messages;
        const char* focus;
        const char* state;
    };
    // Builds an action that fills the header up to a chosen depth. An empty airline or flight
    // means the field is not visited at all, which differs from visiting it and leaving it empty.
    auto typed = [](const char* branch, const char* airline, const char* flight) {
        // The copy capture holds only pointers. That is enough because the callers pass string
        // literals, which are still there when the action runs after this lambda has returned.
        return [=](HeaderValidationTest& t) {
            Type(*t.Frm().medFilial, branch);
            Type(*t.Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", FixtureDay()));
            if (*airline)
                Type(*t.Frm().medSgCia, airline);
            if (*flight)
                Type(*t.Frm().medNrVoo, flight);
        };
    };
    // An empty message means the value was accepted and the focus is on the control the operator
    // went to. With a message, the focus is back on the field that needs correcting.
    const Case cases[] = {
        {"branch 1 is brought to its code and named",
         [](HeaderValidationTest& t) {
             Type(*t.Frm().medFilial, "1");
             t.Frm().depPlanoVoo->UserFocus();
         },
         "", "depPlanoVoo", "filial=0001;nome=Recife;cia=;voo=;trechos=0"},
        {"an unknown branch",
         [](HeaderValidationTest& t) {
             // The code is padded before it is refused, so the field keeps 0009 and the name stays
             // empty.
             Type(*t.Frm().medFilial, "9");
             t.Frm().depPlanoVoo->UserFocus();
         },
         "error:Filial não cadastrada.;", "medFilial", "filial=0009;nome=;cia=;voo=;trechos=0"},
        {"an empty branch left",
         [](HeaderValidationTest& t) {
             // The form opens with a branch already filled in (the limit hours test relies on it),
             // so it has to be erased to reach this case.
             Erase(*t.Frm().medFilial);
             t.Frm().depPlanoVoo->UserFocus();
         },
         "", "depPlanoVoo", "filial=;nome=;cia=;voo=;trechos=0"},
        {"an airline left while the branch is empty",
         [](HeaderValidationTest& t) {
             // Leaving the airline needs the branch first: the focus goes back to the branch, not
             // to the airline, and G3 stays typed.
             Erase(*t.Frm().medFilial);
             Type(*t.Frm().medSgCia, "G3");
             t.Frm().medNrVoo->UserFocus();
         },
         "error:Filial deve ser informada.;", "medFilial", "filial=;nome=;cia=G3;voo=;trechos=0"},
        {"an unknown airline",
         [=](HeaderValidationTest& t) {
             typed("1", "XX", "")(t);
             t.Frm().medNrVoo->UserFocus();
         },
         "error:Companhia não cadastrada ou que não possui plano de vôo gerado para a data "
         "informada.;",
         "medSgCia", "filial=0001;nome=Recife;cia=XX;voo=;trechos=0"},
        {"an airline without a plan that day",
         [=](HeaderValidationTest& t) {
             // JJ gets the same message as the unknown XX, since the text covers both reasons.
             typed("1", "JJ", "")(t);
             t.Frm().medNrVoo->UserFocus();
         },
         "error:Companhia não cadastrada ou que não possui plano de vôo gerado para a data "
         "informada.;",
         "medSgCia", "filial=0001;nome=Recife;cia=JJ;voo=;trechos=0"},
        {"an empty airline left",
         [=](HeaderValidationTest& t) {
             typed("1", "", "")(t);
             // The date is the last field typed here, so the airline must be entered before it can
             // be left empty.
             t.Frm().medSgCia->UserFocus();
             t.Frm().medNrVoo->UserFocus();
         },
         "", "medNrVoo", "filial=0001;nome=Recife;cia=;voo=;trechos=0"},
        {"an unknown flight",
         [=](HeaderValidationTest& t) {
             typed("1", "G3", "1111")(t);
             t.Frm().cbbTrecho->UserFocus();
         },
         "error:Vôo não cadastrado para a companhia informada.;", "medNrVoo",
         "filial=0001;nome=Recife;cia=G3;voo=1111;trechos=0"},
        {"an empty flight left",
         [=](HeaderValidationTest& t) {
             typed("1", "G3", "")(t);
             t.Frm().medNrVoo->UserFocus();
             t.Frm().cbbTrecho->UserFocus();
         },
         "", "cbbTrecho", "filial=0001;nome=Recife;cia=G3;voo=;trechos=0"},
        {"the header left with the branch empty",
         [](HeaderValidationTest& t) {
             // The date, airline and flight are empty too, yet only the branch is reported. The
             // header check stops at the first missing field, in the order branch, date, airline,
             // flight; the next three cases each fill one more.
             Erase(*t.Frm().medFilial);
             t.LeaveHeader();
         },
         "error:Filial deve ser informada.;", "medFilial", "filial=;nome=;cia=;voo=;trechos=0"},
        {"the header left without a date",
         [](HeaderValidationTest& t) {
             Type(*t.Frm().medFilial, "1");
             t.LeaveHeader();
         },
         "error:Data do plano de voô deve ser informada.;", "depPlanoVoo",
         "filial=0001;nome=Recife;cia=;voo=;trechos=0"},
        {"the header left without an airline",
         [=](HeaderValidationTest& t) {
             typed("1", "", "")(t);
             t.LeaveHeader();
         },
         "error:Companhia deve ser informada.;", "medSgCia",
         "filial=0001;nome=Recife;cia=;voo=;trechos=0"},
        {"the header left without a flight",
         [=](HeaderValidationTest& t) {
             typed("1", "G3", "")(t);
             t.LeaveHeader();
         },
         "error:Vôo deve ser informado.;", "medNrVoo",
         "filial=0001;nome=Recife;cia=G3;voo=;trechos=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen();
        c.act(*this);
        EXPECT_EQ(Errors(), c.messages);
        EXPECT_EQ(FocusedName(), c.focus);
        EXPECT_EQ(State(), c.state);
        // Neither a refused nor an accepted field loads the forecast, and a depth of 0 shows that
        // the busy animation is not left on by a refusal.
        EXPECT_FALSE(Frm().cdsPrevisaoPax->Active());
        EXPECT_EQ(ShowAviDepth(), 0);
    }
}

TEST_F(HeaderValidationTest, TheAirlinesLimitHoursAreKeptForTheLaterChecks) {
    struct Case {
        const char* airline;
        const char* limit;
    };
    // The form is not reopened between the two airlines, so the second pass also proves that 0200
    // is replaced by 0000 and that the airline set holds only the new row.
    for (Case c : {Case{"G3", "0200"}, Case{"AD", "0000"}}) {
        SCOPED_TRACE(c.airline);
        Type(*Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", FixtureDay()));
        Type(*Frm().medSgCia, c.airline);
        Frm().medNrVoo->UserFocus();
        EXPECT_EQ(stNrHrLimPrev, c.limit);
        EXPECT_EQ(Rows(*Frm().cdsCompanhia, {"SGCIA"}), c.airline);
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(HeaderValidationTest, AKeyInTheFlightFieldWithoutAnAirlineIsRefused) {
    Frm().medNrVoo->UserFocus();
    EXPECT_FALSE(Frm().medNrVoo->UserType("1"));
    EXPECT_EQ(Frm().medNrVoo->Text(), "");
    EXPECT_EQ(Errors(), "error:Companhia deve ser informada.;");
    EXPECT_EQ(FocusedName(), "medSgCia");

    // Without this the first half's message would still be there for the last check.
    ClearMessages();
    Type(*Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", FixtureDay()));
    Type(*Frm().medSgCia, "G3");
    Type(*Frm().medNrVoo, "12");
    EXPECT_EQ(Frm().medNrVoo->Text(), "12");
    EXPECT_EQ(Errors(), "");
}

TEST_F(HeaderValidationTest, EachFieldClearsWhatDependsOnIt) {
    // ASSERT_EQ needs a function returning void, and a failure in it leaves only this lambda, not
    // the test.
    auto loaded = [this] {
        Reopen();
        EnterKey("1", "G3", "1234");
        ASSERT_EQ(State(), "filial=0001;nome=Recife;cia=G3;voo=1234;trechos=3");
    };
    loaded();
    Type(*Frm().medNrVoo, "5");
    EXPECT_EQ(State(), "filial=0001;nome=Recife;cia=G3;voo=5;trechos=0");
    EXPECT_EQ(Frm().cbbTrecho->ItemIndex(), -1);

    loaded();
    // One character is enough to clear the flight and its segments; the branch stays.
    Type(*Frm().medSgCia, "A");
    EXPECT_EQ(State(), "filial=0001;nome=Recife;cia=A;voo=;trechos=0");

    loaded();
    Type(*Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", FixtureDay() + 1));
    EXPECT_EQ(State(), "filial=0001;nome=Recife;cia=;voo=;trechos=0");

    loaded();
    // The branch clears only its own name, at the first key. Airline, flight and segments stay,
    // and the new name appears once the field is left and 2 has become 0002.
    Type(*Frm().medFilial, "2");
    EXPECT_EQ(State(), "filial=2;nome=;cia=G3;voo=1234;trechos=3");
    Frm().depPlanoVoo->UserFocus();
    EXPECT_EQ(State(), "filial=0002;nome=Salvador;cia=G3;voo=1234;trechos=3");
    EXPECT_EQ(Errors(), "");
}

TEST_F(HeaderValidationTest, ADateThatIsNoDateIsRefusedWhenLeft) {
    // 31 February has the right number of digits, so it can be typed in full and is refused only
    // on leaving.
    Type(*Frm().depPlanoVoo, "31022026");
    Frm().medSgCia->UserFocus();
    EXPECT_EQ(Errors(), "error:'31/02/2026' não é uma data válida.;");
    EXPECT_EQ(FocusedName(), "depPlanoVoo");
}

} // namespace
