// The header's look once a plan is loaded: airline, flight and segment coloured by the flight's
// situation, the segment's flags on page 2, and the header locked while a row is edited.
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

// Loads segments through the header as an operator would and reads back the colours, check boxes
// and enabled states as short texts, so that one comparison covers several controls. The same form
// goes from one segment to the next in the colour test, which lets it check what is kept from the
// previous load. The locking test builds a new form for each case, because the branch fields
// depend on the login.
class HeaderLookTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
    }
    // Loads a segment of a flight; true when the header was left without an error.
    bool Load(const char* flight, int segment) {
        // The order follows the header: the airline is needed for the flight, and moving the focus
        // to the segment box makes the form check the flight and fill the list.
        Type(*Frm().medSgCia, "G3");
        Type(*Frm().medNrVoo, flight);
        Frm().cbbTrecho->UserFocus();
        // A flight without segments has an empty list, so nothing is selected and the header is
        // left as it is. Flight 7777 takes this way.
        if (segment < Frm().cbbTrecho->Items().Count())
            Frm().cbbTrecho->UserSelect(segment);
        return LeaveHeader();
    }
    std::string HeaderColours() {
        return ColorToText(Frm().medSgCia->Font().Color()) + "," +
               ColorToText(Frm().medNrVoo->Font().Color()) + "," +
               ColorToText(Frm().cbbTrecho->Font().Color());
    }
    std::string Flags() {
        return std::string(Frm().chbAbast->Checked() ? "Abastecimento" : "-") + "," +
               (Frm().chbAtend->Checked() ? "Atendimento" : "-");
    }
    // Writes each control's name with + when enabled and - when disabled, in the order given, as
    // in "medFilial-;btpFilial-;". A failed comparison then names the control.
    std::string Enabled(std::initializer_list<TControl*> controls) {
        std::string text;
        for (TControl* c : controls)
            text += c->Name() + (c->Enabled() ? "+" : "-") + ";";
        return text;
    }
};

TEST_F(HeaderLookTest, TheFlightsSituationColoursAirlineFlightAndSegment) {
    Type(*Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", FixtureDay()));
    struct Case {
        const char* flight;
        int segment;
        TColor colour;
        const char* flags;
    };
    // Segments of one flight have different situations, so the colour must follow the segment
    // loaded and not the flight number.
    const Case cases[] = {
        {"1234", 0, clBlue, "Abastecimento,-"},            // pending
        {"1234", 1, clRed, "-,Atendimento"},               // cancelled
        {"1234", 2, clGreen, "Abastecimento,Atendimento"}, // served
        {"5678", 0, clAqua, "Abastecimento,Atendimento"},  // cancelled with charge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flight) + "/" + std::to_string(c.segment));
        ASSERT_TRUE(Load(c.flight, c.segment)) << Errors();
        const std::string colour = ColorToText(c.colour);
        EXPECT_EQ(HeaderColours(), colour + "," + colour + "," + colour);
        EXPECT_EQ(Flags(), c.flags);
    }

    // A situation the screen does not know leaves the colour as it was.
    db_->Exec("UPDATE PLANOVOO SET IDSITABASPV = '9' WHERE NRVOO = '1234' AND CDTRECHO = '01'");
    // The case before this was 5678 in aqua. This segment was blue in the first case, so finding
    // aqua shows that the colour was left alone and not set to some default.
    ASSERT_TRUE(Load("1234", 0)) << Errors();
    EXPECT_EQ(HeaderColours(),
              ColorToText(clAqua) + "," + ColorToText(clAqua) + "," + ColorToText(clAqua));
    // A flight without segments shows the window text colour.
    ASSERT_TRUE(Load("7777", 0)) << Errors();
    EXPECT_EQ(HeaderColours(), ColorToText(clWindowText) + "," + ColorToText(clWindowText) + "," +
                                   ColorToText(clWindowText));
    EXPECT_EQ(Flags(), "-,-");
    EXPECT_EQ(Errors(), "");
}

TEST_F(HeaderLookTest, AnEditedRowLocksTheHeaderUntilItIsPostedOrCancelled) {
    struct Case {
        bool branchLocked;
        int page;
    };
    // The branch fields follow the login while the other fields do not, and an edit on page 2 must
    // lock the header just as one on page 0 does.
    for (Case c : {Case{false, 0}, Case{true, 0}, Case{false, 2}}) {
        SCOPED_TRACE(std::string(c.branchLocked ? "branch locked" : "branch free") + ", page " +
                     std::to_string(c.page));
        Frm().Close();
        Application->FreeReleasedForms();
        // The state and the login are renewed before the form opens, since whether the branch is
        // locked is decided by the login.
        FreshPackageState();
        Login("0001", "Recife", c.branchLocked);
        OpenPlain();
        Type(*Frm().depPlanoVoo, FormatDateTime("ddmmyyyy", FixtureDay()));
        ASSERT_TRUE(Load("1234", 0)) << Errors();
        ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(c.page)) << Errors();
        // With a locked branch its two controls stay disabled throughout, so cancelling the edit
        // must not enable them: the expected text after the cancel is the same as before the edit.
        const std::string branch = c.branchLocked ? "-" : "+";
        const std::string unlocked = "medFilial" + branch + ";btpFilial" + branch +
                                     ";depPlanoVoo+;medSgCia+;btpCia+;medNrVoo+;btpVoo+;"
                                     "cbbTrecho+;";
        auto header = [this] {
            return Enabled({Frm().medFilial, Frm().btpFilial, Frm().depPlanoVoo, Frm().medSgCia,
                            Frm().btpCia, Frm().medNrVoo, Frm().btpVoo, Frm().cbbTrecho});
        };
        EXPECT_EQ(header(), unlocked);

        ASSERT_TRUE(Frm().sbtAlterar->UserClick()) << Errors();
        ASSERT_EQ(Frm().dtsPadrao->State(), TDataSetState::dsEdit);
        EXPECT_EQ(header(), "medFilial-;btpFilial-;depPlanoVoo-;medSgCia-;btpCia-;medNrVoo-;"
                            "btpVoo-;cbbTrecho-;");
        EXPECT_FALSE(Frm().medSgCia->CanFocus());

        ASSERT_TRUE(Frm().sbtCancelar->UserClick()) << Errors();
        EXPECT_EQ(header(), unlocked);
        EXPECT_EQ(Errors(), "");
    }
}

} // namespace
