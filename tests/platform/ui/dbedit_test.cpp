/*
 * Checks how edits bound to a field work with the data set behind them. Typing puts the set into
 * dsEdit but keeps the text in the control; posting or leaving the control carries it to the
 * field, and cancelling drops it. The fixture starts on row Y with the focus on a plain edit, so a
 * bound edit has to be entered before it takes keys.
 */
#include "db_fixture.h"

#include "platform/ui/dbedit.h"
#include "platform/ui/edit.h"

namespace {

class DbEditTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        pax = &Add<TDBEdit>("dbePax");
        pax->SetDataSource(dts);
        pax->SetDataField("QTTOTPAXAT");
        hour = &Add<TDBEdit>("dbeDeco");
        hour->SetDataSource(dts);
        hour->SetDataField("HRPREVDECPV");
        other = &Add<TEdit>("edtOther");
        Load();
        form->SetActiveControl(other);
        form->Show();
    }
    TDBEdit *pax, *hour;
    TEdit* other;
};

TEST_F(DbEditTest, FollowsTheCurrentRowAndAnnouncesTheChange) {
    int changes = 0;
    // Attached after Load, so filling the edit with 100 is not counted. The two changes are 100 to
    // 20 and 20 to 8.
    pax->OnChange = [&](TComponent*) { ++changes; };
    EXPECT_EQ(pax->Text(), "100");
    EXPECT_EQ(hour->EditText(), "10:00"); // the field's mask
    cds->Next();
    EXPECT_EQ(pax->Text(), "20");
    EXPECT_EQ(hour->Text(), "1130");
    cds->Next();
    EXPECT_EQ(hour->Text(), "");
    cds->Next(); // at the end: no new row, no change
    EXPECT_EQ(changes, 2);
    cds->Close();
    EXPECT_EQ(pax->Text(), "");
}

TEST_F(DbEditTest, TypingEditsTheSetAndPostingWritesTheText) {
    std::string events;
    cds->AfterEdit = [&](TClientDataSet&) { events += "AfterEdit;"; };
    // The handler already reads 150, so Post collects the control's pending text before it raises
    // BeforePost.
    cds->BeforePost = [&](TClientDataSet& ds) {
        events += "BeforePost:" + ds.FieldByName("QTTOTPAXAT").AsString() + ";";
    };
    EXPECT_TRUE(pax->UserType("150"));
    EXPECT_EQ(cds->State(), TDataSetState::dsEdit);
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 100); // not written yet
    cds->Post();
    EXPECT_EQ(events, "AfterEdit;BeforePost:150;");
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 150);
}

TEST_F(DbEditTest, LeavingWritesTheFieldBeforeTheControlsOwnExit) {
    std::string seen;
    // Reading the field here proves the order: if the write came after OnExit, seen would still be
    // 1000.
    hour->OnExit = [&](TComponent*) { seen = F("HRPREVDECPV").AsString(); };
    hour->UserType("2130");
    EXPECT_EQ(hour->EditText(), "21:30");
    other->UserFocus();
    EXPECT_EQ(seen, "2130");
    // An emptied text makes the field null.
    hour->UserFocus();
    hour->UserKey(VK_DELETE); // all selected on entry
    other->UserFocus();
    EXPECT_TRUE(F("HRPREVDECPV").IsNull());
}

TEST_F(DbEditTest, CancelShowsTheStoredValueAgain) {
    pax->UserType("999");
    cds->Cancel();
    EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(pax->Text(), "100");
    // A second edit and post would bring 999 back if Cancel had left that text pending in the
    // control.
    cds->Edit();
    cds->Post(); // nothing pending: the field keeps its value
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 100);
}

TEST_F(DbEditTest, TextWrittenByCodeIsPostedToo) {
    cds->Edit();
    // Text set by code counts as pending just like typed text, so Post picks it up without a key
    // or a focus change.
    pax->SetText("77");
    cds->Post();
    EXPECT_EQ(F("QTTOTPAXAT").AsFloat(), 77);
}

TEST_F(DbEditTest, AReadOnlyFieldOrARefusedEditTypesNothing) {
    F("QTTOTPAXAT").SetReadOnly(true);
    pax->UserType("5");
    EXPECT_EQ(pax->Text(), "100");
    EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);

    // The exception ends in Errors() instead of leaving UserType, and the typed 9 is dropped. The
    // single entry also shows that the read-only field above refused its key silently.
    cds->BeforeEdit = [](TClientDataSet&) { throw Exception("Serviço já emitido."); };
    hour->UserType("9");
    EXPECT_EQ(hour->Text(), "1000");
    EXPECT_EQ(cds->State(), TDataSetState::dsBrowse);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Serviço já emitido.");
}

TEST_F(DbEditTest, ABadTextIsRefusedOnLeavingAndKeepsTheFocus) {
    pax->UserType("12x");
    EXPECT_FALSE(other->UserFocus());
    EXPECT_TRUE(pax->Focused());
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(DbEditTest, TheSourceMayGoBeforeTheControl) {
    // Made without an owner, so the test can delete it while the memo is still bound to it.
    auto* late = new TDataSource(nullptr, "dtsLate");
    late->SetDataSet(cds);
    TDBMemo& memo = Add<TDBMemo>("dbmComent");
    memo.SetDataSource(late);
    memo.SetDataField("SGCLASSE");
    EXPECT_EQ(memo.Text(), "Y");
    delete late;
    EXPECT_EQ(memo.DataSource(), nullptr);
    EXPECT_EQ(memo.Text(), "");
    cds->Next(); // nothing reaches the memo any more
    EXPECT_EQ(memo.Text(), "");
}

} // namespace
