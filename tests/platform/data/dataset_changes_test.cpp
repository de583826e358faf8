/*
 * Tests how TClientDataSet records changes against its loaded rows and how it accepts or refuses
 * data packets. Most tests start from Plan, a set of four rows, A=1 to D=4, change it through
 * Plan's helpers, then compare Delta(), ChangeCount() and the current rows. The change log tests
 * cover combined edits, merging, cancelling, row order and logging switched off. The packet tests
 * cover matching fields by name, taking over a packet's fields and leaving everything untouched
 * when a packet is refused.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/data/dataset.h"
#include "platform/data/exceptions.h"

namespace {

// An unmodified row carries no originals, hence the empty last member. Rows given by Data() have
// the same shape, so the two can be compared directly.
PacketRow Plain(std::vector<Variant> values) {
    return PacketRow{RowStatus::Unmodified, std::move(values), {}};
}

// The same fields as Plan declares, so that packets compare equal. CODE's size of 4 is what the
// five characters of ABCDE exceed further down.
std::vector<FieldDef> Defs() {
    return {{"CODE", FieldKind::Text, 4}, {"QTY", FieldKind::Number, 0}};
}

DataPacket Rows(std::initializer_list<std::pair<const char*, double>> rows) {
    DataPacket p;
    p.fields = Defs();
    for (auto [code, qty] : rows)
        p.rows.push_back(Plain({code, qty}));
    return p;
}

// The fields are declared before the packet is loaded, so the set keeps its own definitions. The
// four loaded rows are the base that the log refers to.
struct Plan {
    TClientDataSet ds{nullptr, "cdsTest"};
    Plan() {
        ds.AddField("CODE", FieldKind::Text, 4);
        ds.AddField("QTY", FieldKind::Number);
        ds.SetData(Rows({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}}));
    }
    // Locate also moves the cursor, so the set stays on the changed row afterwards. A failed
    // ASSERT leaves only this helper; the test goes on.
    void Set(const char* code, double qty) {
        ASSERT_TRUE(ds.Locate("CODE", code)) << code;
        ds.Edit();
        ds.FieldByName("QTY").SetAsFloat(qty);
        ds.Post();
    }
    void Remove(const char* code) {
        ASSERT_TRUE(ds.Locate("CODE", code)) << code;
        ds.Delete();
    }
    // With append false the row goes in front of the current one and becomes current itself.
    // Repeated calls therefore build up in reverse: adding 0, 1, 2 before D gives 2, 1, 0, D.
    void Add(const char* code, double qty, bool append = true) {
        append ? ds.Append() : ds.Insert();
        ds.FieldByName("CODE").SetAsString(code);
        ds.FieldByName("QTY").SetAsFloat(qty);
        ds.Post();
    }
    // Reads the rows through Data() rather than by moving the cursor, so calling it does not
    // disturb the position or a pending edit. Each row ends with a blank, the last one too.
    std::string Codes() const {
        DataPacket rows = ds.Data().AsPacket();
        std::string out;
        for (const PacketRow& row : rows.rows)
            out += row.values[0].AsString() + "=" + row.values[1].AsString() + " ";
        return out;
    }
};

TEST(ChangeLog, DeltaAfterMixedChanges) {
    Plan plan;
    plan.Set("B", 20);
    plan.Set("B", 21); // modified twice: one entry, the loaded originals
    plan.Set("C", 30);
    plan.Remove("C"); // modified then deleted: deleted with the loaded originals
    plan.Add("E", 5);
    plan.Set("E", 50); // inserted then modified: inserted with the current values
    plan.Add("F", 6);
    plan.Remove("F"); // inserted then deleted: nothing
    plan.Remove("D");
    DataPacket expected;
    expected.isDelta = true;
    expected.fields = Defs();
    // Entries stand in the order in which each row was first changed, not in row order: C comes
    // before E although it was deleted earlier than E's last change, and D comes last. A deleted
    // row carries only its originals and an inserted one only its values.
    expected.rows = {
        {RowStatus::Modified, {"B", 21.0}, {"B", 2.0}},
        {RowStatus::Deleted, {}, {"C", 3.0}},
        {RowStatus::Inserted, {"E", 50.0}, {}},
        {RowStatus::Deleted, {}, {"D", 4.0}},
    };
    Variant delta = plan.ds.Delta();
    ASSERT_EQ(delta.Type(), VarType::Packet);
    EXPECT_EQ(delta.AsPacket(), expected);
    EXPECT_NO_THROW(delta.AsPacket().Validate());
    // Nine operations leave four entries, since the count is of changed rows and F cancelled
    // itself out.
    EXPECT_EQ(plan.ds.ChangeCount(), 4);
    EXPECT_EQ(plan.Codes(), "A=1 B=21 E=50 ");
}

TEST(ChangeLog, EveryPostCountsEvenWithoutChange) {
    Plan plan;
    plan.ds.Edit();
    plan.ds.Post();
    EXPECT_EQ(plan.ds.ChangeCount(), 1);
    DataPacket delta = plan.ds.Delta().AsPacket();
    ASSERT_EQ(delta.rows.size(), 1u);
    // The entry exists although nothing differs: posting is what logs a row, not a comparison of
    // values. A cancelled edit, as below, adds nothing.
    EXPECT_EQ(delta.rows[0].values, delta.rows[0].original);
    plan.ds.Edit();
    plan.ds.Cancel();
    EXPECT_EQ(plan.ds.ChangeCount(), 1);
}

TEST(ChangeLog, MergeMakesTheCurrentRowsTheBase) {
    Plan plan;
    plan.Set("B", 20);
    plan.Remove("C");
    plan.Add("E", 5);
    // From here on B's original is 20, not 2, and E is a base row, so deleting it gives an entry
    // instead of vanishing from the log.
    plan.ds.MergeChangeLog();
    EXPECT_EQ(plan.ds.ChangeCount(), 0);
    EXPECT_TRUE(plan.ds.Delta().AsPacket().rows.empty());
    plan.Set("B", 21);
    plan.Remove("E");
    DataPacket delta = plan.ds.Delta().AsPacket();
    ASSERT_EQ(delta.rows.size(), 2u);
    EXPECT_EQ(delta.rows[0], (PacketRow{RowStatus::Modified, {"B", 21.0}, {"B", 20.0}}));
    EXPECT_EQ(delta.rows[1], (PacketRow{RowStatus::Deleted, {}, {"E", 5.0}}));
    // Goes back to the merged rows, not to the loaded ones: B is 20 again, E returns and C stays
    // deleted.
    plan.ds.CancelUpdates();
    EXPECT_EQ(plan.Codes(), "A=1 B=20 D=4 E=5 ");
}

TEST(ChangeLog, CancelUpdatesRestoresTheBaseRowsInTheirOrder) {
    Plan plan;
    plan.Set("B", 20);
    plan.Remove("C");
    plan.Remove("A");
    plan.Add("E", 5);
    // Many inserts at one place, each before the last one, so neighbours run out of room.
    ASSERT_TRUE(plan.ds.Locate("CODE", "D"));
    for (int i = 0; i < 60; ++i)
        plan.Add(std::to_string(i).c_str(), i, false);
    plan.Remove("D");
    // Four loaded rows, less C and A, plus E and the 60 inserts, less D: 62.
    EXPECT_EQ(plan.ds.RecordCount(), 62);
    ASSERT_TRUE(plan.ds.Locate("CODE", "B"));
    plan.ds.CancelUpdates();
    EXPECT_EQ(plan.Codes(), "A=1 B=2 C=3 D=4 ");
    EXPECT_EQ(plan.ds.ChangeCount(), 0);
    EXPECT_EQ(plan.ds.FieldByName("CODE").AsString(), "B"); // still on the same row
}

TEST(ChangeLog, RowsInsertedInPlaceKeepTheirOrderThroughMergeAndCancel) {
    Plan plan;
    ASSERT_TRUE(plan.ds.Locate("CODE", "C"));
    // Codes repeat every ten rows, so only the quantity tells the rows apart and a wrong order
    // cannot hide behind equal codes.
    for (int i = 0; i < 40; ++i)
        plan.Add(std::to_string(i % 10).c_str(), i, false);
    std::string inserted;
    // Each insert went in front of the one before, so the last, 9=39, stands first and 0=0 stands
    // next to C.
    for (int i = 39; i >= 0; --i)
        inserted += std::to_string(i % 10) + "=" + std::to_string(i) + " ";
    EXPECT_EQ(plan.Codes(), "A=1 B=2 " + inserted + "C=3 D=4 ");
    plan.ds.MergeChangeLog();
    plan.Remove("A");
    plan.Remove("D");
    // With A gone the rows begin B, 9=39, 8=38, so this deletes 8=38 from the middle of the
    // inserted rows. It is reached by position because Locate on code 8 could stop at another row.
    plan.ds.SetRecNo(3);
    plan.ds.Delete();
    plan.ds.CancelUpdates();
    EXPECT_EQ(plan.Codes(), "A=1 B=2 " + inserted + "C=3 D=4 ");
}

TEST(ChangeLog, CancelUpdatesDropsAPendingEdit) {
    Plan plan;
    plan.Set("A", 10);
    plan.ds.Edit();
    plan.ds.FieldByName("QTY").SetAsFloat(99);
    // Drops both the posted 10 and the unposted 99, and ends the edit without posting it.
    plan.ds.CancelUpdates();
    EXPECT_EQ(plan.ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(plan.Codes(), "A=1 B=2 C=3 D=4 ");
}

TEST(ChangeLog, WithoutLoggingChangesBecomeTheBase) {
    Plan plan;
    plan.Set("A", 10); // logged
    plan.ds.SetLogChanges(false);
    plan.Set("B", 20);
    // A was logged before logging stopped, so its entry follows the new value 11 but keeps the
    // original 1. B, E and C get no entry and cannot be undone.
    plan.Set("A", 11); // a row already logged stays truthful
    plan.Add("E", 5);
    plan.Remove("C");
    EXPECT_EQ(plan.ds.ChangeCount(), 1);
    DataPacket delta = plan.ds.Delta().AsPacket();
    ASSERT_EQ(delta.rows.size(), 1u);
    EXPECT_EQ(delta.rows[0], (PacketRow{RowStatus::Modified, {"A", 11.0}, {"A", 1.0}}));
    // Only A goes back, to 1; the unlogged changes to B, C and E remain.
    plan.ds.CancelUpdates();
    EXPECT_EQ(plan.Codes(), "A=1 B=20 D=4 E=5 ");
}

TEST(ChangeLog, EmptyDataSetAndCloseDropTheLog) {
    Plan plan;
    plan.Set("A", 10);
    // Emptying is not logged as four deletions: the log goes with the rows while the set stays
    // open. Close drops the log too, and Data() then gives null.
    plan.ds.EmptyDataSet();
    EXPECT_TRUE(plan.ds.Active());
    EXPECT_EQ(plan.ds.RecordCount(), 0);
    EXPECT_EQ(plan.ds.ChangeCount(), 0);
    plan.Add("E", 5);
    plan.ds.Close();
    EXPECT_EQ(plan.ds.ChangeCount(), 0);
    EXPECT_TRUE(plan.ds.Data().IsNull());
}

// Packets ------------------------------------------------------------------------------------

TEST(DataPacketLoad, DataGivesTheCurrentRowsAsAPlainPacket) {
    Plan plan;
    plan.Set("B", 20);
    DataPacket data = plan.ds.Data().AsPacket();
    EXPECT_FALSE(data.isDelta);
    EXPECT_EQ(data, Rows({{"A", 1}, {"B", 20}, {"C", 3}, {"D", 4}}));
    // The copy declares no fields, so it takes them from the packet and can give back an equal
    // one.
    TClientDataSet copy;
    copy.SetData(plan.ds.Data());
    EXPECT_EQ(copy.Data(), plan.ds.Data());
}

TEST(DataPacketLoad, FieldsAreMatchedByName) {
    TClientDataSet ds;
    ds.AddField("CDCIA", FieldKind::Text, 4);
    ds.AddField("QTTOTPAXAT", FieldKind::Number);
    ds.AddField("NRITEM", FieldKind::Integer);
    ds.AddField("TXOBS", FieldKind::Text, 40);
    DataPacket p;
    // Other order and case, one field the set does not know, one it has that is missing; a
    // whole number sent as a double for an integer field.
    p.fields = {{"nritem", FieldKind::Number, 0},
                {"EXTRA", FieldKind::Text, 3},
                {"qttotpaxat", FieldKind::Integer, 0},
                {"CdCia", FieldKind::Text, 2}};
    // Values follow the packet's order, so 3.0 belongs to nritem, "x" to EXTRA, 120 to qttotpaxat
    // and "G3" to CdCia. The second row sends nulls, which must arrive as nulls and not as zeros.
    p.rows = {Plain({3.0, "x", 120, "G3"}), Plain({Variant(), "y", Variant(), "JJ"})};
    ds.SetData(p);
    // EXTRA is not added to the set, and TXOBS, which the packet lacks, stays as a null field.
    EXPECT_EQ(ds.FieldCount(), 4);
    EXPECT_EQ(ds.FieldByName("CDCIA").AsString(), "G3");
    EXPECT_EQ(ds.FieldByName("QTTOTPAXAT").AsFloat(), 120);
    EXPECT_EQ(ds.FieldByName("NRITEM").AsVariant().Type(), VarType::Integer);
    EXPECT_EQ(ds.FieldByName("NRITEM").AsInteger(), 3);
    EXPECT_TRUE(ds.FieldByName("TXOBS").IsNull());
    ds.Next();
    EXPECT_EQ(ds.FieldByName("CDCIA").AsString(), "JJ");
    EXPECT_TRUE(ds.FieldByName("NRITEM").IsNull());
}

TEST(DataPacketLoad, ASetWithoutFieldsTakesThePacketsFields) {
    TClientDataSet ds;
    DataPacket p = Rows({{"A", 1}});
    ds.SetData(p);
    EXPECT_EQ(ds.FieldDefs(), Defs());
    EXPECT_EQ(ds.Data().AsPacket(), p);
    DataPacket other;
    other.fields = {{"NAME", FieldKind::Text, 10}};
    other.rows = {Plain({"x"})};
    ds.SetData(other); // fields taken from a packet follow the next packet
    EXPECT_EQ(ds.FieldDefs(), other.fields);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), "x");
}

TEST(DataPacketLoad, ARefusedPacketLeavesTheSetAsItWas) {
    auto widthWrong = [] {
        DataPacket p = Rows({{"A", 1}, {"B", 2}});
        p.rows[1].values.pop_back();
        return Variant(p);
    };
    auto kindWrong = [] {
        DataPacket p = Rows({{"A", 1}});
        p.rows.push_back(Plain({"B", "two"}));
        return Variant(p);
    };
    auto overPacketSize = [] {
        DataPacket p = Rows({{"ABCDE", 1}});
        return Variant(p);
    };
    // The packet is consistent in itself, as its own size is raised to 10; only the set's size of
    // 4 refuses it. The bad value is in row 2, so a set that loaded row by row would already have
    // taken the first.
    auto overSetSize = [] {
        DataPacket p = Rows({{"A", 1}, {"ABCDE", 2}});
        p.fields[0].size = 10;
        return Variant(p);
    };
    // Also a consistent packet: the text "1" could be read as a number, but the set does not
    // convert text for its number field.
    auto kindWrongForTheSet = [] {
        DataPacket p = Rows({{"A", 1}});
        p.fields[1].kind = FieldKind::Text;
        p.rows[0].values[1] = "1";
        return Variant(p);
    };
    auto aDelta = [] {
        DataPacket p = Rows({});
        p.isDelta = true;
        p.rows.push_back({RowStatus::Inserted, {"A", 1.0}, {}});
        return Variant(p);
    };
    struct Case {
        const char* name;
        std::function<Variant()> packet;
        const char* inMessage;
    } cases[] = {
        {"wrong row width", widthWrong, "Row 2 has 1"},
        {"wrong value type", kindWrong, "QTY"},
        {"text over the packet's size", overPacketSize, "ABCDE"},
        {"text over the set's size", overSetSize, "row 2"},
        {"value of a kind the set's field cannot hold", kindWrongForTheSet, "QTY"},
        {"a delta", aDelta, "delta"},
        {"not a packet", [] { return Variant("text"); }, "not a data packet"},
        {"null", [] { return Variant(); }, "not a data packet"},
    };
    for (const auto& c : cases) {
        Plan plan;
        // Gives each case something to lose: a logged change on A, the cursor on row 3 and an
        // unposted 33 in C.
        plan.Set("A", 10);
        plan.ds.SetRecNo(3);
        plan.ds.Edit();
        plan.ds.FieldByName("QTY").SetAsFloat(33);
        const Variant rowsBefore = plan.ds.Data();
        const Variant deltaBefore = plan.ds.Delta();
        std::string events;
        // Neither event may fire, which shows that the packet is refused before the set begins to
        // cancel the edit or reopen.
        plan.ds.BeforeOpen = [&](TClientDataSet&) { events += "BeforeOpen;"; };
        plan.ds.BeforeCancel = [&](TClientDataSet&) { events += "BeforeCancel;"; };
        try {
            plan.ds.SetData(c.packet());
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos)
                << c.name << ": " << e.what();
        }
        EXPECT_EQ(events, "") << c.name;
        EXPECT_EQ(plan.ds.State(), TDataSetState::dsEdit) << c.name;
        EXPECT_EQ(plan.ds.RecNo(), 3) << c.name;
        EXPECT_EQ(plan.ds.FieldByName("QTY").AsFloat(), 33) << c.name;
        EXPECT_EQ(plan.ds.Data(), rowsBefore) << c.name;
        EXPECT_EQ(plan.ds.Delta(), deltaBefore) << c.name;
        // The one change is A's; the pending edit of C is not counted until it is posted.
        EXPECT_EQ(plan.ds.ChangeCount(), 1) << c.name;
    }
}

TEST(DataPacketLoad, ARefusedPacketLeavesAClosedSetClosed) {
    TClientDataSet ds;
    ds.AddField("CODE", FieldKind::Text, 4);
    DataPacket p;
    p.fields = {{"CODE", FieldKind::Text, 0}};
    // Eight characters against the four of the set's CODE. The set has never been opened, so a
    // refused load must not leave it open and empty.
    p.rows = {Plain({"TOO LONG"})};
    EXPECT_THROW(ds.SetData(p), EDatabaseError);
    EXPECT_FALSE(ds.Active());
}

} // namespace
