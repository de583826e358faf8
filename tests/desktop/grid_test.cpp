// TDBGrid in Qt: the model over the data set (checked by Qt's model tester), cells painted by
// the grid's drawing handler, and cell editing through the grid's own editor.
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <set>

#include "desktop/grid.h"
#include "desktop_fixture.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/dbgrid.h"

namespace {

// Qt's model tester reports through qWarning in this mode; the test collects what it says.
std::vector<std::string>* testerMessages = nullptr;
// Qt takes a plain function here, not a lambda with captures, so the vector is reached through the
// global pointer. Debug and info messages are dropped; warnings and worse are kept. With the
// pointer null, everything is dropped.
void CollectMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (testerMessages && type != QtDebugMsg && type != QtInfoMsg)
        testerMessages->push_back(S(text));
}

// Builds a form whose grid reads a client data set through a data source. SetUp leaves the form
// unshown, so a test can install its handlers and display formats first and then call Show. Cells
// are addressed by zero-based row and column, while the data set's RecNo counts from 1.
class GridTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        form = new TForm(nullptr, "frmGrade");
        form->SetCaption("Grade");
        form->SetBounds(0, 0, 520, 260);
        cds = &form->Make<TClientDataSet>("cdsPrevisaoPax");
        cds->AddField("SGCLASSE", FieldKind::Text, 5).SetDisplayLabel("Classe");
        cds->AddField("QTTOTPAXAT", FieldKind::Number).SetDisplayLabel("Pax");
        cds->AddField("QTPAXSBY", FieldKind::Number).SetDisplayLabel("Stand-by");
        cds->AddField("STSERVICO", FieldKind::Text, 2).SetDisplayLabel("Serviços");
        cds->AddField("HRPREVDECPV", FieldKind::Text, 4).SetDisplayLabel("Decolagem");
        dts = &form->Make<TDataSource>("dtsPrevisaoPax");
        dts->SetDataSet(cds);
        grid = &form->Make<TDBGrid>("dbgPadrao");
        grid->SetParent(form);
        grid->SetAlign(TAlign::alClient);
        grid->SetDataSource(dts);
        // The order of this list fixes the column numbers used below: 0 class, 1 passengers, 2
        // stand-by, 3 services, 4 hour.
        for (const char* name : {"SGCLASSE", "QTTOTPAXAT", "QTPAXSBY", "STSERVICO", "HRPREVDECPV"})
            grid->Columns().Add().SetFieldName(name);
        grid->Columns()[0].SetReadOnly(true);
        grid->Columns()[1].SetAlignment(TAlignment::taRightJustify);
        grid->Columns()[3].PickList().Add("Pe");
        grid->Columns()[3].PickList().Add("Ca");
        grid->Columns()[3].SetColor(clInfoBk);
        grid->Columns()[4].SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
        // The passenger counts lie on both sides of the painting test's limit of 100: 150 is above
        // it, 12 and 4 are below. F's empty hour is loaded as a null.
        Load({{"Y", 150, 2, "Pe", "0930"}, {"C", 12, 0, "Pe", "0930"}, {"F", 4, 0, "Ca", ""}});
        form->SetActiveControl(grid);
    }
    struct Row {
        const char* cls;
        double pax, standBy;
        const char* services;
        const char* hour;
    };
    // Replaces the set's contents with unmodified rows. The values of each row must stand in the
    // order of the AddField calls in SetUp, because nothing but their position ties them to a
    // field.
    void Load(const std::vector<Row>& rows) {
        DataPacket p;
        p.fields = cds->FieldDefs();
        for (const Row& r : rows)
            p.rows.push_back(PacketRow{RowStatus::Unmodified,
                                       {Variant(r.cls), Variant(r.pax), Variant(r.standBy),
                                        Variant(r.services), *r.hour ? Variant(r.hour) : Variant()},
                                       {}});
        cds->SetData(p);
    }
    void Show() {
        form->Show();
        Settle();
    }
    QTableView* View() { return WidgetOf<QTableView>(grid); }
    QAbstractItemModel* Model() { return View()->model(); }
    // The cell's rectangle in the view's viewport.
    QRect Cell(int row, int col) { return View()->visualRect(Model()->index(row, col)); }
    void ClickCell(int row, int col) {
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, Cell(row, col).center());
    }
    // Joins the display text of one column from top to bottom, so a field's display format shows
    // in the result: 150 reads "150.00" under "#0.00".
    std::string Column(int col) {
        std::string text;
        for (int r = 0; r < Model()->rowCount(); ++r)
            text += S(Model()->index(r, col).data().toString()) + ";";
        return text;
    }

    TForm* form;
    TClientDataSet* cds;
    TDataSource* dts;
    TDBGrid* grid;
};

TEST_F(GridTest, TheModelFollowsTheSetAndPassesTheModelTester) {
    Show();
    std::vector<std::string> messages;
    // Points at a local vector, so it has to be cleared before the test returns.
    testerMessages = &messages;
    QtMessageHandler previous = qInstallMessageHandler(CollectMessages);
    {
        // The tester listens to the model's signals for as long as it lives. The block ends its
        // life before the message handler is restored, so whatever it reports is collected.
        QAbstractItemModelTester tester(Model(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(Model()->columnCount(), 5);
        EXPECT_EQ(Column(0), "Y;C;F;");
        EXPECT_EQ(S(Model()->headerData(1, Qt::Horizontal).toString()), "Pax");
        EXPECT_FALSE(Model()->flags(Model()->index(0, 0)) & Qt::ItemIsEditable); // read-only
        EXPECT_TRUE(Model()->flags(Model()->index(0, 1)) & Qt::ItemIsEditable);

        // The cursor goes to C first, which shows that Append puts W at the end and not beside the
        // current row.
        cds->Next();
        cds->Append();
        cds->FieldByName("SGCLASSE").SetAsString("W");
        EXPECT_EQ(Model()->rowCount(), 4); // the row being inserted is shown
        cds->FieldByName("QTTOTPAXAT").SetAsFloat(30);
        cds->Post();
        EXPECT_EQ(Column(0), "Y;C;F;W;");
        // Back to Y, so that both the edit and the later Delete act on the first row.
        cds->First();
        cds->Edit();
        cds->FieldByName("QTTOTPAXAT").SetAsFloat(151);
        // The 151 is still unposted: the model shows the edit buffer's value for the row being
        // edited.
        EXPECT_EQ(Column(1), "151;12;4;30;");
        cds->Cancel();
        cds->Delete();
        EXPECT_EQ(Column(0), "C;F;W;");
        // A hidden column leaves the model altogether, taking the count from 5 to 4; the column
        // added further down brings it back to 5.
        grid->Columns()[2].SetVisible(false);
        EXPECT_EQ(Model()->columnCount(), 4);
        cds->Close();
        EXPECT_EQ(Model()->rowCount(), 0);
        Load({{"Y", 90, 0, "Pe", "0800"}});
        EXPECT_EQ(Column(0), "Y;");
        grid->Columns().Add().SetFieldName("QTPAXSBY");
        EXPECT_EQ(Model()->columnCount(), 5);
        Settle();
    }
    // The checks above are EXPECTs, which do not leave the function on failure, so the handler is
    // put back even when one of them fails.
    qInstallMessageHandler(previous);
    testerMessages = nullptr;
    // The streamed part is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(GridTest, CellsArePaintedWithTheDrawingHandlersColours) {
    // The handler reads the row being painted: more than 100 passengers red, else green.
    std::set<std::string> calls;
    // Records each painted cell as "row:field", with "*" when it is selected. A set is used
    // because a cell may be painted more than once, and it also sorts the names, which is why the
    // expected text below is alphabetical within each row.
    grid->OnDrawColumnCell = [&](TComponent*, const TRect& rect, int, TColumn& column,
                                 TGridDrawState state) {
        calls.insert(std::to_string(cds->DisplayRowNo()) + ":" + column.FieldName() +
                     (state & gdSelected ? "*" : ""));
        // Other columns are left as the grid painted them; the checks of the services colour and
        // of the highlight depend on that.
        if (column.FieldName() != "QTTOTPAXAT")
            return;
        TCanvas& canvas = grid->Canvas();
        canvas.Brush().Color = column.Field()->AsFloat() > 100 ? clRed : clGreen;
        canvas.Font().SetColor(clWhite);
        canvas.FillRect(rect);
        canvas.TextOut(rect.Left + 2, rect.Top + 2, column.Field()->DisplayText());
    };
    cds->FieldByName("QTTOTPAXAT").SetDisplayFormat("#0.00");
    std::string events;
    // Painting has to read every row without moving the set's cursor, so these handlers note any
    // scroll, data or state event that listeners would see.
    cds->BeforeScroll = cds->AfterScroll = [&](TClientDataSet&) { events += "scroll;"; };
    dts->OnDataChange = [&](TDataSource&, TField*) { events += "data;"; };
    dts->OnStateChange = [&](TDataSource&) { events += "state;"; };
    Show();
    // Drops what showing the form raised, leaving only the events of the grab below.
    events.clear();
    QImage image = View()->viewport()->grab().toImage();
    EXPECT_EQ(events, "");
    EXPECT_EQ(cds->RecNo(), 1);
    // Text is antialiased: its strokes are counted as the pixels close to the colour.
    auto textIn = [&](const QRect& cell, QColor colour) {
        int count = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                QColor c = image.pixelColor(x, y);
                // The comparison applies to the whole sum, so each pixel adds 1 or 0. Against
                // white, (230, 240, 230) differs by 25 + 15 + 25 = 65 and counts; pure red differs
                // by 510 and does not.
                count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                             std::abs(c.blue() - colour.blue()) <
                         160;
            }
        return count;
    };
    // The handler writes its text from the left edge, so a point two pixels in from the right edge
    // shows the fill.
    auto fillOf = [&](int row) {
        QRect cell = Cell(row, 1);
        return image.pixelColor(cell.right() - 2, cell.center().y());
    };
    const QColor red(255, 0, 0), green = ToQColor(clGreen);
    EXPECT_EQ(fillOf(0), red);
    EXPECT_EQ(fillOf(1), green);
    EXPECT_EQ(fillOf(2), green);
    EXPECT_GT(textIn(Cell(1, 1), QColor(255, 255, 255)), 5);
    std::string seen;
    for (const std::string& call : calls)
        seen += call + ";";
    EXPECT_EQ(seen, "1:HRPREVDECPV;1:QTPAXSBY;1:QTTOTPAXAT;1:SGCLASSE*;1:STSERVICO;"
                    "2:HRPREVDECPV;2:QTPAXSBY;2:QTTOTPAXAT;2:SGCLASSE;2:STSERVICO;"
                    "3:HRPREVDECPV;3:QTPAXSBY;3:QTTOTPAXAT;3:SGCLASSE;3:STSERVICO;");
    // Every row's text through the field's format; the column's own colour on other rows, and
    // the highlight on the current cell.
    EXPECT_EQ(Column(1), "150.00;12.00;4.00;");
    QRect services = Cell(2, 3);
    EXPECT_EQ(image.pixelColor(services.right() - 20, services.top() + 1), ToQColor(clInfoBk));
    QRect current = Cell(0, 0);
    EXPECT_EQ(image.pixelColor(current.right() - 2, current.top() + 1), ToQColor(clHighlight));

    // Off the current row, the big number keeps its colour; the new current row is green.
    cds->Last();
    Settle();
    // Last() raises events of its own, which must not be mistaken for events of the repaint.
    events.clear();
    // The lambdas hold image by reference, so fillOf now samples this new picture.
    image = View()->viewport()->grab().toImage();
    EXPECT_EQ(events, "");
    EXPECT_EQ(cds->RecNo(), 3);
    EXPECT_EQ(fillOf(0), red);
    EXPECT_EQ(fillOf(2), green);
    QRect moved = Cell(2, 0);
    EXPECT_EQ(image.pixelColor(moved.right() - 2, moved.top() + 1), ToQColor(clHighlight));
}

TEST_F(GridTest, TypingEditsTheCellThroughTheGridsEditor) {
    std::string trace;
    // Setting the key to 0 is how a handler swallows a character. Only digits in the stand-by
    // column are refused, so the typing in the passengers column goes through.
    grid->OnKeyPress = [&](TComponent*, char32_t& key) {
        if (grid->SelectedField() && grid->SelectedField()->FieldName() == "QTPAXSBY" &&
            key >= U'0' && key <= U'9') {
            trace += "refused;";
            key = 0;
        }
    };
    grid->OnEditButtonClick = [&](TComponent*) { trace += "ellipsis;"; };
    Show();

    ClickCell(1, 1);
    EXPECT_EQ(cds->RecNo(), 2);
    EXPECT_EQ(grid->SelectedIndex(), 1);
    // The first character opens the editor and replaces the old 12 instead of adding to it, giving
    // "35" and not "1235".
    QTest::keyClicks(View(), "35");
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->EditText(), "35");
    EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
    QTest::keyClick(View(), Qt::Key_Return);
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cds->FieldByName("QTTOTPAXAT").AsFloat(), 35);
    EXPECT_EQ(S(Model()->index(1, 1).data().toString()), "35");

    // A read-only column takes no typing; a key handler may refuse what is typed.
    ClickCell(1, 0);
    QTest::keyClicks(View(), "Z");
    EXPECT_FALSE(grid->EditorMode());
    EXPECT_EQ(cds->FieldByName("SGCLASSE").AsString(), "C");
    // Two Tabs lead from column 0 to column 2, whose digits the key handler refuses; C's stand-by
    // count therefore stays 0.
    QTest::keyClick(View(), Qt::Key_Tab);
    QTest::keyClick(View(), Qt::Key_Tab);
    EXPECT_EQ(grid->SelectedIndex(), 2);
    QTest::keyClicks(View(), "7");
    EXPECT_EQ(trace, "refused;");
    EXPECT_EQ(cds->FieldByName("QTPAXSBY").AsFloat(), 0);

    // The pick list of a column: Alt+Down opens it, the choice is written into the field.
    ClickCell(1, 3);
    // Started before the key press because the field is checked as soon as keyClick returns: the
    // choice has to be made while that call is still running. If no menu is open when it fires,
    // nothing is chosen and the check fails.
    QTimer::singleShot(50, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* action : menu->actions())
                if (action->text() == "Ca") {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
    });
    QTest::keyClick(View(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(cds->FieldByName("STSERVICO").AsString(), "Ca");

    // The ellipsis button of the current cell.
    ClickCell(1, 4);
    // The click above makes the cell current; this second one lands on the button, whose place is
    // worked out from the cell's rectangle.
    QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, CellButtonRect(Cell(1, 4)).center());
    EXPECT_EQ(trace, "refused;ellipsis;");
    cds->Post();
    EXPECT_EQ(cds->FieldByName("QTTOTPAXAT").AsFloat(), 35);
}

} // namespace
