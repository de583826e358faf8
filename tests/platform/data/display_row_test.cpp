// Showing one row to the fields without moving the cursor (what a grid paints through).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"

namespace {

// Three rows (CODE, QTY, NOTE) with a data source; every event and notice goes to one trace.
struct Rig {
    TClientDataSet ds{nullptr, "cdsTest"};
    TDataSource source{nullptr, "dtsTest"};
    std::string trace;

    // The order matters: handlers and the data source are attached first, then the rows are loaded
    // and the cursor is placed, and the trace is emptied last so that a test sees only what it
    // caused itself.
    Rig() {
        ds.AddField("CODE", FieldKind::Text, 4);
        ds.AddField("QTY", FieldKind::Number).SetDisplayFormat("#0.00");
        ds.AddField("NOTE", FieldKind::Text, 10);
        // A display text that reads another field of the row.
        ds.FieldByName("NOTE").OnGetText = [this](TField&, std::string& text, bool display) {
            // Because the text is built from CODE as well, it exposes a scope that switches just
            // the field being read: row 1 must give A:first, not B:first, while the cursor is on
            // B.
            if (display)
                text = ds.FieldByName("CODE").AsString() + ":" + text;
        };
        // Pointers to members let one loop hook the same handler to all of these events. The word
        // it adds does not tell them apart, because the tests only ask whether the trace stayed
        // empty.
        TClientDataSet::Event TClientDataSet::*events[] = {
            &TClientDataSet::BeforeInsert, &TClientDataSet::AfterInsert,
            &TClientDataSet::BeforeEdit,   &TClientDataSet::AfterEdit,
            &TClientDataSet::BeforePost,   &TClientDataSet::AfterPost,
            &TClientDataSet::BeforeCancel, &TClientDataSet::AfterCancel,
            &TClientDataSet::BeforeScroll, &TClientDataSet::AfterScroll,
        };
        for (auto event : events)
            ds.*event = [this](TClientDataSet&) { trace += "event;"; };
        for (int i = 0; i < ds.FieldCount(); ++i)
            ds.Fields(i).OnChange = [this](TField& f) {
                trace += "OnChange(" + f.FieldName() + ");";
            };
        source.OnStateChange = [this](TDataSource&) { trace += "StateChange;"; };
        source.OnDataChange = [this](TDataSource&, TField*) { trace += "DataChange;"; };
        source.SetDataSet(&ds);

        DataPacket p;
        p.fields = ds.FieldDefs();
        p.rows.push_back({RowStatus::Unmodified, {"A", 1.5, "first"}, {}});
        p.rows.push_back({RowStatus::Unmodified, {"B", 20.0, Variant()}, {}});
        p.rows.push_back({RowStatus::Unmodified, {"C", 3.0, "third"}, {}});
        ds.SetData(p);
        // The middle row is current, so there is a row to display on either side, and both 1 and 3
        // differ from RecNo.
        ds.SetRecNo(2);
        trace.clear();
    }

    TField& F(const char* name) { return ds.FieldByName(name); }
    // What the fields give: "CODE QTY(display) NOTE(display) null-of-NOTE".
    std::string Shown() {
        // The null mark is needed because the display text cannot show it: row B has a null NOTE
        // and still displays as "B:".
        return F("CODE").AsString() + " " + F("QTY").DisplayText() + " " + F("NOTE").DisplayText() +
               (F("NOTE").IsNull() ? " null" : "");
    }
    // Every row as the fields show it under the scope, then the current row.
    std::string AllRows() {
        std::string text;
        for (int row = 1; row <= ds.RowsShown(); ++row) {
            // The scope dies at the end of each pass, so the next row begins with nothing
            // displayed, and the last call of Shown reads the current row again.
            TClientDataSet::DisplayRowScope scope(ds, row);
            text += Shown() + "|";
        }
        return text + "now " + Shown();
    }
};

TEST(DisplayRow, FieldsShowTheRowWithoutMovingOrTelling) {
    Rig rig;
    EXPECT_EQ(rig.AllRows(), "A 1.50 A:first|B 20.00 B: null|C 3.00 C:third|now B 20.00 B: null");
    {
        TClientDataSet::DisplayRowScope scope(rig.ds, 3);
        EXPECT_EQ(rig.F("CODE").AsVariant(), Variant("C"));
        EXPECT_EQ(rig.F("QTY").AsFloat(), 3.0);
        EXPECT_EQ(rig.F("NOTE").Text(), "third");
        EXPECT_TRUE(rig.ds.DisplayingRow());
        // The displayed row and the cursor are separate: DisplayRowNo follows the scope while
        // RecNo stays at 2. With no scope, DisplayRowNo falls back to the current row, as checked
        // below.
        EXPECT_EQ(rig.ds.DisplayRowNo(), 3);
        EXPECT_EQ(rig.ds.RecNo(), 2);
        EXPECT_FALSE(rig.ds.Eof());
    }
    EXPECT_FALSE(rig.ds.DisplayingRow());
    EXPECT_EQ(rig.ds.DisplayRowNo(), 2);
    EXPECT_EQ(rig.trace, "");
    EXPECT_EQ(rig.ds.RecNo(), 2);
}

TEST(DisplayRow, NothingChangesWhileARowIsDisplayed) {
    struct Case {
        const char* what;
        std::function<void(Rig&)> act;
    } cases[] = {
        {"field write", [](Rig& r) { r.F("CODE").SetAsString("X"); }},
        {"field clear", [](Rig& r) { r.F("NOTE").Clear(); }},
        {"next", [](Rig& r) { r.ds.Next(); }},
        {"first", [](Rig& r) { r.ds.First(); }},
        {"rec no", [](Rig& r) { r.ds.SetRecNo(3); }},
        {"locate", [](Rig& r) { r.ds.Locate("CODE", Variant("A")); }},
        {"edit", [](Rig& r) { r.ds.Edit(); }},
        {"insert", [](Rig& r) { r.ds.Insert(); }},
        {"append", [](Rig& r) { r.ds.Append(); }},
        {"delete", [](Rig& r) { r.ds.Delete(); }},
        {"post", [](Rig& r) { r.ds.Post(); }},
        {"cancel", [](Rig& r) { r.ds.Cancel(); }},
        {"load", [](Rig& r) { r.ds.SetData(r.ds.Data()); }},
        {"close", [](Rig& r) { r.ds.Close(); }},
        {"empty", [](Rig& r) { r.ds.EmptyDataSet(); }},
        {"cancel updates", [](Rig& r) { r.ds.CancelUpdates(); }},
    };
    // A fresh rig for each case keeps the effect of one action from hiding that of another.
    for (const Case& c : cases) {
        Rig rig;
        {
            TClientDataSet::DisplayRowScope scope(rig.ds, 1);
            EXPECT_THROW(c.act(rig), EDatabaseError) << c.what;
        }
        // An empty trace shows that the refusal came before events or notices went out, not
        // halfway through the action.
        EXPECT_EQ(rig.trace, "") << c.what;
        EXPECT_EQ(rig.ds.State(), TDataSetState::dsBrowse) << c.what;
        EXPECT_EQ(rig.AllRows(),
                  "A 1.50 A:first|B 20.00 B: null|C 3.00 C:third|now B 20.00 B: null")
            << c.what;
    }
}

TEST(DisplayRow, ScopesNestAndEndOnEveryWayOut) {
    Rig rig;
    {
        TClientDataSet::DisplayRowScope outer(rig.ds, 1);
        {
            TClientDataSet::DisplayRowScope inner(rig.ds, 3);
            EXPECT_EQ(rig.F("CODE").AsString(), "C");
        }
        // Ending the inner scope gives back the row the outer one displayed, not the current row
        // B.
        EXPECT_EQ(rig.F("CODE").AsString(), "A");
    }
    EXPECT_EQ(rig.F("CODE").AsString(), "B");

    // A failing reader inside the scope leaves the fields on the current row.
    EXPECT_THROW(
        {
            TClientDataSet::DisplayRowScope scope(rig.ds, 3);
            throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    // Unwinding ran the scope's destructor, which is what ends the display when a reader throws.
    EXPECT_FALSE(rig.ds.DisplayingRow());
    EXPECT_EQ(rig.Shown(), "B 20.00 B: null");

    // A row that is not shown cannot be displayed, and nothing is left begun.
    for (int row : {0, 4, -1}) {
        // Rows are numbered from 1 to 3 here, so 0, 4 and -1 all miss. A begin that throws needs
        // no matching end.
        EXPECT_THROW(rig.ds.BeginDisplayRow(row), EDatabaseError) << row;
        EXPECT_FALSE(rig.ds.DisplayingRow()) << row;
    }
    rig.ds.EndDisplayRow(); // an unmatched end does nothing
    EXPECT_EQ(rig.Shown(), "B 20.00 B: null");
    EXPECT_EQ(rig.trace, "");
    rig.ds.Close();
    EXPECT_THROW(rig.ds.BeginDisplayRow(1), EDatabaseError);
}

TEST(DisplayRow, TheRowBeingEditedOrInsertedShowsItsPendingValues) {
    Rig rig;
    rig.ds.Edit();
    rig.F("QTY").SetAsFloat(7);
    rig.F("NOTE").SetAsString("changed");
    rig.trace.clear();
    // Row 2 shows 7.00 and "changed" both under the scope and as the current row, although nothing
    // was posted.
    EXPECT_EQ(rig.AllRows(), "A 1.50 A:first|B 7.00 B:changed|C 3.00 C:third|now B 7.00 B:changed");
    rig.ds.Cancel();

    // The new row stands before the row it was inserted at; the rows after it move down.
    rig.ds.Insert();
    rig.F("CODE").SetAsString("N");
    // The insert and the write have filled the trace; emptied here, it must stay empty through
    // AllRows.
    rig.trace.clear();
    // N has a null QTY, whose display text is empty, hence the two spaces in its part. B moves
    // from row 2 to row 3 and C to row 4.
    EXPECT_EQ(rig.AllRows(),
              "A 1.50 A:first|N  N: null|B 20.00 B: null|C 3.00 C:third|now N  N: null");
    EXPECT_EQ(rig.ds.RecNo(), 2);
    EXPECT_EQ(rig.ds.State(), TDataSetState::dsInsert);
    EXPECT_EQ(rig.trace, "");
}

} // namespace
