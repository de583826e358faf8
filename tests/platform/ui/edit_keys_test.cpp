/*
 * Checks what happens to a key between the keyboard and the text of plain, masked and multi-line
 * edits. A key passes the key-down handler, then the form's key press when previewing is on, then
 * the control's own; a handler that sets it to 0 ends its way there. What is left goes through
 * length, case, read-only and mask rules before it changes the text. The masked tests compare
 * EditText, which has blanks and literals, with Text, the value that is stored.
 */
#include "ui_test_fixture.h"

#include "platform/ui/edit.h"
#include "platform/ui/ui_errors.h"

namespace {

class EditTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        edit = &Add<TEdit>("edtCode");
        other = &Add<TEdit>("edtOther");
        form->Show();
    }
    TEdit* edit;
    TEdit* other;
};

TEST_F(EditTest, KeyPressMayReplaceOrDiscardTheCharacter) {
    // Each character passes separately: in "axca" both a's become b, x is dropped and c stays,
    // which gives "bcb".
    edit->OnKeyPress = [](TComponent*, char32_t& key) {
        if (key == U'a')
            key = U'b';
        if (key == U'x')
            key = 0;
    };
    EXPECT_TRUE(edit->UserType("axca"));
    EXPECT_EQ(edit->Text(), "bcb");
}

TEST_F(EditTest, TheFormPreviewsKeysBeforeTheControl) {
    form->SetKeyPreview(true);
    form->OnKeyPress = [this](TComponent*, char32_t& key) {
        trace += "form;";
        if (key == U'1')
            key = 0;
    };
    edit->OnKeyPress = [this](TComponent*, char32_t&) { trace += "edit;"; };
    // Key-down gets a key code, which is 'Z' for a typed z, while key press gets the character
    // itself.
    edit->OnKeyDown = [this](TComponent*, int& key, TShiftState) {
        trace += "down;";
        if (key == 'Z')
            key = 0; // a key-down that is used up types nothing
    };
    edit->UserType("a1z");
    // The a passes all three handlers. The 1 is dropped by the form, so the edit's key press is
    // not asked, and the z ends at key-down.
    EXPECT_EQ(trace, "down;form;edit;down;form;down;");
    EXPECT_EQ(edit->Text(), "a");
}

TEST_F(EditTest, AKeyRefusedByAHandlerThatMovesTheFocusTypesNothingAnywhere) {
    // As the flight field does when no airline was given: focus the airline, refuse the key.
    edit->OnKeyPress = [this](TComponent*, char32_t& key) {
        other->SetFocus();
        key = 0;
    };
    edit->UserType("7");
    EXPECT_TRUE(other->Focused());
    EXPECT_EQ(edit->Text(), "");
    EXPECT_EQ(other->Text(), "");
}

TEST_F(EditTest, CodeWritesFireOnChangeAndHandlersDetachAndAttachAgain) {
    int changes = 0;
    // Kept in a variable so that the same handler can be attached again after OnChange was set to
    // nullptr.
    TNotifyEvent handler = [&](TComponent*) { ++changes; };
    edit->OnChange = handler;
    edit->SetText("GOL");
    edit->SetText("GOL"); // no change, no event
    EXPECT_EQ(changes, 1);

    edit->OnChange = nullptr;
    edit->SetText("TAM");
    EXPECT_EQ(changes, 1);
    edit->OnChange = handler;
    edit->SetText("AZU");
    EXPECT_EQ(changes, 2);

    // Typing fires it per character; entering selects everything so typing replaces it.
    other->UserFocus();
    // The first J replaces the selected "AZU" and the second is added after it: two changes, from
    // 2 to 4.
    edit->UserType("JJ");
    EXPECT_EQ(edit->Text(), "JJ");
    EXPECT_EQ(changes, 4);
}

TEST_F(EditTest, MaxLengthReadOnlyAndUpperCaseApplyToTyping) {
    edit->SetMaxLength(4);
    edit->SetCharCase(TEditCharCase::ecUpperCase);
    // The limit counts characters, not bytes: Ç takes two bytes in UTF-8 but one of the four
    // places. Upper-casing covers ç as well, and Backspace then removes the A and leaves Ç whole.
    edit->UserType("sbçaxyz");
    EXPECT_EQ(edit->Text(), "SBÇA");
    edit->UserKey(VK_BACK);
    EXPECT_EQ(edit->Text(), "SBÇ");
}

TEST_F(EditTest, BackspaceAndDeleteEditAroundTheCaret) {
    edit->UserType("abcd");
    edit->UserKey(VK_BACK);
    EXPECT_EQ(edit->Text(), "abc");
    // Home puts the caret before the a without selecting anything, so Delete removes that one
    // character.
    edit->UserKey(VK_HOME);
    edit->UserKey(VK_DELETE);
    EXPECT_EQ(edit->Text(), "bc");
    edit->SetReadOnly(true);
    edit->UserType("z");
    edit->UserKey(VK_BACK);
    EXPECT_EQ(edit->Text(), "bc");
}

// A mask has three parts split by semicolons: the pattern, whether literals are stored (0 leaves
// them out, 1 keeps them), and the character shown in empty slots. With 0, "21:30" is stored as
// "2130"; with 1, "07:45" keeps its colon.
struct MaskCase {
    const char* mask;
    const char* typed;
    const char* shown;
    const char* stored;
};

TEST_F(EditTest, MasksShapeWhatIsTypedShownAndStored) {
    const MaskCase cases[] = {
        {"!99:99;0; ", "2130", "21:30", "2130"},
        {"!99:99;0; ", "21", "21:  ", "21"},
        {"!99:99;0; ", "2a1b30", "21:30", "2130"}, // letters refused by digit slots
        {"!99:99;1;_", "0745", "07:45", "07:45"},
        {">aaaa;0; ", "sb1x", "SB1X", "SB1X"},
        {">aaaa;0; ", "s-b!", "SB  ", "SB"},
        {">aaaa;0; ", "sbcde", "SBCD", "SBCD"}, // no slot left for the fifth
        {"!99/99/9999;1;_", "18122026", "18/12/2026", "18/12/2026"},
        {"", "free text", "free text", "free text"},
    };
    for (const MaskCase& c : cases) {
        // A new edit for each case, named by its index in the table, so no text or caret position
        // carries over.
        TMaskEdit& med = Add<TMaskEdit>(std::string("med") + std::to_string(&c - cases));
        med.SetEditMask(c.mask);
        med.UserType(c.typed);
        EXPECT_EQ(med.EditText(), c.shown) << c.mask << " typed " << c.typed;
        EXPECT_EQ(med.Text(), c.stored) << c.mask << " typed " << c.typed;
    }
}

TEST_F(EditTest, AClickIntoAMaskedFieldTypesFromTheFirstFreePosition) {
    // clicked is a caret position counted from 0 in the shown text, literals included. A click
    // past the given text falls back to the first free slot: after "18" in a date, a click at 9
    // types at 3, behind the slash.
    struct Case {
        const char *mask, *before;
        int clicked;
        const char *typed, *shown;
    };
    const Case cases[] = {
        {">aaaa;0; ", "", 3, "rec", "REC "},              // empty: from the start
        {">aaaa;0; ", "s", 4, "b", "SB  "},               // after what was given
        {">aaaa;0; ", "sbxx", 1, "c", "SCXX"},            // inside the text: where clicked
        {"!99/99/9999;1;_", "18", 9, "12", "18/12/____"}, // past the literal
        {"!99/99/9999;1;_", "", 6, "1812", "18/12/____"},
        {"", "ab", 1, "x", "axb"}, // no mask: where clicked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " clicked at " + std::to_string(c.clicked));
        TMaskEdit& med = Add<TMaskEdit>(std::string("medClick") + std::to_string(&c - cases));
        med.SetEditMask(c.mask);
        med.UserType(c.before);
        med.UserPlaceCaret(c.clicked);
        med.UserType(c.typed);
        // Inside a mask a typed character overwrites its slot, so c at 1 turns SBXX into SCXX.
        // Without a mask it is inserted, so x at 1 turns ab into axb.
        EXPECT_EQ(med.EditText(), c.shown);
    }
}

TEST_F(EditTest, AMaskedTextFromCodeIsShownWithItsLiterals) {
    TMaskEdit& med = Add<TMaskEdit>("medHora");
    med.SetEditMask("!99:99;0; ");
    med.SetText("0930");
    EXPECT_EQ(med.EditText(), "09:30");
    EXPECT_EQ(med.Text(), "0930");
    med.SetText("");
    // The colon is part of the mask and stays when all slots are blank, while the stored text is
    // empty.
    EXPECT_EQ(med.EditText(), "  :  ");
    EXPECT_EQ(med.Text(), "");
    // Backspace clears the slot before the caret, skipping the literal.
    med.SetText("0930");
    med.UserKey(VK_END);
    med.UserKey(VK_BACK);
    med.UserKey(VK_BACK);
    EXPECT_EQ(med.EditText(), "09:  ");
    // The caret now stands behind the colon, so this Backspace passes over it and clears the 9.
    med.UserKey(VK_BACK);
    EXPECT_EQ(med.EditText(), "0 :  ");
}

TEST_F(EditTest, AnIncompleteRequiredMaskRefusesToBeLeft) {
    TMaskEdit& med = Add<TMaskEdit>("medCodigo");
    // The 0 slots must be filled, unlike the 9 slots of the masks above, so "12" alone keeps the
    // focus in the field.
    med.SetEditMask("00-00;1;_");
    med.UserType("12");
    EXPECT_FALSE(other->UserFocus());
    EXPECT_TRUE(med.Focused());
    ASSERT_EQ(Errors().size(), 1u);
    // The refused move leaves the text and caret as they were, so typing goes on at the third
    // digit and completes "12-34".
    med.UserType("34");
    EXPECT_TRUE(other->UserFocus());
    EXPECT_EQ(med.Text(), "12-34");
}

TEST_F(EditTest, MemoKeepsLinesAndTakesEnter) {
    TMemo& memo = Add<TMemo>("dbmComent");
    memo.UserType("linha 1");
    // Enter puts a line break into the text, and Lines splits the text at it.
    memo.UserKey(VK_RETURN);
    memo.UserType("linha 2");
    EXPECT_EQ(memo.Text(), "linha 1\nlinha 2");
    EXPECT_EQ(memo.Lines(), (std::vector<std::string>{"linha 1", "linha 2"}));
}

} // namespace
