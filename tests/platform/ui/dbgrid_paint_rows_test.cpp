// Every row of the grid is painted through the drawing handler, with the set showing that row.
#include "db_fixture.h"

#include <stdexcept>

#include "platform/ui/canvas.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/ui_errors.h"

namespace {

// Puts a two-column grid on record 2 of 3, so painting has rows before and after the current one
// to visit. The members share trace, which the set and source hooks fill, and calls, which the
// drawing handler fills. A test that ends with an empty trace shows that painting the other rows
// raised none of the hooked events.
class PaintRowsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        grid = &Add<TDBGrid>("dbgPadrao");
        grid->SetDataSource(dts);
        // Without the default options the first cell starts at x 0. Widths 40 and 60 with a
        // one-pixel line between them give the columns 0 to 40 and 41 to 101.
        grid->SetOptions(dgTitles | dgColLines | dgRowLines);
        for (auto [field, width] : {std::pair{"SGCLASSE", 40}, {"QTTOTPAXAT", 60}}) {
            TColumn& column = grid->Columns().Add();
            column.SetFieldName(field);
            column.SetWidth(width);
        }
        F("QTTOTPAXAT").SetDisplayFormat("#0.00");
        Load();
        cds->SetRecNo(2);
        form->SetActiveControl(grid);
        form->Show();
        // Anything the set tells while the grid paints goes to the trace.
        for (auto event : {&TClientDataSet::BeforeScroll, &TClientDataSet::AfterScroll,
                           &TClientDataSet::BeforeEdit, &TClientDataSet::BeforeInsert,
                           &TClientDataSet::BeforePost, &TClientDataSet::BeforeCancel})
            cds->*event = [this](TClientDataSet&) { trace += "event;"; };
        dts->OnDataChange = [this](TDataSource&, TField*) { trace += "data;"; };
        dts->OnStateChange = [this](TDataSource&) { trace += "state;"; };
    }
    // The screen's kind of handler: the quantity cell of each row coloured by that row's own
    // quantity (red above 50, green otherwise), its display text over it.
    void ColourByQuantity() {
        grid->OnDrawColumnCell = [this](TComponent*, const TRect& rect, int, TColumn& column,
                                        TGridDrawState state) {
            // Each call is logged as field=value, with * for the selected cell and f for a focused
            // one. The value is read through the column's field, so it is right just when the set
            // shows the row being painted.
            calls += column.FieldName() + "=" + column.Field()->AsString() +
                     (state & gdSelected ? "*" : "") + (state & gdFocused ? "f" : "") + ";";
            if (column.FieldName() != "QTTOTPAXAT")
                return;
            // The grid lends its canvas while a paint call runs; asking for it afterwards raises
            // EInvalidOperation.
            TCanvas& canvas = grid->Canvas();
            canvas.Brush().Color = column.Field()->AsFloat() > 50 ? clRed : clGreen;
            canvas.FillRect(rect);
            canvas.TextOut(rect.Left + 2, rect.Top + 2, column.Field()->DisplayText());
        };
    }
    TDBGrid* grid;
    std::string calls;
};

TEST_F(PaintRowsTest, EachRowIsPaintedByItsOwnValues) {
    ColourByQuantity();
    // With default drawing off, the canvas holds the handler's output alone. The class column
    // draws nothing there, though calls still lists it.
    grid->SetDefaultDrawing(false);
    THeadlessCanvas canvas;
    grid->PaintRows(canvas);
    // 100 is above 50 and gives red, 20 and 8 give green. Each text sits 2 pixels inside its cell,
    // so the cell at 41,19 has its text at 43,21.
    EXPECT_EQ(canvas.Trace(), "fill(41,19,101,37 #FF0000);text(43,21 '100.00' #8s);"
                              "fill(41,38,101,56 #008000);text(43,40 '20.00' #8s);"
                              "fill(41,57,101,75 #008000);text(43,59 '8.00' #8s);");
    // Both cells of the current row carry f, but * marks the selected column alone.
    EXPECT_EQ(calls, "SGCLASSE=Y;QTTOTPAXAT=100;SGCLASSE=C*f;QTTOTPAXAT=20f;SGCLASSE=F;"
                     "QTTOTPAXAT=8;");
    EXPECT_EQ(trace, "");
    EXPECT_EQ(cds->RecNo(), 2);
    EXPECT_FALSE(cds->DisplayingRow());
    EXPECT_EQ(F("SGCLASSE").AsString(), "C");
}

TEST_F(PaintRowsTest, DefaultTextOfEveryRowIsTheFieldsDisplayText) {
    // Right-aligned text ends 2 pixels before the cell's edge, at 7 pixels a character here:
    // '100.00' starts at 101 - 2 - 42 = 57 and '8.00' at 101 - 2 - 28 = 71.
    grid->Columns()[1].SetAlignment(TAlignment::taRightJustify);
    // The text depends on a second field, so Y/0001 comes out right just when the whole row is
    // switched, not the painted field alone. Leaving the text untouched when display is false
    // keeps the edit text a plain Y.
    F("SGCLASSE").OnGetText = [this](TField&, std::string& text, bool display) {
        if (display)
            text += "/" + F("CDCLASSE").AsString();
    };
    THeadlessCanvas canvas;
    grid->PaintRows(canvas);
    EXPECT_EQ(canvas.Trace(), "fill(0,19,40,37 #5s);text(2,21 'Y/0001' #8s);"
                              "fill(41,19,101,37 #5s);text(57,21 '100.00' #8s);"
                              "fill(0,38,40,56 #13s);text(2,40 'C/0002' #14s);"
                              "fill(41,38,101,56 #5s);text(64,40 '20.00' #8s);"
                              "fill(0,57,40,75 #5s);text(2,59 'F/0003' #8s);"
                              "fill(41,57,101,75 #5s);text(71,59 '8.00' #8s);");
    // Row 0 is the title and rows 1 to 3 are the records. Row 4 lies past the last one and gives
    // empty texts, as the title row does.
    struct Case {
        int col, row;
        const char* display;
        const char* edit;
    } cases[] = {{0, 1, "Y/0001", "Y"}, {1, 1, "100.00", "100"}, {1, 3, "8.00", "8"},
                 {0, 3, "F/0003", "F"}, {1, 0, "", ""},          {1, 4, "", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(grid->CellText(grid->Columns()[c.col], c.row), c.display) << c.col << c.row;
        EXPECT_EQ(grid->CellEditText(grid->Columns()[c.col], c.row), c.edit) << c.col << c.row;
    }
    EXPECT_EQ(trace, "");
}

TEST_F(PaintRowsTest, TheRowBeingEditedOrInsertedIsPaintedWithItsPendingValues) {
    ColourByQuantity();
    grid->SetDefaultDrawing(false);
    // Record 2 gets a posted 77, then record 1 an unposted 5, so one painting has to show both a
    // stored and a pending value.
    cds->Edit();
    F("QTTOTPAXAT").SetAsFloat(77);
    cds->Post();
    cds->First();
    cds->Edit();
    F("QTTOTPAXAT").SetAsFloat(5);
    // The edits, the post and the move above have filled the trace through the hooks; it is
    // cleared so that the last check covers painting alone.
    trace.clear();
    THeadlessCanvas canvas;
    grid->PaintRows(canvas);
    EXPECT_EQ(calls, "SGCLASSE=Y*f;QTTOTPAXAT=5f;SGCLASSE=C;QTTOTPAXAT=77;SGCLASSE=F;"
                     "QTTOTPAXAT=8;");
    cds->Cancel();

    cds->SetRecNo(2);
    // The new row stands before C, so four rows are painted and C moves down to the third with its
    // 77.
    cds->Insert();
    F("SGCLASSE").SetAsString("W");
    F("QTTOTPAXAT").SetAsFloat(60);
    trace.clear();
    calls.clear();
    canvas.Clear();
    grid->PaintRows(canvas);
    EXPECT_EQ(calls, "SGCLASSE=Y;QTTOTPAXAT=100;SGCLASSE=W*f;QTTOTPAXAT=60f;SGCLASSE=C;"
                     "QTTOTPAXAT=77;SGCLASSE=F;QTTOTPAXAT=8;");
    // Each row adds a fill and a text for its quantity, so index 3 is the text of the second row,
    // the inserted one.
    EXPECT_EQ(canvas.Ops()[3].ToString(), "text(43,40 '60.00' #8s)");
    EXPECT_EQ(trace, "");
    EXPECT_EQ(cds->State(), TDataSetState::dsInsert);
}

TEST_F(PaintRowsTest, AFailingHandlerLeavesTheSetOnItsCurrentRow) {
    struct Case {
        const char* what;
        std::function<void()> inHandler;
    } cases[] = {
        {"handler raises", [] { throw std::runtime_error("drawing failed"); }},
        {"handler moves the set", [this] { cds->Next(); }},
        {"handler writes a field", [this] { F("QTTOTPAXAT").SetAsFloat(1); }},
        {"handler edits the set", [this] { cds->Edit(); }},
    };
    for (const Case& c : cases) {
        grid->OnDrawColumnCell = [&](TComponent*, const TRect&, int, TColumn&, TGridDrawState) {
            c.inHandler();
        };
        THeadlessCanvas canvas;
        // Paints row 3 while the set stands on record 2, so the set has to switch rows and come
        // back. Whether the handler raises by itself or tries to move, write or edit, the paint
        // call must throw and the set must be back on C, in dsBrowse, with 20 unchanged.
        EXPECT_ANY_THROW(grid->PaintCell(canvas, 3, 1)) << c.what;
        EXPECT_FALSE(cds->DisplayingRow()) << c.what;
        EXPECT_EQ(F("SGCLASSE").AsString(), "C") << c.what;
        EXPECT_EQ(cds->RecNo(), 2) << c.what;
        EXPECT_EQ(cds->State(), TDataSetState::dsBrowse) << c.what;
        EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 20) << c.what;
        // The canvas has to be given back on the failing path too.
        EXPECT_THROW(grid->Canvas(), EInvalidOperation) << c.what;
        EXPECT_EQ(trace, "") << c.what;
    }
}

} // namespace
