/*
 * Checks the order in which focus moves raise enter and exit events through nested panels. A move
 * leaves controls from the innermost outwards up to the first container shared with the target,
 * then enters from the outermost inwards. Exit handlers run while the move is under way, so they
 * can stop it by raising or redirect it by focusing another control. SetFocus passes an exception
 * on to its caller, while UserFocus hands it to the application's error handling and returns
 * false.
 */
#include "ui_test_fixture.h"

#include "platform/ui/edit.h"
#include "platform/ui/panels.h"
#include "platform/ui/ui_errors.h"

namespace {

// panHeader(edtBranch, panKey(edtAirline, edtFlight)), panBody(edtQuantity), edtFooter
class FocusTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        header = &Add<TPanel>("panHeader");
        branch = &Add<TEdit>("edtBranch", header);
        key = &Add<TPanel>("panKey", header);
        airline = &Add<TEdit>("edtAirline", key);
        flight = &Add<TEdit>("edtFlight", key);
        body = &Add<TPanel>("panBody");
        quantity = &Add<TEdit>("edtQuantity", body);
        footer = &Add<TEdit>("edtFooter");
        // TraceFocus logs the enter and exit of each panel and edit by name. The casts give the
        // list a single element type, which the loop needs because panels and edits have different
        // pointer types.
        for (TWinControl* c :
             {static_cast<TWinControl*>(header), static_cast<TWinControl*>(key),
              static_cast<TWinControl*>(body), static_cast<TWinControl*>(branch),
              static_cast<TWinControl*>(airline), static_cast<TWinControl*>(flight),
              static_cast<TWinControl*>(quantity), static_cast<TWinControl*>(footer)})
            TraceFocus(*c);
    }
    TPanel *header, *key, *body;
    TEdit *branch, *airline, *flight, *quantity, *footer;
};

TEST_F(FocusTest, ShowingEntersTheContainersOfTheFirstControlOutermostFirst) {
    form->SetActiveControl(airline);
    EXPECT_EQ(trace, ""); // not shown yet: remembered only
    form->Show();
    EXPECT_EQ(trace, "Enter:panHeader;Enter:panKey;Enter:edtAirline;");
    EXPECT_EQ(form->ActiveControl(), airline);
    EXPECT_EQ(Screen->ActiveControl(), airline);
}

TEST_F(FocusTest, MovingLeavesInnermostFirstAndEntersOutermostFirst) {
    form->Show();
    trace.clear();
    struct Step {
        TEdit* target;
        const char* expected;
    } steps[] = {
        {airline, "Exit:edtBranch;Enter:panKey;Enter:edtAirline;"},
        {flight, "Exit:edtAirline;Enter:edtFlight;"},
        {quantity, "Exit:edtFlight;Exit:panKey;Exit:panHeader;Enter:panBody;Enter:edtQuantity;"},
        {footer, "Exit:edtQuantity;Exit:panBody;Enter:edtFooter;"},
        {branch, "Exit:edtFooter;Enter:panHeader;Enter:edtBranch;"},
        {branch, ""},
    };
    // Each step starts where the one before ended. Airline to flight stays inside panKey, so no
    // panel event appears; flight to quantity leaves both panels of the header. The last step
    // targets the control that already has the focus and raises nothing.
    for (const Step& step : steps) {
        trace.clear();
        step.target->SetFocus();
        EXPECT_EQ(trace, step.expected) << step.target->Name();
        EXPECT_TRUE(step.target->Focused()) << step.target->Name();
    }
}

TEST_F(FocusTest, ARaisingExitKeepsTheFocusAndTheErrorGoesOn) {
    form->SetActiveControl(flight);
    form->Show();
    // This replaces the tracing handler on panKey, so the test writes the trace text itself.
    key->OnExit = [this](TComponent*) {
        trace += "Exit:panKey(refused);";
        throw Exception("Vôo deve ser informado.");
    };
    trace.clear();
    // The edit's exit has already run when the panel refuses, yet the edit keeps the focus. The
    // next attempt therefore starts with Exit:edtFlight again.
    EXPECT_THROW(quantity->SetFocus(), Exception);
    EXPECT_EQ(trace, "Exit:edtFlight;Exit:panKey(refused);");
    EXPECT_TRUE(flight->Focused());

    // The person's move ends in the application's handler: shown once, focus kept.
    trace.clear();
    EXPECT_FALSE(quantity->UserFocus());
    EXPECT_EQ(trace, "Exit:edtFlight;Exit:panKey(refused);");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Vôo deve ser informado.");
    EXPECT_TRUE(flight->Focused());

    // Once the panel lets go, the move goes through from the same place.
    key->OnExit = nullptr;
    trace.clear();
    EXPECT_TRUE(quantity->UserFocus());
    // Exit:panKey is missing because clearing OnExit also removed the trace from that panel, not
    // because the panel was skipped.
    EXPECT_EQ(trace, "Exit:edtFlight;Exit:panHeader;Enter:panBody;Enter:edtQuantity;");
}

TEST_F(FocusTest, AnExitHandlerThatRefocusesInsideItsPanelWins) {
    // The header's check puts the focus on the field at fault, then aborts the move.
    form->SetActiveControl(flight);
    form->Show();
    header->OnExit = [this](TComponent*) {
        trace += "Exit:panHeader(check);";
        // At this point panKey has been left but panHeader has not. The inner move to edtBranch
        // therefore raises one enter event and no exit, and EAbort then stops the outer move to
        // the footer.
        branch->SetFocus();
        throw EAbort();
    };
    trace.clear();
    EXPECT_FALSE(footer->UserFocus());
    EXPECT_EQ(trace, "Exit:edtFlight;Exit:panKey;Exit:panHeader(check);Enter:edtBranch;");
    EXPECT_TRUE(branch->Focused());
    EXPECT_TRUE(Errors().empty()); // EAbort is silent

    // The header was never left, so coming back to a sibling does not enter it again.
    header->OnExit = nullptr;
    trace.clear();
    airline->SetFocus();
    EXPECT_EQ(trace, "Exit:edtBranch;Enter:panKey;Enter:edtAirline;");
}

TEST_F(FocusTest, AnExitHandlerMovingTheFocusDoesNotLeaveItsControlTwice) {
    form->SetActiveControl(flight);
    form->Show();
    flight->OnExit = [this](TComponent*) {
        trace += "Exit:edtFlight(moves);";
        // The inner move does not run the exit of edtFlight again. When the handler returns, the
        // outer move sees that the focus went elsewhere and gives up without an exception:
        // panHeader is not left and the footer is not entered.
        airline->SetFocus();
    };
    trace.clear();
    footer->SetFocus();
    EXPECT_EQ(trace, "Exit:edtFlight(moves);Enter:edtAirline;");
    EXPECT_TRUE(airline->Focused());
}

TEST_F(FocusTest, DisabledOrHiddenControlsCannotTakeTheFocus) {
    form->Show();
    struct Case {
        const char* what;
        std::function<void()> make;
        TEdit* target;
    } cases[] = {
        {"disabled edit", [&] { quantity->SetEnabled(false); }, quantity},
        {"edit in a disabled panel", [&] { key->SetEnabled(false); }, flight},
        {"hidden edit", [&] { footer->SetVisible(false); }, footer},
        {"edit in a hidden panel", [&] { body->SetVisible(false); }, quantity},
    };
    for (const Case& c : cases) {
        // Each case starts with all four controls enabled and visible and the focus on edtBranch,
        // so one case's block cannot affect the next.
        quantity->SetEnabled(true);
        key->SetEnabled(true);
        footer->SetVisible(true);
        body->SetVisible(true);
        branch->SetFocus();
        c.make();
        // The containers count too: edtFlight is itself enabled, but its disabled panKey makes
        // CanFocus false.
        EXPECT_FALSE(c.target->CanFocus()) << c.what;
        EXPECT_THROW(c.target->SetFocus(), EInvalidOperation) << c.what;
        EXPECT_TRUE(branch->Focused()) << c.what;
        // A person cannot click or type there either: nothing happens, nothing is shown.
        EXPECT_TRUE(c.target->UserType("x")) << c.what;
        EXPECT_EQ(c.target->Text(), "") << c.what;
        EXPECT_TRUE(Errors().empty()) << c.what;
    }
}

TEST_F(FocusTest, TabWalksTheTabOrderSkippingWhatCannotBeFocused) {
    form->Show();
    flight->SetEnabled(false);
    std::string visited;
    // Starting at edtBranch, the walk passes over the disabled edtFlight, goes in and out of
    // panels without stopping on them, and wraps from edtFooter to edtBranch on the fourth Tab.
    for (int i = 0; i < 5; ++i) {
        form->ActiveControl()->UserKey(VK_TAB);
        visited += form->ActiveControl()->Name() + ";";
    }
    EXPECT_EQ(visited, "edtAirline;edtQuantity;edtFooter;edtBranch;edtAirline;");
    form->ActiveControl()->UserKey(VK_TAB, ssShift);
    EXPECT_EQ(form->ActiveControl(), branch);
    // Tab order is the order set, not the order of creation.
    footer->SetTabOrder(0);
    form->ActiveControl()->UserKey(VK_TAB, ssShift);
    EXPECT_EQ(form->ActiveControl(), footer);
}

} // namespace
