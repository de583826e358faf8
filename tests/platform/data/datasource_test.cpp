/*
 * Checks what a TDataSource passes on from its set to its links and its own events, in what order,
 * and what happens when a set, source or link goes away. Linked wires a set, a source and a
 * TracingLink to one trace, so calls to the link and events of the source are compared as one
 * sequence. Its tests act on the set or the source and clear the trace between steps. The last two
 * tests build their own parts, as they deal with lifetimes and with links that leave.
 */
#include <gtest/gtest.h>

#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"

namespace {

DataPacket TwoRows() {
    DataPacket p;
    p.fields = {{"CODE", FieldKind::Text, 4}};
    p.rows = {{RowStatus::Unmodified, {"A"}, {}}, {RowStatus::Unmodified, {"B"}, {}}};
    return p;
}

// A control's link that writes down what it hears, and holds a text it writes on UpdateData,
// as a data-aware edit does with what the operator typed.
struct TracingLink : TDataLink {
    std::string& trace;
    TField* field = nullptr;
    std::string pending;
    bool hasPending = false;
    explicit TracingLink(std::string& t) : trace(t) {}
    void ActiveChanged() override { trace += "Link.ActiveChanged;"; }
    void DataSetChanged() override { trace += "Link.DataSetChanged;"; }
    void RecordChanged(TField* f) override {
        trace += "Link.RecordChanged(" + (f ? f->FieldName() : std::string("-")) + ");";
    }
    void EditingChanged() override { trace += "Link.EditingChanged;"; }
    // The flag is cleared after the write, so a SetAsString that throws leaves the text pending. A
    // write that succeeds comes back to this link as RecordChanged before UpdateData returns.
    void UpdateData() override {
        trace += "Link.UpdateData;";
        if (hasPending && field)
            field->SetAsString(pending);
        hasPending = false;
    }
};

struct Linked {
    // Declared first, so it exists before link binds a reference to it and is destroyed after the
    // other members.
    std::string trace;
    TClientDataSet ds{nullptr, "cdsTest"};
    TDataSource source{nullptr, "dtsTest"};
    TracingLink link{trace};
    Linked() {
        TField& code = ds.AddField("CODE", FieldKind::Text, 4);
        link.field = &code;
        // The link joins before the set is attached, so that it hears ActiveChanged. The state
        // stays dsInactive, so OnStateChange is silent.
        source.AddLink(&link);
        source.OnStateChange = [this](TDataSource& s) {
            trace += std::string("StateChange(") + DataSetStateName(s.State()) + ");";
        };
        source.OnDataChange = [this](TDataSource&, TField* f) {
            trace += f ? "DataChange(" + f->FieldName() + ");" : std::string("DataChange;");
        };
        source.SetDataSet(&ds);
        EXPECT_EQ(trace, "Link.ActiveChanged;"); // a set behind the links, still closed
        trace.clear();
    }
};

TEST(DataSource, LinksHearBeforeTheSourceEvents) {
    Linked t;
    t.ds.SetData(TwoRows());
    // Opening and closing reach the link as ActiveChanged, a switch between browse and edit as
    // EditingChanged; the source's own event follows the link's call.
    EXPECT_EQ(t.trace, "Link.ActiveChanged;StateChange(dsBrowse);Link.DataSetChanged;DataChange;");
    t.trace.clear();
    t.ds.Edit();
    t.ds.FieldByName("CODE").SetAsString("Z");
    EXPECT_EQ(t.trace, "Link.EditingChanged;StateChange(dsEdit);Link.RecordChanged(CODE);"
                       "DataChange(CODE);");
    t.trace.clear();
    t.ds.Cancel();
    t.ds.Close();
    EXPECT_EQ(t.trace, "Link.EditingChanged;StateChange(dsBrowse);Link.DataSetChanged;DataChange;"
                       "Link.ActiveChanged;StateChange(dsInactive);");
}

TEST(DataSource, PostLetsTheControlsWriteTheirPendingTextFirst) {
    Linked t;
    t.ds.SetData(TwoRows());
    std::string seenInBeforePost;
    // Reading the field here shows that the typed text is already in the row when BeforePost runs,
    // so a handler can judge it.
    t.ds.BeforePost = [&](TClientDataSet& ds) {
        t.trace += "BeforePost;";
        seenInBeforePost = ds.FieldByName("CODE").AsString();
    };
    t.ds.Edit();
    t.link.pending = "TYPE";
    t.link.hasPending = true;
    t.trace.clear();
    t.ds.Post();
    EXPECT_EQ(seenInBeforePost, "TYPE");
    EXPECT_EQ(t.trace, "Link.UpdateData;Link.RecordChanged(CODE);DataChange(CODE);BeforePost;"
                       "Link.EditingChanged;StateChange(dsBrowse);Link.DataSetChanged;DataChange;");
    EXPECT_EQ(t.ds.FieldByName("CODE").AsString(), "TYPE");
    // A pending text that does not fit keeps the row in edit.
    t.ds.Edit();
    // Eight characters against a field size of 4: SetAsString throws inside UpdateData, and the
    // exception leaves Post before the state changes.
    t.link.pending = "TOO LONG";
    t.link.hasPending = true;
    EXPECT_THROW(t.ds.Post(), EDatabaseError);
    EXPECT_EQ(t.ds.State(), TDataSetState::dsEdit);
}

TEST(DataSource, DisabledControlsHearNothingUntilFullyEnabled) {
    Linked t;
    t.ds.SetData(TwoRows());
    t.trace.clear();
    // The calls nest, so two disables need two enables. The last one sums up what was missed as
    // the current state and one change of the whole data; the move and the write to CODE are not
    // replayed singly.
    t.ds.DisableControls();
    t.ds.DisableControls();
    t.ds.Next();
    t.ds.Edit();
    t.ds.FieldByName("CODE").SetAsString("Z");
    t.ds.EnableControls();
    EXPECT_TRUE(t.ds.ControlsDisabled());
    EXPECT_EQ(t.trace, "");
    t.ds.EnableControls();
    EXPECT_FALSE(t.ds.ControlsDisabled());
    EXPECT_EQ(t.trace, "Link.EditingChanged;StateChange(dsEdit);Link.DataSetChanged;DataChange;");

    // Back in the state they were last told: only the data change.
    t.trace.clear();
    t.ds.DisableControls();
    // Goes through dsBrowse and ends in dsEdit, the state last told, so there is no state change
    // to report.
    t.ds.Post();
    t.ds.Edit();
    t.ds.EnableControls();
    EXPECT_EQ(t.trace, "Link.DataSetChanged;DataChange;");
    t.trace.clear();
    t.ds.EnableControls(); // not disabled: nothing
    EXPECT_EQ(t.trace, "");
}

TEST(DataSource, ReplacingTheSetTellsTheStateAndTheData) {
    Linked t;
    TClientDataSet other(nullptr, "cdsOther");
    other.AddField("CODE", FieldKind::Text, 4);
    t.ds.SetData(TwoRows());
    t.trace.clear();
    t.source.SetDataSet(&other); // closed
    EXPECT_EQ(t.trace, "Link.ActiveChanged;StateChange(dsInactive);");
    EXPECT_EQ(t.source.State(), TDataSetState::dsInactive);
    t.trace.clear();
    t.ds.Next(); // no longer followed
    EXPECT_EQ(t.trace, "");
    other.SetData(TwoRows());
    t.trace.clear();
    t.source.SetDataSet(&t.ds); // browse to browse: no state change
    EXPECT_EQ(t.trace, "Link.ActiveChanged;Link.DataSetChanged;DataChange;");
    t.trace.clear();
    // Without a set the source reports dsInactive and has no data change to tell.
    t.source.SetDataSet(nullptr);
    EXPECT_EQ(t.trace, "Link.ActiveChanged;StateChange(dsInactive);");
}

TEST(DataSource, EitherSideMayGoFirst) {
    std::string trace;
    {
        TComponent owner;
        auto& ds = owner.Make<TClientDataSet>("cds");
        auto& source = owner.Make<TDataSource>("dts");
        source.SetDataSet(&ds);
        source.OnStateChange = [&](TDataSource&) { trace += "StateChange;"; };
        ds.Open();
    } // the source goes first
    {
        TComponent owner;
        auto& source = owner.Make<TDataSource>("dts");
        auto& ds = owner.Make<TClientDataSet>("cds");
        source.SetDataSet(&ds);
        ds.Open();
        // Hooked after Open, so that in this block only the deletion could call it. The one
        // StateChange expected at the end comes from Open in the first block.
        source.OnStateChange = [&](TDataSource&) { trace += "StateChange;"; };
        delete &ds; // the set goes first: the source is left without one, silently
        EXPECT_EQ(source.DataSet(), nullptr);
        EXPECT_EQ(source.State(), TDataSetState::dsInactive);
    }
    EXPECT_EQ(trace, "StateChange;");
}

TEST(DataSource, ALinkMayLeaveWhileBeingTold) {
    std::string trace;
    TClientDataSet ds;
    ds.AddField("CODE", FieldKind::Text, 4);
    TDataSource source;
    // Removes itself, and through other a second link, from inside the call, so the source's list
    // shrinks while the source is going through it.
    struct Leaving : TDataLink {
        TDataSource* source;
        std::string* trace;
        TDataLink* other = nullptr;
        void DataSetChanged() override {
            *trace += "leave;";
            source->RemoveLink(this);
            if (other)
                source->RemoveLink(other);
        }
    };
    Leaving first, second;
    first.source = second.source = &source;
    first.trace = second.trace = &trace;
    // The second link has no other and would write its own "leave;" if told. A single one shows
    // that a link removed during the round is skipped, and that Next finds no link left to tell.
    first.other = &second;
    source.AddLink(&first);
    source.AddLink(&second);
    source.SetDataSet(&ds);
    ds.SetData(TwoRows());
    ds.Next();
    EXPECT_EQ(trace, "leave;");
}

} // namespace
