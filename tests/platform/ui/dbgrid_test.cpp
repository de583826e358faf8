/*
 * Drives a grid bound to the data set through keys, typing, column moves and painting. Typing
 * opens a cell editor and puts the set into dsEdit; the text waits in the editor until Enter, a
 * column or row move or loss of focus writes it to the field, and a row move also posts the
 * record. Column events and handler calls are logged as text, so the tests can check the order of
 * writes and events as well as the results.
 */
#include "db_fixture.h"

#include "platform/ui/canvas.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/edit.h"
#include "platform/ui/ui_errors.h"

namespace {

class GridTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        grid = &Add<TDBGrid>("dbgPadrao");
        grid->SetDataSource(dts);
        // QTPAXSBY has width 0, which makes the grid use a default: its cell is later painted from
        // 144 to 218, 74 pixels wide.
        for (auto [field, width] : {std::pair{"SGCLASSE", 57},
                                    {"QTTOTPAXAT", 73},
                                    {"QTPAXSBY", 0},
                                    {"HRPREVDECPV", 40}}) {
            TColumn& column = grid->Columns().Add();
            column.SetFieldName(field);
            column.SetWidth(width);
        }
        // The log holds the field's value, not the editor's text, so it shows whether the editor
        // was written before the event ran.
        grid->OnColExit = [this](TComponent*) {
            trace += "ColExit:" + grid->SelectedField()->FieldName() + "=" +
                     grid->SelectedField()->AsString() + ";";
        };
        grid->OnColEnter = [this](TComponent*) {
            trace += "ColEnter:" + grid->SelectedField()->FieldName() + ";";
        };
        other = &Add<TEdit>("edtOther");
        Load();
        form->SetActiveControl(grid);
        form->Show();
    }
    TDBGrid* grid;
    TEdit* other;
};

TEST_F(GridTest, TypingEditsTheRowAndLeavingTheColumnWritesBeforeColExit) {
    // UserEditCell first selects the column, which leaves SGCLASSE and enters QTTOTPAXAT, and then
    // types. That is why the log starts with a column change although no Tab has been pressed.
    EXPECT_TRUE(grid->UserEditCell("QTTOTPAXAT", "150"));
    EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->EditText(), "150");
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 100); // still in the editor
    grid->UserKey(VK_TAB);
    EXPECT_EQ(trace, "ColExit:SGCLASSE=Y;ColEnter:QTTOTPAXAT;ColExit:QTTOTPAXAT=150;"
                     "ColEnter:QTPAXSBY;");
    // Leaving the column closes the editor and fills the field, but the record stays unposted
    // until Post.
    EXPECT_FALSE(grid->EditorMode());
    cds->Post();
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 150);
}

TEST_F(GridTest, CellsThatCannotBeEditedTakeNoTyping) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        const char* field;
    } cases[] = {
        {"read-only column", [&] { grid->Columns()[0].SetReadOnly(true); }, "SGCLASSE"},
        {"read-only field", [&] { F("QTPAXSBY").SetReadOnly(true); }, "QTPAXSBY"},
        {"grid without editing", [&] { grid->SetOptions(grid->Options() & ~dgEditing); },
         "QTTOTPAXAT"},
        {"read-only grid", [&] { grid->SetReadOnly(true); }, "QTTOTPAXAT"},
    };
    for (const Case& c : cases) {
        // Each case starts with all four locks lifted, so a refusal can come from that case's own
        // lock alone.
        grid->Columns()[0].SetReadOnly(false);
        F("QTPAXSBY").SetReadOnly(false);
        grid->SetOptions(dgDefaultOptions);
        grid->SetReadOnly(false);
        c.setUp();
        std::string before = cds->FieldByName(c.field).AsString();
        grid->UserEditCell(c.field, "9");
        EXPECT_EQ(cds->State(), TDataSetState::dsBrowse) << c.what;
        EXPECT_FALSE(grid->EditorMode()) << c.what;
        EXPECT_EQ(cds->FieldByName(c.field).AsString(), before) << c.what;
    }
}

TEST_F(GridTest, ARaisingColExitKeepsTheColumnAndTheWrittenValue) {
    grid->UserSelectColumn("SGCLASSE");
    grid->OnColExit = [](TComponent*) { throw Exception("Classe não cadastrada."); };
    grid->UserEditCell("SGCLASSE", "Z"); // refused move: stays on the class column
    EXPECT_EQ(grid->SelectedIndex(), 0);
    // Tab writes Z to the field and then runs OnColExit. The exception stops the move but does not
    // take the write back, and it ends as the one entry in Errors().
    grid->UserKey(VK_TAB);
    EXPECT_EQ(grid->SelectedIndex(), 0);
    EXPECT_EQ(F("SGCLASSE").AsString(), "Z"); // written before the check ran
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(GridTest, KeyPressMayDiscardTypingWhileTabAndEnterStillWork) {
    // As the unit-price columns do: odd-tagged fields take no characters but Tab and Enter.
    F("QTPAXSBY").SetTag(1);
    // A key set to 0 is dropped before it can open the editor, so "42" leaves the set in dsBrowse.
    // Codes 9 and 13 are Tab and Enter; letting them pass keeps the user from being stuck in the
    // column.
    grid->OnKeyPress = [this](TComponent*, char32_t& key) {
        if (grid->SelectedField() && grid->SelectedField()->Tag() % 2 == 1 && key != 9 && key != 13)
            key = 0;
    };
    grid->UserEditCell("QTPAXSBY", "42");
    EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
    grid->UserKey(VK_TAB);
    EXPECT_EQ(grid->SelectedField()->FieldName(), "HRPREVDECPV");
}

TEST_F(GridTest, EnterWritesEscRestoresThenCancels) {
    grid->UserEditCell("QTTOTPAXAT", "3");
    // Enter writes 3 to the field but does not post, so there are two levels to undo. The first
    // Esc takes the editor from 4 back to 3, the second cancels the record and brings back 100.
    grid->UserKey(VK_RETURN);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 3);
    grid->UserType("4");
    EXPECT_EQ(grid->EditText(), "4");
    grid->UserKey(VK_ESCAPE);
    EXPECT_EQ(grid->EditText(), "3");
    EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
    grid->UserKey(VK_ESCAPE);
    EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 100);
}

TEST_F(GridTest, MovingToAnotherRowPostsWhatWasTyped) {
    grid->UserEditCell("QTPAXSBY", "7");
    // Moving down posts the typed 7 before the set goes to record 2; First then returns to record
    // 1 to read it.
    grid->UserKey(VK_DOWN);
    EXPECT_EQ(cds->RecNo(), 2);
    EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
    cds->First();
    EXPECT_EQ(F("QTPAXSBY").AsFloat(), 7);
    // Leaving the grid writes the editor too.
    grid->UserEditCell("QTPAXSBY", "8");
    other->UserFocus();
    EXPECT_EQ(F("QTPAXSBY").AsFloat(), 8);
}

TEST_F(GridTest, TheEllipsisButtonFiresOnlyOnAnEllipsisColumn) {
    int pressed = 0;
    grid->OnEditButtonClick = [&](TComponent*) { ++pressed; };
    grid->UserSelectColumn("SGCLASSE");
    grid->UserPressEditButton();
    EXPECT_EQ(pressed, 0);
    // On a plain column the button does nothing. With the ellipsis style, the button and
    // Ctrl+Enter each fire the event once, which makes 2.
    grid->Columns()[0].SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
    grid->UserPressEditButton();
    grid->UserKey(VK_RETURN, ssCtrl);
    EXPECT_EQ(pressed, 2);
}

TEST_F(GridTest, APickListChoiceIsWrittenAtOnce) {
    TColumn& hours = grid->Columns()[3];
    hours.PickList().Assign({"0800", "1200"});
    grid->UserSelectColumn(3);
    // Items count from 0, so 1 picks "1200". The field has it without a Tab or Enter, while the
    // record is still being edited.
    grid->UserPickItem(1);
    EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
    EXPECT_EQ(F("HRPREVDECPV").AsString(), "1200");
}

TEST_F(GridTest, InsertKeyAddsARowThatTakesTyping) {
    std::string events;
    cds->AfterInsert = [&](TClientDataSet&) { events += "AfterInsert;"; };
    grid->UserKey(VK_INSERT);
    EXPECT_EQ(cds->State(), TDataSetState::dsInsert);
    // Typing goes into the row already inserted; a single AfterInsert shows that no further row
    // was added for it.
    grid->UserEditCell("SGCLASSE", "W");
    grid->UserKey(VK_TAB);
    EXPECT_EQ(F("SGCLASSE").AsString(), "W");
    EXPECT_EQ(events, "AfterInsert;");
}

TEST_F(GridTest, PaintingHandsTheCellToTheHandlerWithItsState) {
    grid->UserSelectColumn("QTTOTPAXAT");
    grid->Columns()[1].SetAlignment(TAlignment::taRightJustify);
    std::string calls;
    grid->OnDrawColumnCell = [&](TComponent*, const TRect& rect, int col, TColumn& column,
                                 TGridDrawState state) {
        calls +=
            column.FieldName() + "@" + RectToText(rect) + (state & gdSelected ? "*" : "") + ";";
        if (col == 1) {
            grid->Canvas().Brush().Color = clInfoBk;
            grid->Canvas().FillRect(rect);
        }
    };
    THeadlessCanvas canvas;
    grid->PaintRow(canvas);
    // With the default options the first cell starts at x 12. Each cell is as wide as its column
    // and one pixel separates them: 12 + 57 = 69, so the next starts at 70.
    EXPECT_EQ(calls, "SGCLASSE@12,19,69,37;QTTOTPAXAT@70,19,143,37*;QTPAXSBY@144,19,218,37;"
                     "HRPREVDECPV@219,19,259,37;");
    // Default text of the quantity, right-aligned, then the handler's own fill.
    canvas.Clear();
    // The arguments are row, then column. '100' is 21 pixels wide and ends 2 before the edge, so
    // it starts at 143 - 2 - 21 = 120. The handler runs after the default drawing, and its fill
    // covers the text.
    grid->PaintCell(canvas, 1, 1);
    EXPECT_EQ(canvas.Trace(), "fill(70,19,143,37 #13s);text(120,21 '100' #14s);"
                              "fill(70,19,143,37 #24s);");
    // Other rows get their own values, and the handler without the selected state.
    canvas.Clear();
    calls.clear();
    // Row 2 is not the current one, so the cell is logged without * although the set still stands
    // on record 1.
    grid->PaintCell(canvas, 2, 0);
    EXPECT_EQ(canvas.LastText()->text, "C");
    EXPECT_EQ(calls, "SGCLASSE@12,38,69,56;");
    EXPECT_THROW(grid->Canvas(), EInvalidOperation);
}

TEST_F(GridTest, WithoutColumnsTheVisibleFieldsAreShown) {
    TDBGrid& plain = Add<TDBGrid>("dbgPesquisa");
    plain.SetDataSource(dts);
    ASSERT_EQ(plain.Columns().Count(), 4); // CDCLASSE is hidden
    EXPECT_EQ(plain.Columns()[3].FieldName(), "HRPREVDECPV");
    // The four columns were derived from the visible fields. The first column added by code
    // replaces them all, and it may name a hidden field.
    TColumn& only = plain.Columns().Add();
    only.SetFieldName("CDCLASSE");
    EXPECT_EQ(plain.Columns().Count(), 1);
}

} // namespace

namespace {

TEST_F(GridTest, KeyDownHandlersSeeTheModifiersHeld) {
    std::string seen;
    // Ctrl+E is set to 0 and so gives no key press. Ctrl+Shift+E does not equal ssCtrl alone, so
    // it goes on and arrives as control character 5, E being the fifth letter. Alt+S gives no key
    // press.
    grid->OnKeyDown = [&](TComponent*, int& key, TShiftState shift) {
        seen += KeyToText(key, shift) + ";";
        if (key == 'E' && shift == ssCtrl)
            key = 0; // a shortcut the screen uses up
    };
    grid->OnKeyPress = [&](TComponent*, char32_t& key) {
        seen += "press:" + std::to_string(static_cast<int>(key)) + ";";
    };
    grid->UserKey('E', ssCtrl);
    grid->UserKey('E', ssCtrl | ssShift);
    grid->UserKey('S', ssAlt);
    EXPECT_EQ(seen, "Ctrl+E;Ctrl+Shift+E;press:5;Alt+S;");
    EXPECT_EQ(cds->State(), TDataSetState::dsBrowse); // control characters type nothing
}

} // namespace
