// The services grid's painting, its key filter and its searches, on the services page against
// the in-process server.
#include "platform/ui/canvas.h"
#include "platform/ui/keys.h"
#include "support/screen_fixture.h"

namespace {

using fixture::FixtureDay;
using fixture::ScreenTest;

// The page is loaded with five services whose item numbers equal their grid rows. Rows 1 to 4
// carry the situations 1 to 4, and row 5 holds a special service, so a painting test can address a
// case by its row.
class ServicesGridTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        const Variant from = Variant::FromDateTime(FixtureDay() - 30),
                      to = Variant::FromDateTime(FixtureDay() + 30);
        db_->Exec("INSERT INTO TABPRECOSE VALUES ('0001', '0003', '001', 'Tabela', :a, :b, :c)",
                  {from, to, from});
        // One statement serves four rows; only the item, the service and the situation vary. Row 1
        // is already in the store and is the one with situation 1.
        const char* service = "INSERT INTO SERVPLANO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, "
                              "DTHRPLAVOOPV, NRITEMPLANSP, CDCLASSE, CDSERVICO, IDSITSERSP, "
                              "QTATUAPRODSP, IDTIPSCBOSP) VALUES ('0001', '0003', '1234', '01', "
                              ":d, :i, '01', :s, :t, 1, '5')";
        // IDSERVESP 2 makes S009 a special service; it is planned in row 5 with situation 1, so
        // its picture cannot be put down to an unusual situation.
        db_->Exec("INSERT INTO SERVICO (CDSERVICO, CDARVSERV, DSSERVICO, SGUNIDADE, IDTIPMANUAL, "
                  "IDSERVESP) VALUES ('S009', '1.09.009', 'Refeição de dieta', 'UN', '1', '2')");
        const Variant d = Variant::FromDateTime(FixtureDay());
        db_->Exec(service, {d, 2, "S001", "2"});
        db_->Exec(service, {d, 3, "S001", "3"});
        db_->Exec(service, {d, 4, "S001", "4"});
        db_->Exec(service, {d, 5, "S009", "1"});
        OpenPlain();
        EnterKey("1", "G3", "1234");
        ASSERT_TRUE(LeaveHeader()) << Errors();
        ASSERT_TRUE(Frm().pgcPadrao->UserSelectPage(1)) << Errors();
        ClearMessages();
    }
    TClientDataSet& Cds() { return *Frm().cdsServPlano; }
};

// Column 0 shows the situation as two letters instead of the stored digit, and its colour applies
// to the rest of the row, sampled here in column 3, the description.
TEST_F(ServicesGridTest, EachSituationIsPaintedInItsColourAndTheSpecialServiceWithItsPicture) {
    struct Case {
        int row;
        const char* text;
        TColor colour;
    };
    const Case cases[] = {
        {1, "Pe", clBlue}, {2, "At", clGreen}, {3, "Ca", clRed}, {4, "Tr", clMaroon}};
    for (const Case& c : cases) {
        // A fresh canvas for each case keeps the text of an earlier row from passing as this
        // one's.
        THeadlessCanvas canvas;
        Frm().dbgServPlanoLog->PaintCell(canvas, c.row, 0);
        ASSERT_NE(canvas.LastText(), nullptr) << c.row;
        EXPECT_EQ(canvas.LastText()->text, c.text) << c.row;
        EXPECT_EQ(canvas.LastText()->font, c.colour) << c.row;
        // The row's other cells take the same colour.
        canvas.Clear();
        Frm().dbgServPlanoLog->PaintCell(canvas, c.row, 3);
        EXPECT_EQ(canvas.LastText()->font, c.colour) << c.row;
    }
    THeadlessCanvas canvas;
    Frm().dbgServPlanoLog->PaintCell(canvas, 5, 0);
    ASSERT_FALSE(canvas.Ops().empty());
    // The picture must be the last thing drawn in the cell, or something painted later would cover
    // it. Olive is its transparent colour, so the cell's background shows through there.
    const auto& last = canvas.Ops().back();
    EXPECT_EQ(last.kind, THeadlessCanvas::OpKind::Draw) << canvas.Trace();
    EXPECT_TRUE(last.transparent);
    EXPECT_EQ(last.transparentColor, clOlive);
}

TEST_F(ServicesGridTest, ThePageLaysOutGridStripSplittersAndRemark) {
    TfrmAlteraPlano& frm = Frm();
    EXPECT_EQ(frm.dbgServPlanoLog->Align(), TAlign::alClient);
    EXPECT_EQ(frm.panProp->Height(), 28);
    EXPECT_EQ(frm.splProp->Height(), 3);
    EXPECT_EQ(frm.splComent->Height(), 3);
    EXPECT_EQ(frm.grbComent->Height(), 56);
    EXPECT_EQ(frm.grbComent->Caption(), "Observação");
    EXPECT_EQ(frm.dbmComent->MaxLength(), 200);
    // Bottom-aligned in this order, bottom up: the remark, the splitters, the strip.
    std::vector<std::string> bottom;
    for (TControl* c : frm.tshServico->ChildControls())
        if (c->Align() == TAlign::alBottom)
            bottom.push_back(c->Name());
    EXPECT_EQ(bottom, (std::vector<std::string>{"grbComent", "splComent", "splProp", "panProp"}));
    // The position in this table is the column's index in the grid, and other tests here rely on
    // it: 0 is the situation, 3 the description, 7 the requested quantity and 13 the unit price. A
    // width of 0 means that the width is not checked, not that the column is hidden.
    const struct {
        const char* field;
        const char* title;
        int width;
    } columns[] = {{"IDSITSERSP", "Sit.", 0},
                   {"CDARVSERV", "Código", 121},
                   {"NRITEMPLANSP", "Seq.", 25},
                   {"DSSERVICO", "Descrição", 143},
                   {"SGUNIDADE", "Unid.", 33},
                   {"SGCLASSE", "Classe", 0},
                   {"IDCICLO", "Ciclo", 28},
                   {"QTSESOLICSP", "Solicitada", 52},
                   {"QTSERVFIXSP", "Qtde.Fixa", 51},
                   {"QTSESBYPRSP", "Qtde. Stand-by", 0},
                   {"QTCORTSERVSP", "Cortesia", 46},
                   {"QTSERFATSP", "Qtde.a Faturar", 0},
                   {"QTATUAPRODSP", "Qtde. Produzir", 0},
                   {"VRPRURESESP", "Preço Unit.", 61},
                   {"VRPRUDOLSESP", "Preço Unit.(Dólar)", 0},
                   {"VRPRUSBYSP", "Preço Sby.", 0}};
    // A wrong count ends the test here, before the loop could index a column that does not exist.
    ASSERT_EQ(frm.dbgServPlanoLog->Columns().Count(), 16);
    for (int i = 0; i < 16; ++i) {
        TColumn& column = frm.dbgServPlanoLog->Columns()[i];
        EXPECT_EQ(column.FieldName(), columns[i].field) << i;
        EXPECT_EQ(column.Title().Caption(), columns[i].title) << i;
        if (columns[i].width) {
            EXPECT_EQ(column.Width(), columns[i].width) << i;
        }
    }
}

// The text ends 2 pixels before the column's right edge. In a column 52 wide, a text of 12 pixels
// would start 52 - 12 - 2 = 38 pixels from the left edge.
TEST_F(ServicesGridTest, QuantitiesAreRightAligned) {
    THeadlessCanvas canvas;
    const int col = 7; // QTSESOLICSP
    // Ties the index to the field, so that a reordered grid fails here and not with a puzzling
    // position below.
    ASSERT_EQ(Frm().dbgServPlanoLog->Columns()[col].FieldName(), "QTSESOLICSP");
    Frm().dbgServPlanoLog->PaintCell(canvas, 2, col);
    // CellRect takes the column first, while PaintCell above takes the row first; swapping them
    // would still compile, as both are integers.
    const TRect rect = Frm().dbgServPlanoLog->CellRect(col, 2);
    const auto* text = canvas.LastText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->x, rect.Left + Frm().dbgServPlanoLog->Columns()[col].Width() -
                           canvas.TextWidth(text->text) - 2);
}

// The typed characters must not even put the row into edit. The price is still null afterwards, so
// nothing of the 12 was kept.
TEST_F(ServicesGridTest, TypingInAUnitPriceChangesNothing) {
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserFocus());
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("VRPRURESESP"));
    Frm().dbgServPlanoLog->UserType("12");
    EXPECT_EQ(Cds().State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(Cds().FieldByName("VRPRURESESP").IsNull());
    EXPECT_TRUE(Frm().dbgServPlanoLog->Columns()[13].ReadOnly());
}

// Each step breaks one condition of the shortcut and meets the others: first the row is not being
// edited, then the column is wrong, then Shift is held as well. With all of them met, Ctrl+E opens
// the search for special services.
TEST_F(ServicesGridTest, ShortcutsOnlyInTheCodeColumnOfAnEditedRow) {
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserFocus());
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
    Frm().dbgServPlanoLog->UserKey('E', ssCtrl); // a browsed row: nothing
    EXPECT_EQ(Calls("GetPesqCadServ"), 0);
    ASSERT_TRUE(Application->RunUserAction([&] { Cds().Append(); })) << Errors();
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("QTSESOLICSP"));
    Frm().dbgServPlanoLog->UserKey('E', ssCtrl); // another column: nothing
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
    Frm().dbgServPlanoLog->UserKey('E', ssCtrl | ssShift); // with Shift: nothing
    // The count covers the last two attempts together, because neither may reach the server.
    EXPECT_EQ(Calls("GetPesqCadServ"), 0);
    Cds().Cancel();
}

// The new row is appended once and stays pending through the three searches; the shortcuts would
// do nothing on a browsed row.
TEST_F(ServicesGridTest, EachSearchShowsItsTitleAndItsEmptyListText) {
    // No service of the catalog can be planned here (none has a sector), and the flight has no
    // configured services: every search opens empty.
    ASSERT_TRUE(Application->RunUserAction([&] { Cds().Append(); })) << Errors();
    ASSERT_TRUE(Frm().dbgServPlanoLog->UserSelectColumn("CDARVSERV"));
    struct Case {
        const char* name;
        std::function<void()> open;
        std::string title;
    };
    // The expected string is the list's title, followed by a bar and the text for an empty list
    // where there is one; the catalog search has none. The lower-case e here shows that the
    // shortcut does not depend on the letter's case.
    const Case cases[] = {
        {"special", [&] { Frm().dbgServPlanoLog->UserKey('e', ssCtrl); },
         "Serviços Especiais|Não há serviço especial cadastrado para esta companhia."},
        {"flight's", [&] { Frm().dbgServPlanoLog->UserKey('S', ssCtrl); },
         "Serviços do Plano de Vôo|Não há serviço cadastrado."},
        {"catalog", [&] { Frm().dbgServPlanoLog->UserPressEditButton(); }, "Servico"},
    };
    for (const Case& c : cases) {
        ClearMessages();
        // Scripted before the search opens, because the list waits for its answer inside the
        // action.
        Dialogs().CancelList();
        ASSERT_TRUE(Application->RunUserAction(c.open)) << c.name << Errors();
        ASSERT_FALSE(Dialogs().ShownDialogs().empty()) << c.name;
        const auto& shown = Dialogs().ShownDialogs().back();
        EXPECT_EQ(shown.kind, "list") << c.name;
        EXPECT_EQ(shown.text + (shown.emptyText.empty() ? "" : "|" + shown.emptyText), c.title)
            << c.name;
        EXPECT_EQ(shown.rows, 0) << c.name;
        // Closing an empty list must leave the new row pending, so the user can go on with it.
        EXPECT_EQ(Cds().State(), TDataSetState::dsInsert) << c.name;
    }
    Cds().Cancel();
}

} // namespace
