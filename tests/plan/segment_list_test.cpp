// The segment list: one entry per segment with its key, the first chosen, or under the flight
// programme's context the entry of the programme's current row, once.
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;
using fixture::TfrmOrigem;

class SegmentListTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
    }
    std::string Keys() {
        std::string text;
        const TStringList& items = Frm().cbbTrecho->Items();
        for (int i = 0; i < items.Count(); ++i) {
            const TVOOTRECHO& s = *items.ObjectAs<TVOOTRECHO>(i);
            text += s.CDFILIAL + "," + s.CDCIA + "," + s.NRVOO + "," + s.CDTRECHO + "," +
                    s.IDBREAKGERA + "," + s.IDSITABASPV + "," + s.HRPREVDECPV + "," +
                    DateToStr(s.DTHRPLAVOOPV) + ";";
        }
        return text;
    }
};

TEST_F(SegmentListTest, AThreeSegmentFlightGivesThreeEntriesWithTheirKeysFirstChosen) {
    EnterKey("1", "G3", "1234");
    EXPECT_EQ(Segments(), "[REC - SSA];SSA - FOR;FOR - GRU;");
    EXPECT_EQ(Keys(), "0001,0003,1234,01,,1,0930,18/12/2026;"
                      "0001,0003,1234,02,,3,1200,18/12/2026;"
                      "0001,0003,1234,03,,2,1500,18/12/2026;");
    EXPECT_EQ(Frm().TrechoSelecionado(), Frm().cbbTrecho->Items().ObjectAs<TVOOTRECHO>(0));
    EXPECT_EQ(objVooTrecho.get(), Frm().cbbTrecho->Items().ObjectAs<TVOOTRECHO>(2));
}

TEST_F(SegmentListTest, TheProgrammesSegmentIsChosenAndTheNextFillChoosesTheFirst) {
    struct Case {
        const char *flight, *from, *to, *segments;
    };
    const Case cases[] = {
        {"1234", "SSA", "FOR", "REC - SSA;[SSA - FOR];FOR - GRU;"},
        {"1234", "GRU", "REC", "[REC - SSA];SSA - FOR;FOR - GRU;"},
        {"2468", "REC", "SSA", "REC - SSA;SSA - REC;[REC - SSA];"}, // the later match wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flight) + " " + c.from + "-" + c.to);
        TfrmOrigem::SetRow(*Origin().cdsVooProd, "G3", c.flight, c.from, c.to);
        // The programme opens the screen that is already open.
        ASSERT_TRUE(Open(VariantArray{"Programa", FormReference(&Origin())})) << Errors();
        EXPECT_EQ(Segments(), c.segments);
        EXPECT_EQ(StLocalCriacao, "");

        // The next fill chooses the first entry again.
        Type(*Frm().medNrVoo, c.flight);
        Frm().cbbTrecho->UserFocus();
        EXPECT_EQ(Frm().cbbTrecho->ItemIndex(), 0);
        EXPECT_EQ(Errors(), "");
    }
}

} // namespace
