// The forecast grid through the headless screen: how each cell is painted, the class column's
// editing, the stand-by filter of the crew classes, and the class search with its cycle.
#include "forecast_fixture.h"
#include "platform/ui/canvas.h"

namespace forecast_tests {
namespace {

class ForecastGridTest : public ForecastScreen {
protected:
    // Leaves three rows to paint, each in a different state: 01 has a numeric cycle colour, 02 a
    // cancelled service, and 03 is a crew class. POS gets a class record but no forecast row, so
    // the tests can insert it.
    void SetUp() override {
        ForecastScreen::SetUp();
        FlightCapacity("01", 500, 0);
        FlightCapacity("03", 500, 0);
        // The last value is read back as IDCLASSE: 3 for TEC and 5 for POS. Both kinds lose their
        // stand-by seats in the tests below.
        Sql("INSERT INTO CLASSECIA VALUES ('0003', '03', 'TEC', 'Técnica', '3')");
        Sql("INSERT INTO CLASSECIA VALUES ('0003', '05', 'POS', 'Posicionamento', '5')");
        // One colour is a number, the other a word. 255 is painted as #FF0000, because a TColor
        // keeps red in its low byte; 'azul' gives no colour, and the cycle cell keeps the plain
        // fill.
        Sql("INSERT INTO CICLO VALUES ('0001', 'VERÃO', '255')");
        Sql("INSERT INTO CICLO VALUES ('0002', 'INVERNO', 'azul')");
        Sql("UPDATE PREVISAOPAX SET CDCICLO = '0001' WHERE CDCLASSE = '01' AND NRVOO = '1234'");
        // Twelve digits are too wide for the column. '150' is right-aligned, taking 21 pixels from
        // 120 to 141; at 7 a digit this number would start at 57, left of the cell, so it is drawn
        // from 72 instead.
        Sql("UPDATE PREVISAOPAX SET CDCICLO = '0002', QTTOTPAXAT = 123456789012 WHERE "
            "CDCLASSE = '02' AND NRVOO = '1234' AND CDTRECHO = '01'");
        // C's only service is cancelled: the class shows "Ca".
        Sql("INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, "
            "NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, IDTIPSCBOSP) VALUES ('0001', '0003', "
            "'1234', '01', :d, 2, '02', 'S001', '3', '1')",
            {Variant::FromDateTime(FixtureDay())});
        Sql("INSERT INTO PREVISAOPAX (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
            "QTTOTPAXAT, QTPAXSBY) VALUES ('0001', '0003', '1234', '01', :d, '03', 2, 0)",
            {Variant::FromDateTime(FixtureDay())});
    }
    TDBGrid& Grid() { return *Frm().dbgPadrao; }
    // Looks the column up by field name, so the cases don't depend on the column order; -1 means
    // the grid lacks the field, and the caller must check it before painting.
    int Col(const char* field) {
        for (int i = 0; i < Grid().Columns().Count(); ++i)
            if (Grid().Columns()[i].FieldName() == field)
                return i;
        return -1;
    }
};

TEST_F(ForecastGridTest, CellsArePaintedByTheClassesServicesKindAndCycle) {
    Open();
    struct Case {
        const char* cls;   // the row
        const char* field; // the column
        bool selected;     // the cell is the current one
        const char* trace; // what the handler painted
    };
    // Columns from x = 12: SGCLASSE 57, QTTOTPAXAT 73, QTPAXSBY 64, IDCICLO 45.
    const Case cases[] = {
        {"01", "QTTOTPAXAT", false, "fill(70,19,143,37 #24s);text(120,21 '150' #000000);"},
        {"01", "QTTOTPAXAT", true,
         "fill(70,19,143,37 #24s);fill(70,19,143,37 #000000);text(120,21 '150' #9s);"},
        {"01", "SGCLASSE", false, "fill(12,19,69,37 #24s);text(14,21 'Y' #000000);"},
        {"02", "SGCLASSE", false, "fill(12,38,69,56 #24s);text(14,40 'C' #FF0000);"},
        {"02", "SGCLASSE", true,
         "fill(12,38,69,56 #24s);fill(12,38,69,56 #000000);fill(12,38,69,56 #13s);"
         "text(14,40 'C' #9s);"},
        {"02", "QTTOTPAXAT", false, "fill(70,38,143,56 #24s);text(72,40 '123456789012' #FF0000);"},
        {"03", "SGCLASSE", true,
         "fill(12,57,69,75 #24s);fill(12,57,69,75 #000000);fill(12,57,69,75 #13s);"
         "text(14,59 'TEC' #9s);"},
        {"01", "IDCICLO", true,
         "fill(247,19,292,37 #24s);fill(247,19,292,37 #000000);text(249,21 'VERÃO' #9s);"
         "fill(247,19,292,37 #FF0000);text(249,21 'VERÃO' #FFFFFF);"},
        {"02", "IDCICLO", false,
         "fill(247,38,292,56 #24s);text(249,40 'INVERNO' #FF0000);fill(247,38,292,56 #24s);"
         "text(249,40 'INVERNO' #FFFFFF);"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Cds().Locate("CDCLASSE", c.cls));
        const int col = Col(c.field);
        ASSERT_GE(col, 0) << c.field;
        // Locate has already made the row current, so the column alone decides whether the cell is
        // selected. For an unselected cell the selection goes to column 0, or to 1 when column 0
        // is the one painted.
        Grid().SetSelectedIndex(c.selected ? col : (col == 0 ? 1 : 0));
        THeadlessCanvas canvas;
        // The record number picks the grid row, and rows are 19 pixels apart: record 1 is painted
        // from y = 19, record 2 from 38, record 3 from 57.
        Grid().PaintCell(canvas, Cds().RecNo(), col);
        EXPECT_EQ(canvas.Trace(), c.trace) << c.cls << " " << c.field << " " << c.selected;
    }
}

TEST_F(ForecastGridTest, ACrewClassTakesNoStandByWhileInserted) {
    Open();
    Grid().UserFocus();
    ASSERT_TRUE(Act([&] { Cds().Append(); })) << Errors();
    Cds().FieldByName("SGCLASSE").SetAsString("POS");
    // Turns the typed SGCLASSE into the class's own values: IDCLASSE becomes 5, and for that kind
    // the stand-by is set to 0.
    ASSERT_TRUE(Act([&] { Frm().Vd_Classe(false); })) << Errors();
    EXPECT_EQ(Cds().FieldByName("IDCLASSE").AsString(), "5");
    EXPECT_EQ(Cds().FieldByName("QTPAXSBY").AsString(), "0");
    Grid().SetSelectedField(&Cds().FieldByName("QTPAXSBY"));
    // The handler takes the key by reference and swallows it by setting it to zero, so the
    // variable must be filled again before each call.
    char32_t key = U'7';
    Frm().dbgPadraoKeyPress(&Grid(), key);
    EXPECT_EQ(key, U'\0');
    key = U'\r';
    Frm().FiltraTeclaPrevPax(key);
    EXPECT_EQ(key, U'\r');
    // A passenger class takes it.
    Cds().FieldByName("SGCLASSE").SetAsString("Y");
    // Set by hand, as Vd_Classe is not called again: the key filter needs the new kind on the row.
    Cds().FieldByName("IDCLASSE").SetAsString("1");
    key = U'7';
    Frm().dbgPadraoKeyPress(&Grid(), key);
    EXPECT_EQ(key, U'7');
    Cds().Cancel();
}

TEST_F(ForecastGridTest, TheClassSearchSetsTheClassAndItsCycle) {
    // In force on the fixture day: it began ten days before and has no end.
    Sql("INSERT INTO CICLOCIA VALUES ('0003', '0001', 1, '03', :a, NULL, NULL)",
        {Variant::FromDateTime(FixtureDay() - 10)});
    Sql("INSERT INTO CICLOCIA VALUES ('0003', '0002', 1, '05', :a, :b, NULL)",
        {Variant::FromDateTime(FixtureDay() + 5), Variant::FromDateTime(FixtureDay() + 9)});
    Open();
    ASSERT_TRUE(Act([&] { Cds().Append(); })) << Errors();
    EXPECT_EQ(Grid().SelectedField(), &Cds().FieldByName("SGCLASSE"));
    // A non-zero stand-by, so that the 0 expected after TEC is chosen can only come from the
    // search.
    Cds().FieldByName("QTPAXSBY").SetAsFloat(4);
    // The choice is queued first, because the search dialog opens and closes inside the button
    // click.
    Dialogs().PickWhere("SGCLASSE", "TEC");
    EXPECT_TRUE(Act([&] { Frm().dbgPadraoEditButtonClick(&Grid()); })) << Errors();
    EXPECT_EQ(Rows(*Frm().cdsClasseCia, {"SGCLASSE"}), "C|POS|TEC|Y");
    EXPECT_EQ(Cds().FieldByName("CDCLASSE").AsString() + " " +
                  Cds().FieldByName("SGCLASSE").AsString() + " " +
                  Cds().FieldByName("QTPAXSBY").AsString() + " " +
                  Cds().FieldByName("CDCICLO").AsString(),
              "03 TEC 0 0001");
    // POS has a cycle of its own, not in force on the day: the server says why, once.
    ClearMessages();
    Dialogs().PickWhere("SGCLASSE", "POS");
    EXPECT_FALSE(Act([&] { Frm().dbgPadraoEditButtonClick(&Grid()); }));
    // The class stays chosen although the action failed; only the cycle could not be found.
    EXPECT_EQ(Cds().FieldByName("CDCLASSE").AsString(), "05");
    const std::string trace = Errors();
    const std::string message = "error:Geração interrompida. Falta ciclo para esta data para a "
                                "companhia 'Gol Linhas Aéreas'.";
    // Searching again from one past the match skips this message's own "error:" and finds a second
    // one, if shown.
    const std::size_t at = trace.find(message);
    EXPECT_NE(at, std::string::npos) << trace;
    EXPECT_EQ(trace.find("error:", at + 1), std::string::npos) << "shown once: " << trace;
    // The cycle may be cleared or still be the one TEC left; 0002, which starts five days later,
    // must not be taken.
    EXPECT_TRUE(Cds().FieldByName("CDCICLO").IsNull() ||
                Cds().FieldByName("CDCICLO").AsString() == "0001");
    Cds().Cancel();
}

} // namespace
} // namespace forecast_tests
