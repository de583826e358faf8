// A data set is editing in edit and insert state only, whichever way it got there.
#include <gtest/gtest.h>

#include "platform/data/dataset.h"
#include "platform/data/field.h"

namespace {

TEST(Editing, OnlyEditAndInsertAreEditing) {
    TClientDataSet cds(nullptr, "cdsTeste");
    cds.AddField("SGCLASSE", FieldKind::Text, 5);
    // The steps run in this order on one data set, each from the state the step before it left:
    // Post ends the Append, Cancel ends the Edit, and Close ends the Insert without a Post.
    struct Case {
        const char* step;
        void (*run)(TClientDataSet&);
        bool editing;
    } cases[] = {
        {"closed", [](TClientDataSet&) {}, false},
        {"opened", [](TClientDataSet& s) { s.Open(); }, false},
        {"appended", [](TClientDataSet& s) { s.Append(); }, true},
        {"posted", [](TClientDataSet& s) { s.Post(); }, false},
        {"edited", [](TClientDataSet& s) { s.Edit(); }, true},
        {"cancelled", [](TClientDataSet& s) { s.Cancel(); }, false},
        {"inserted", [](TClientDataSet& s) { s.Insert(); }, true},
        {"closed again", [](TClientDataSet& s) { s.Close(); }, false},
    };
    for (const Case& c : cases) {
        c.run(cds);
        // The member and the free function that takes the state must agree after each step.
        EXPECT_EQ(cds.Editing(), c.editing) << c.step;
        EXPECT_EQ(Editing(cds.State()), c.editing) << c.step;
    }
}

} // namespace
