/*
 * Checks in which order a TClientDataSet raises its events, and the state, row and values it is
 * left with when it is loaded, edited, scrolled, searched or closed. The table-driven tests pass
 * EventCase entries to RunCase, which builds a fresh Rig, prepares the set, clears the trace, runs
 * one action and compares the trace and Where() with the expected texts. The other tests drive a
 * Rig by hand, often with a handler that throws or reloads, or try Locate on a bare set. Handlers
 * of the set, its fields and the data source write to one string, so the order across all three is
 * checked too.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"

namespace {

// Rows go in as Unmodified, so that loading them counts as no change; the ChangeCount() checks
// rely on starting from 0.
DataPacket ThreeRows() {
    DataPacket p;
    p.fields = {{"CODE", FieldKind::Text, 4}, {"QTY", FieldKind::Number, 0}};
    // The first element spells out std::pair so that the type of the list can be deduced; the bare
    // braces after it take that type.
    for (auto [code, qty] : {std::pair{"A", 1.0}, {"B", 2.0}, {"C", 3.0}})
        p.rows.push_back({RowStatus::Unmodified, {code, qty}, {}});
    return p;
}

// A set of three rows (CODE, QTY) with a data source, every event written to one trace.
struct Rig {
    TClientDataSet ds{nullptr, "cdsTest"};
    TDataSource source{nullptr, "dtsTest"};
    std::string trace;

    // The handlers capture this, so a Rig must stay where it was built: those of a copy would
    // still write to the first one's trace.
    Rig() {
        // Fields are made before the data arrives so that OnChange can be hooked to them. The load
        // has to keep these objects, as the traces expect OnChange(QTY) after it.
        ds.AddField("CODE", FieldKind::Text, 4);
        ds.AddField("QTY", FieldKind::Number);
        struct {
            TClientDataSet::Event TClientDataSet::*event;
            const char* name;
        } events[] = {
            {&TClientDataSet::BeforeOpen, "BeforeOpen"},
            {&TClientDataSet::AfterOpen, "AfterOpen"},
            {&TClientDataSet::BeforeClose, "BeforeClose"},
            {&TClientDataSet::AfterClose, "AfterClose"},
            {&TClientDataSet::BeforeInsert, "BeforeInsert"},
            {&TClientDataSet::AfterInsert, "AfterInsert"},
            {&TClientDataSet::BeforeEdit, "BeforeEdit"},
            {&TClientDataSet::AfterEdit, "AfterEdit"},
            {&TClientDataSet::BeforePost, "BeforePost"},
            {&TClientDataSet::AfterPost, "AfterPost"},
            {&TClientDataSet::BeforeCancel, "BeforeCancel"},
            {&TClientDataSet::AfterCancel, "AfterCancel"},
            {&TClientDataSet::BeforeDelete, "BeforeDelete"},
            {&TClientDataSet::AfterDelete, "AfterDelete"},
            {&TClientDataSet::BeforeScroll, "BeforeScroll"},
            {&TClientDataSet::AfterScroll, "AfterScroll"},
        };
        for (const auto& e : events) {
            // The lambda captures its own copy of the name, as it runs long after this loop and
            // its table are gone.
            std::string name = e.name;
            ds.*(e.event) = [this, name](TClientDataSet&) { trace += name + ";"; };
        }
        // Writing a default raises the field's own events, which is why an insert traces
        // OnChange(QTY);DataChange(QTY) right after OnNewRecord. CODE gets no default, so a new
        // row shows an empty code in Where().
        ds.OnNewRecord = [this](TClientDataSet& set) {
            trace += "OnNewRecord;";
            set.FieldByName("QTY").SetAsFloat(0);
        };
        for (int i = 0; i < ds.FieldCount(); ++i)
            ds.Fields(i).OnChange = [this](TField& f) {
                trace += "OnChange(" + f.FieldName() + ");";
            };
        source.OnStateChange = [this](TDataSource& s) {
            trace += std::string("StateChange(") + DataSetStateName(s.State()) + ");";
        };
        // A null field stands for a change of the whole row or set, not of one value.
        source.OnDataChange = [this](TDataSource&, TField* f) {
            trace += f ? "DataChange(" + f->FieldName() + ");" : std::string("DataChange;");
        };
        source.SetDataSet(&ds);
        ds.SetData(ThreeRows());
        // Attaching and loading raise events too; wiping them lets a test start on row 1 in browse
        // with an empty trace.
        trace.clear();
    }

    // State, position and the current code, e.g. "dsBrowse 2/3 B".
    std::string Where() const {
        // RecNo() is the place a pending row would take, while RecordCount() leaves that row out:
        // an append to three rows reads "dsInsert 4/3 ". The blank before the code stays when the
        // code is empty, so the expected texts must end with it.
        return std::string(DataSetStateName(ds.State())) + " " + std::to_string(ds.RecNo()) + "/" +
               std::to_string(ds.RecordCount()) + " " + ds.FieldByName("CODE").AsString();
    }
};

// A null before starts the case on row 1 in browse. act must be set, as RunCase calls it without a
// check.
struct EventCase {
    const char* name;
    std::function<void(TClientDataSet&)> before; // not traced
    std::function<void(TClientDataSet&)> act;
    const char* trace;
    const char* where;
};

// A new Rig per case keeps the state left by one from reaching the next. Events raised by before
// are wiped, so the trace holds those of act alone.
void RunCase(const EventCase& c) {
    Rig rig;
    if (c.before)
        c.before(rig.ds);
    rig.trace.clear();
    c.act(rig.ds);
    EXPECT_EQ(rig.trace, c.trace) << c.name;
    EXPECT_EQ(rig.Where(), c.where) << c.name;
}

// StateChange precedes OnNewRecord, so the handler writes its defaults with the set already in
// dsInsert. DataChange(QTY) tells of the default, the plain DataChange after it of the new row as
// a whole.
const char* kInsertTrace = "BeforeInsert;BeforeScroll;StateChange(dsInsert);OnNewRecord;"
                           "OnChange(QTY);DataChange(QTY);DataChange;AfterInsert;AfterScroll;";
const char* kPostTrace = "BeforePost;StateChange(dsBrowse);DataChange;AfterPost;";

auto Second = [](TClientDataSet& ds) { ds.SetRecNo(2); };

TEST(DataSetEvents, InsertAppendEditPost) {
    // Insert opens its row at the current position and Append past the end: from row 2 of three
    // they give 2/3 and 4/3 with the same trace. Once posted the row counts, hence 2/4 and 4/4.
    // Edit stays on its row and raises no scroll events. A second Edit and a Post in browse are
    // silent, but a Post in edit raises its events even if no value changed.
    const EventCase cases[] = {
        {"insert before the current row", Second, [](TClientDataSet& ds) { ds.Insert(); },
         kInsertTrace, "dsInsert 2/3 "},
        {"append at the end", Second, [](TClientDataSet& ds) { ds.Append(); }, kInsertTrace,
         "dsInsert 4/3 "},
        {"post an insert", [](TClientDataSet& ds) { ds.SetRecNo(2), ds.Insert(); },
         [](TClientDataSet& ds) {
             ds.FieldByName("CODE").SetAsString("N");
             ds.Post();
         },
         "OnChange(CODE);DataChange(CODE);BeforePost;StateChange(dsBrowse);DataChange;AfterPost;",
         "dsBrowse 2/4 N"},
        {"post an append", [](TClientDataSet& ds) { ds.Append(); },
         [](TClientDataSet& ds) {
             ds.FieldByName("CODE").SetAsString("N");
             ds.Post();
         },
         "OnChange(CODE);DataChange(CODE);BeforePost;StateChange(dsBrowse);DataChange;AfterPost;",
         "dsBrowse 4/4 N"},
        {"edit", Second, [](TClientDataSet& ds) { ds.Edit(); },
         "BeforeEdit;StateChange(dsEdit);AfterEdit;", "dsEdit 2/3 B"},
        {"edit while editing", [](TClientDataSet& ds) { ds.Edit(); },
         [](TClientDataSet& ds) { ds.Edit(); }, "", "dsEdit 1/3 A"},
        {"post an edit", [](TClientDataSet& ds) { ds.Edit(); },
         [](TClientDataSet& ds) {
             ds.FieldByName("CODE").SetAsString("Z");
             ds.Post();
         },
         "OnChange(CODE);DataChange(CODE);BeforePost;StateChange(dsBrowse);DataChange;AfterPost;",
         "dsBrowse 1/3 Z"},
        {"post with nothing changed", [](TClientDataSet& ds) { ds.Edit(); },
         [](TClientDataSet& ds) { ds.Post(); }, kPostTrace, "dsBrowse 1/3 A"},
        {"post in browse", nullptr, [](TClientDataSet& ds) { ds.Post(); }, "", "dsBrowse 1/3 A"},
        {"insert posts a pending edit first", [](TClientDataSet& ds) { ds.Edit(); },
         [](TClientDataSet& ds) { ds.Insert(); },
         "BeforePost;StateChange(dsBrowse);DataChange;AfterPost;"
         "BeforeInsert;BeforeScroll;StateChange(dsInsert);OnNewRecord;"
         "OnChange(QTY);DataChange(QTY);DataChange;AfterInsert;AfterScroll;",
         "dsInsert 1/3 "},
    };
    for (const auto& c : cases)
        RunCase(c);
}

TEST(DataSetEvents, CancelAndDelete) {
    // Cancelling an insert leaves the pending row, so AfterScroll follows; cancelling an edit
    // stays on its row and has none. A cancelled append ends on the last row, 3/3, not on row 1
    // where it began. Delete keeps the position, so C takes B's place at 2; with no row after it
    // the cursor steps back, from 3/3 to 2/2. During an edit Delete raises no cancel events;
    // during an insert it is just a cancel, and the three rows remain.
    const EventCase cases[] = {
        {"cancel an insert", [](TClientDataSet& ds) { ds.SetRecNo(2), ds.Insert(); },
         [](TClientDataSet& ds) { ds.Cancel(); },
         "BeforeCancel;StateChange(dsBrowse);DataChange;AfterCancel;AfterScroll;",
         "dsBrowse 2/3 B"},
        {"cancel an append", [](TClientDataSet& ds) { ds.Append(); },
         [](TClientDataSet& ds) { ds.Cancel(); },
         "BeforeCancel;StateChange(dsBrowse);DataChange;AfterCancel;AfterScroll;",
         "dsBrowse 3/3 C"},
        {"cancel an edit",
         [](TClientDataSet& ds) {
             ds.SetRecNo(2);
             ds.Edit();
             // With a changed value, the final "B" shows that Cancel restores the row and not just
             // the state.
             ds.FieldByName("CODE").SetAsString("Z");
         },
         [](TClientDataSet& ds) { ds.Cancel(); },
         "BeforeCancel;StateChange(dsBrowse);DataChange;AfterCancel;", "dsBrowse 2/3 B"},
        {"cancel in browse", nullptr, [](TClientDataSet& ds) { ds.Cancel(); }, "",
         "dsBrowse 1/3 A"},
        {"delete moves to the next row", Second, [](TClientDataSet& ds) { ds.Delete(); },
         "BeforeDelete;BeforeScroll;DataChange;AfterDelete;AfterScroll;", "dsBrowse 2/2 C"},
        {"delete the last row moves back", [](TClientDataSet& ds) { ds.Last(); },
         [](TClientDataSet& ds) { ds.Delete(); },
         "BeforeDelete;BeforeScroll;DataChange;AfterDelete;AfterScroll;", "dsBrowse 2/2 B"},
        {"delete while editing", [](TClientDataSet& ds) { ds.Edit(); },
         [](TClientDataSet& ds) { ds.Delete(); },
         "BeforeDelete;BeforeScroll;StateChange(dsBrowse);DataChange;AfterDelete;AfterScroll;",
         "dsBrowse 1/2 B"},
        {"delete while inserting cancels", [](TClientDataSet& ds) { ds.Insert(); },
         [](TClientDataSet& ds) { ds.Delete(); },
         "BeforeCancel;StateChange(dsBrowse);DataChange;AfterCancel;AfterScroll;",
         "dsBrowse 1/3 A"},
    };
    for (const auto& c : cases)
        RunCase(c);
}

TEST(DataSetEvents, Scrolling) {
    const char* scroll = "BeforeScroll;DataChange;AfterScroll;";
    // A move that ends on the same row is silent, even when Locate returns true. MoveBy(5) from
    // row 1 of three stops at row 3, returns the 2 rows really moved and scrolls once. A pending
    // row is posted before the move: an insert at row 1 becomes row 1 of 4, and Next then lands on
    // A at 2/4.
    const EventCase cases[] = {
        {"next", nullptr, [](TClientDataSet& ds) { ds.Next(); }, scroll, "dsBrowse 2/3 B"},
        {"prior", Second, [](TClientDataSet& ds) { ds.Prior(); }, scroll, "dsBrowse 1/3 A"},
        {"last", nullptr, [](TClientDataSet& ds) { ds.Last(); }, scroll, "dsBrowse 3/3 C"},
        {"first", [](TClientDataSet& ds) { ds.Last(); }, [](TClientDataSet& ds) { ds.First(); },
         scroll, "dsBrowse 1/3 A"},
        {"move by more than there is", nullptr,
         [](TClientDataSet& ds) { EXPECT_EQ(ds.MoveBy(5), 2); }, scroll, "dsBrowse 3/3 C"},
        {"prior at the first row", nullptr, [](TClientDataSet& ds) { ds.Prior(); }, "",
         "dsBrowse 1/3 A"},
        {"first at the first row", nullptr, [](TClientDataSet& ds) { ds.First(); }, "",
         "dsBrowse 1/3 A"},
        {"next at the last row", [](TClientDataSet& ds) { ds.Last(); },
         [](TClientDataSet& ds) { ds.Next(); }, "", "dsBrowse 3/3 C"},
        {"next posts a pending edit", [](TClientDataSet& ds) { ds.Edit(); },
         [](TClientDataSet& ds) { ds.Next(); },
         "BeforePost;StateChange(dsBrowse);DataChange;AfterPost;BeforeScroll;DataChange;"
         "AfterScroll;",
         "dsBrowse 2/3 B"},
        {"next posts a pending insert", [](TClientDataSet& ds) { ds.Insert(); },
         [](TClientDataSet& ds) { ds.Next(); },
         "BeforePost;StateChange(dsBrowse);DataChange;AfterPost;BeforeScroll;DataChange;"
         "AfterScroll;",
         "dsBrowse 2/4 A"},
        {"locate another row", nullptr,
         [](TClientDataSet& ds) { EXPECT_TRUE(ds.Locate("CODE", "C")); }, scroll, "dsBrowse 3/3 C"},
        {"locate the current row", nullptr,
         [](TClientDataSet& ds) { EXPECT_TRUE(ds.Locate("CODE", "A")); }, "", "dsBrowse 1/3 A"},
    };
    for (const auto& c : cases)
        RunCase(c);
}

TEST(DataSetEvents, OpenLoadAndClose) {
    const char* load = "BeforeOpen;StateChange(dsBrowse);DataChange;AfterOpen;AfterScroll;";
    // StateChange needs a real change of state, so a load into an open set has none, and no close
    // events either. A load during an edit goes through the cancel events first, while Close drops
    // the edit without them. Close drops the rows as well, so the next Open gives 0/0.
    const EventCase cases[] = {
        {"load a closed set", [](TClientDataSet& ds) { ds.Close(); },
         [](TClientDataSet& ds) { ds.SetData(ThreeRows()); }, load, "dsBrowse 1/3 A"},
        {"load an open set", [](TClientDataSet& ds) { ds.Last(); },
         [](TClientDataSet& ds) { ds.SetData(Variant(ThreeRows())); },
         "BeforeOpen;DataChange;AfterOpen;AfterScroll;", "dsBrowse 1/3 A"},
        {"load while editing cancels the edit", [](TClientDataSet& ds) { ds.Edit(); },
         [](TClientDataSet& ds) { ds.SetData(ThreeRows()); },
         "BeforeCancel;StateChange(dsBrowse);DataChange;AfterCancel;"
         "BeforeOpen;DataChange;AfterOpen;AfterScroll;",
         "dsBrowse 1/3 A"},
        {"close", nullptr, [](TClientDataSet& ds) { ds.Close(); },
         "BeforeClose;StateChange(dsInactive);AfterClose;", "dsInactive 0/0 "},
        {"open after close is empty", [](TClientDataSet& ds) { ds.Close(); },
         [](TClientDataSet& ds) { ds.Open(); }, load, "dsBrowse 0/0 "},
        {"open an open set", nullptr, [](TClientDataSet& ds) { ds.Open(); }, "", "dsBrowse 1/3 A"},
        {"close while editing drops the edit", [](TClientDataSet& ds) { ds.Edit(); },
         [](TClientDataSet& ds) { ds.Close(); }, "BeforeClose;StateChange(dsInactive);AfterClose;",
         "dsInactive 0/0 "},
    };
    for (const auto& c : cases)
        RunCase(c);
}

TEST(DataSetEvents, ARaisingBeforeEventStopsTheOperation) {
    Rig rig;
    rig.ds.Edit();
    rig.ds.FieldByName("QTY").SetAsFloat(9);
    int attempts = 0;
    // This replaces the tracing handler. Throwing on the first call alone lets the same pending
    // row be posted again, which shows that the failed Post left it whole.
    rig.ds.BeforePost = [&](TClientDataSet&) {
        if (++attempts == 1)
            throw EAbort();
    };
    EXPECT_THROW(rig.ds.Post(), EAbort);
    EXPECT_EQ(rig.Where(), "dsEdit 1/3 A");
    EXPECT_EQ(rig.ds.FieldByName("QTY").AsFloat(), 9); // the pending value is kept
    EXPECT_EQ(rig.ds.ChangeCount(), 0);
    rig.ds.Post();
    EXPECT_EQ(rig.Where(), "dsBrowse 1/3 A");
    EXPECT_EQ(rig.ds.FieldByName("QTY").AsFloat(), 9);
    EXPECT_EQ(rig.ds.ChangeCount(), 1);

    // These Before events also come ahead of any change: after the raise the set is still in
    // browse on row 1 with three rows, and the caller gets the handler's own exception type.
    rig.ds.BeforeDelete = [](TClientDataSet&) { throw EAbort(); };
    EXPECT_THROW(rig.ds.Delete(), EAbort);
    EXPECT_EQ(rig.ds.RecordCount(), 3);
    rig.ds.BeforeInsert = [](TClientDataSet&) { throw EDatabaseError("no"); };
    EXPECT_THROW(rig.ds.Append(), EDatabaseError);
    EXPECT_EQ(rig.Where(), "dsBrowse 1/3 A");
    rig.ds.BeforeEdit = [](TClientDataSet&) { throw EAbort(); };
    EXPECT_THROW(rig.ds.Edit(), EAbort);
    EXPECT_EQ(rig.ds.State(), TDataSetState::dsBrowse);
}

// BeforePost runs ahead of the check, so a handler can still fill in a required value. The check
// runs ahead of the state change, so the trace stops there and the row stays pending in dsInsert.
TEST(DataSetEvents, RequiredFieldsAreCheckedOnPostAfterBeforePost) {
    Rig rig;
    rig.ds.FieldByName("CODE").SetRequired(true);
    rig.ds.FieldByName("CODE").SetDisplayLabel("Código");
    rig.ds.Append();
    rig.trace.clear();
    try {
        rig.ds.Post();
        FAIL() << "posted without the required code";
    } catch (const EDatabaseError& e) {
        // The message carries the display label, not the field name CODE.
        EXPECT_STREQ(e.what(), "Field 'Código' must have a value");
    }
    EXPECT_EQ(rig.trace, "BeforePost;");
    EXPECT_EQ(rig.ds.State(), TDataSetState::dsInsert);
    // The same pending row takes the missing value and goes in as row 4, with no new Append.
    rig.ds.FieldByName("CODE").SetAsString("D");
    rig.ds.Post();
    EXPECT_EQ(rig.Where(), "dsBrowse 4/4 D");
}

TEST(DataSetEvents, ARaisingNewRecordDropsTheNewRow) {
    Rig rig;
    rig.ds.OnNewRecord = [](TClientDataSet&) { throw EDatabaseError("no default"); };
    EXPECT_THROW(rig.ds.Insert(), EDatabaseError);
    EXPECT_EQ(rig.Where(), "dsBrowse 1/3 A");
    // The source had already been told dsInsert, so dropping the row must tell it dsBrowse and the
    // data again. The cancel events, AfterInsert and AfterScroll are left out.
    EXPECT_EQ(rig.trace,
              "BeforeInsert;BeforeScroll;StateChange(dsInsert);StateChange(dsBrowse);DataChange;");
}

TEST(DataSetEvents, DataCanBeReplacedFromItsOwnAfterPost) {
    Rig rig;
    // The reload runs inside Post and leaves two rows while the post was on row 3, so Post must
    // not rely on its old position once it has raised AfterPost. The outcome is that of a plain
    // load: row 1 and no changes counted.
    rig.ds.AfterPost = [](TClientDataSet& ds) {
        DataPacket fresh = ThreeRows();
        fresh.rows.pop_back();
        ds.SetData(std::move(fresh));
    };
    rig.ds.Last();
    rig.ds.Edit();
    rig.ds.Post();
    EXPECT_EQ(rig.Where(), "dsBrowse 1/2 A");
    EXPECT_EQ(rig.ds.ChangeCount(), 0);
}

TEST(DataSetNavigation, BofEofAndRecNo) {
    Rig rig;
    TClientDataSet& ds = rig.ds;
    // Eof turns true when a move past the last row fails, not on arrival: the second Next reaches
    // row 3 with Eof false, the third stays on 3 and sets it. The loop below depends on this; with
    // Eof true on arrival it would miss the last row and count 2.
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    ds.Next();
    EXPECT_FALSE(ds.Bof());
    ds.Next();
    EXPECT_FALSE(ds.Eof());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 3);
    int visited = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++visited;
    EXPECT_EQ(visited, 3);
    // There is no Next, as Delete already brings the following row under the cursor: A goes, then
    // B, then C, and the emptied set reports Eof.
    for (ds.First(); !ds.Eof();)
        ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 0);
    // An open set without rows refuses what needs a row; a closed one refuses Append and Next too.
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_THROW(ds.SetRecNo(1), EDatabaseError);
    ds.Close();
    EXPECT_THROW(ds.Append(), EDatabaseError);
    EXPECT_THROW(ds.Next(), EDatabaseError);
}

TEST(DataSetNavigation, RowsShownIncludeThePendingRow) {
    Rig rig;
    rig.ds.SetRecNo(2);
    rig.ds.Insert();
    rig.ds.FieldByName("CODE").SetAsString("N");
    // The pending insert counts here, unlike in RecordCount(). An assert, as the loop reads up to
    // this number.
    ASSERT_EQ(rig.ds.RowsShown(), 4);
    std::string codes;
    // Rows count from 1 and fields from 0. The pending N shows at its position 2 and pushes B and
    // C down.
    for (int r = 1; r <= rig.ds.RowsShown(); ++r)
        codes += rig.ds.ShownValue(r, 0).AsString();
    EXPECT_EQ(codes, "ANBC");
    rig.ds.Post();
    rig.ds.First();
    // An edit shows its new value before it is posted and takes the place of its row, so the count
    // stays 4.
    rig.ds.Edit();
    rig.ds.FieldByName("CODE").SetAsString("Z");
    EXPECT_EQ(rig.ds.ShownValue(1, 0), Variant("Z"));
    EXPECT_EQ(rig.ds.RowsShown(), 4);
}

TEST(DataSetLocate, KeysOptionsAndValues) {
    DataPacket p;
    p.fields = {{"CDCLASSE", FieldKind::Text, 4},
                {"SGCLASSE", FieldKind::Text, 10},
                {"QTY", FieldKind::Number, 0}};
    auto row = [](Variant a, Variant b, Variant c) {
        return PacketRow{RowStatus::Unmodified, {a, b, c}, {}};
    };
    // Rows 2 and 4 share a code and differ in SGCLASSE by case alone, so the row found tells which
    // rule picked it. Row 3 has a null QTY, to be found by a null key.
    p.rows = {row("1", "Econômica", 10.0), row("2", "Executiva", 20.0),
              row("3", "Primeira", Variant()), row("2", "EXECUTIVA", 30.0)};
    struct Case {
        const char* keys;
        Variant values;
        // The first flag ignores case, the second accepts a key that is just the start of the
        // value. "Primeira!" is longer than the value and so no match.
        TLocateOptions options;
        int recNo; // 0: not found
    } cases[] = {
        {"CDCLASSE", "2", {}, 2},
        {"cdclasse", Variant(VariantArray{"3"}), {}, 3},
        {"CDCLASSE;SGCLASSE", Variant(VariantArray{"2", "EXECUTIVA"}), {}, 4},
        {"CDCLASSE; SGCLASSE", Variant(VariantArray{"2", "executiva"}), {true, false}, 2},
        {"SGCLASSE", "ECONÔMICA", {true, false}, 1},
        {"SGCLASSE", "Prim", {false, true}, 3},
        {"SGCLASSE", "prim", {false, true}, 0},
        {"SGCLASSE", "prim", {true, true}, 3},
        {"SGCLASSE", "Primeira!", {false, true}, 0},
        {"QTY", 30, {}, 4},
        {"QTY", "20", {}, 2},
        {"QTY", Variant(), {}, 3},
        {"CDCLASSE", "9", {}, 0},
    };
    for (const auto& c : cases) {
        TClientDataSet ds;
        ds.SetData(p);
        // Starting on row 4 shows that the search begins at the top: code "2" gives row 2 though
        // the cursor is on a match. A failed search leaves the cursor on 4, which is also a valid
        // hit, so the result is checked as well as the row.
        ds.Last();
        bool found = ds.Locate(c.keys, c.values, c.options);
        EXPECT_EQ(found, c.recNo != 0) << c.keys << " " << c.values.DebugString();
        EXPECT_EQ(ds.RecNo(), c.recNo ? c.recNo : 4) << c.keys << " " << c.values.DebugString();
    }
    TClientDataSet ds;
    ds.SetData(p);
    // A malformed call raises instead of returning false: an unknown field, one value for two
    // fields, two values for one, or a text that cannot be converted to the field's number.
    EXPECT_THROW(ds.Locate("NOPE", "1"), EDatabaseError);
    EXPECT_THROW(ds.Locate("CDCLASSE;SGCLASSE", "1"), EDatabaseError);
    EXPECT_THROW(ds.Locate("CDCLASSE", Variant(VariantArray{"1", "2"})), EDatabaseError);
    EXPECT_THROW(ds.Locate("QTY", "abc"), EConvertError);
}

} // namespace
