/*
 * Drives controls on a headless form in two ways, through the setters that code uses and through
 * the User calls that act as the person, and checks which events each way fires. Handlers append
 * to a shared trace text, which is cleared between steps so that a comparison covers just the
 * latest one. The page tests start from one common layout with the focus in a header outside the
 * page control. The last test reads the list of property changes reported to the widget set
 * instead of the trace.
 */
#include "ui_test_fixture.h"

#include "platform/ui/buttons.h"
#include "platform/ui/checks.h"
#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/menus.h"
#include "platform/ui/pages.h"
#include "platform/ui/panels.h"

namespace {

class ControlsTest : public UiTest {};

TEST_F(ControlsTest, CheckedFromCodeFiresOnClickAndRadioSiblingsFollow) {
    TGroupBox& group = Add<TGroupBox>("grbSituacao");
    // Both radio buttons get the group as parent, which makes them siblings: checking one unchecks
    // the other.
    TRadioButton& pending = Add<TRadioButton>("rdbPendente", &group);
    TRadioButton& cancelled = Add<TRadioButton>("rdbCancelado", &group);
    TCheckBox& supply = Add<TCheckBox>("chbAbast");
    // The casts give the braced list a single element type; with mixed pointer types the loop
    // would not compile.
    for (TControl* c : {static_cast<TControl*>(&pending), static_cast<TControl*>(&cancelled),
                        static_cast<TControl*>(&supply)})
        c->OnClick = [this](TComponent* s) { trace += "Click:" + s->Name() + ";"; };
    form->Show();

    pending.SetChecked(true);
    // This also unchecks rdbPendente, yet the trace gains just one entry: losing the check fires
    // no click.
    cancelled.SetChecked(true);
    supply.SetChecked(true);
    supply.SetChecked(true); // no change
    EXPECT_EQ(trace, "Click:rdbPendente;Click:rdbCancelado;Click:chbAbast;");
    EXPECT_FALSE(pending.Checked());

    // Showing a stored state without its handler: detach, set, attach again.
    trace.clear();
    TNotifyEvent saved = cancelled.OnClick;
    cancelled.OnClick = nullptr;
    pending.SetChecked(true);
    // The state changes with no handler attached, so the one entry expected below comes from
    // rdbPendente on the line before.
    cancelled.SetChecked(true);
    cancelled.OnClick = saved;
    EXPECT_EQ(trace, "Click:rdbPendente;");

    // A click on the radio button already checked fires nothing; on the other one it does.
    trace.clear();
    // rdbCancelado is checked at this point, so its click is the one that adds nothing. The check
    // box toggles instead and ends unchecked.
    cancelled.UserClick();
    pending.UserClick();
    supply.UserClick();
    EXPECT_EQ(trace, "Click:rdbPendente;Click:chbAbast;");
    EXPECT_FALSE(supply.Checked());
    EXPECT_FALSE(cancelled.Checked());

    // Disabled: the person's click does nothing.
    trace.clear();
    cancelled.SetEnabled(false);
    // rdbCancelado is unchecked by now, so the silence comes from its being disabled and not from
    // its being checked already.
    cancelled.UserClick();
    EXPECT_EQ(trace, "");
}

struct SegmentKey {
    std::string segment;
};

TEST_F(ControlsTest, ComboFromCodeIsSilentAndThePersonsChoiceIsNot) {
    TComboBox& combo = Add<TComboBox>("cbbTrecho");
    combo.SetStyle(TComboStyle::csDropDownList);
    combo.OnChange = [this](TComponent*) { trace += "Change;"; };
    // The shared pointer is a temporary, which leaves the list as the owner of the key. The expiry
    // check at the end depends on that.
    combo.Items().AddObject("GRU - GIG", std::make_shared<SegmentKey>(SegmentKey{"0001"}));
    combo.Items().AddObject("GIG - REC", std::make_shared<SegmentKey>(SegmentKey{"0002"}));
    form->Show();

    combo.SetItemIndex(1);
    EXPECT_EQ(trace, "");
    EXPECT_EQ(combo.Text(), "GIG - REC");
    // The key travels with its line: the selected index leads to the object added with that text.
    EXPECT_EQ(combo.Items().ObjectAs<SegmentKey>(combo.ItemIndex())->segment, "0002");

    EXPECT_TRUE(combo.UserSelect(0));
    EXPECT_EQ(trace, "Change;");
    EXPECT_TRUE(combo.Focused());
    EXPECT_EQ(combo.Items().ObjectAs<SegmentKey>(combo.ItemIndex())->segment, "0001");

    // A weak pointer watches the object without keeping it alive; a shared one here would stop it
    // from expiring.
    std::weak_ptr<void> object = combo.Items().Objects(0);
    combo.Items().Clear();
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_TRUE(object.expired()); // the list let its objects go
}

class PagesTest : public UiTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the lines below already use the form.
        UiTest::SetUp();
        header = &Add<TPanel>("panPlaVooCia");
        airline = &Add<TEdit>("medSgCia", header);
        pages = &Add<TPageControl>("pgcPadrao");
        for (const char* name : {"tshPadrao", "tshServico", "tshTrocaPref"}) {
            TTabSheet& page = form->Make<TTabSheet>(name);
            // Pages are numbered in the order they join: tshPadrao is 0, tshServico 1 and
            // tshTrocaPref 2.
            page.SetPageControl(pages);
        }
        // Pages(2) exists only after the loop has attached all three sheets.
        equipment = &Add<TEdit>("edtSgEquip", pages->Pages(2));
        TraceFocus(*header);
        TraceFocus(*pages);
        pages->OnChange = [this](TComponent*) {
            trace += "Change:" + pages->ActivePage()->Name() + ";";
        };
        // Set before the form is shown, so each test starts with the focus inside the header.
        // Clearing the trace then drops what showing recorded.
        form->SetActiveControl(airline);
        form->Show();
        trace.clear();
    }
    TPanel* header;
    TEdit *airline, *equipment;
    TPageControl* pages;
};

TEST_F(PagesTest, OnlyTheActivePageIsVisibleAndCodeChangesAreSilent) {
    // The first page is active without having been chosen.
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    pages->SetActivePageIndex(2);
    EXPECT_EQ(trace, "");
    EXPECT_TRUE(pages->Pages(2)->Visible());
    EXPECT_FALSE(pages->Pages(0)->Visible());
    // The edit itself is never changed here; whether it can take the focus follows from its page
    // being the visible one.
    EXPECT_TRUE(equipment->CanFocus());
    pages->SetActivePageIndex(1);
    EXPECT_FALSE(equipment->CanFocus());
}

TEST_F(PagesTest, ThePersonsChoiceLeavesTheHeaderFirstThenChanges) {
    EXPECT_TRUE(pages->UserSelectPage(1));
    EXPECT_EQ(trace, "Exit:panPlaVooCia;Enter:pgcPadrao;Change:tshServico;");

    // A header that refuses to be left keeps the page.
    airline->SetFocus();
    header->OnExit = [](TComponent*) { throw Exception("Filial deve ser informada."); };
    trace.clear();
    // The exception does not reach the caller: the choice returns false, one error is recorded,
    // and neither Enter nor Change follows.
    EXPECT_FALSE(pages->UserSelectPage(2));
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    EXPECT_EQ(trace, "");
    ASSERT_EQ(Errors().size(), 1u);

    // A disabled page cannot be chosen.
    header->OnExit = nullptr;
    // With the refusing handler gone, the disabled page is what keeps index 1.
    pages->Pages(2)->SetEnabled(false);
    pages->UserSelectPage(2);
    EXPECT_EQ(pages->ActivePageIndex(), 1);
}

TEST_F(PagesTest, HidingThePageThatHasTheFocusMovesItToThePageControl) {
    pages->SetActivePageIndex(2);
    equipment->SetFocus();
    // Drops the entries made by moving from the header into the page, so that only the effect of
    // hiding it is compared.
    trace.clear();
    pages->SetActivePageIndex(0);
    EXPECT_TRUE(pages->Focused());
    EXPECT_EQ(trace, ""); // the page control was already entered as equipment's container
}

TEST_F(ControlsTest, MenuItemsClickOnlyWhenUsable) {
    TMainMenu& menu = form->Make<TMainMenu>("mnuPrincipal");
    form->SetMenu(&menu);
    TMenuItem& maintenance = form->Make<TMenuItem>("mnuManutencao");
    TMenuItem& deleteFlight = form->Make<TMenuItem>("mnuExcluiVoo");
    menu.Items().Add(&maintenance);
    // The item hangs two levels below the form's menu, and its shortcut must still be found from a
    // key typed in an edit.
    maintenance.Add(&deleteFlight);
    deleteFlight.SetCaption("E&xcluir Vôo");
    deleteFlight.SetShortCut('X', ssCtrl);
    int clicks = 0;
    deleteFlight.OnClick = [&](TComponent*) { ++clicks; };
    TEdit& edit = Add<TEdit>("edtAny");
    form->Show();

    EXPECT_EQ(StripHotKey(deleteFlight.Caption()), "Excluir Vôo");
    // The letter after the ampersand is a small x, but the hot key is reported as a capital.
    EXPECT_EQ(HotKeyOf(deleteFlight.Caption()), U'X');
    deleteFlight.UserClick();
    edit.UserKey('X', ssCtrl);
    // One click came from the menu and one from Ctrl+X.
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(edit.Text(), ""); // the shortcut used the key

    maintenance.SetEnabled(false); // a disabled parent disables the item for the person
    deleteFlight.UserClick();
    edit.UserKey('X', ssCtrl);
    EXPECT_EQ(clicks, 2);
    deleteFlight.Click(); // code runs an enabled item whatever its parent
    EXPECT_EQ(clicks, 3);
    deleteFlight.SetEnabled(false);
    deleteFlight.Click();
    EXPECT_EQ(clicks, 3);
}

TEST_F(ControlsTest, ToolButtonsRunWithoutTakingTheFocus) {
    TEdit& edit = Add<TEdit>("dbeQuantidade");
    TSpeedButton& confirm = Add<TSpeedButton>("sbtConfirmar");
    TraceFocus(edit);
    confirm.OnClick = [this](TComponent*) { trace += "Confirm;"; };
    form->Show();
    trace.clear();
    confirm.UserClick();
    EXPECT_EQ(trace, "Confirm;");
    // The trace also lacks an Exit entry for the edit, so the focus did not leave and come back.
    EXPECT_TRUE(edit.Focused());
    confirm.SetEnabled(false);
    confirm.UserClick();
    // The trace was not cleared, so a click on the disabled button would show as a second Confirm.
    EXPECT_EQ(trace, "Confirm;");
}

TEST_F(ControlsTest, PropertyChangesReachTheWidgetSet) {
    TEdit& edit = Add<TEdit>("medSgCia");
    TMenuItem& item = form->Make<TMenuItem>("mnuServico");
    // Recording starts after both components are made, which keeps their creation out of the list.
    HeadlessUI().SetRecording(true);
    edit.SetText("GOL");
    // The same text again is no change, so medSgCia.Text is expected once.
    edit.SetText("GOL");
    edit.SetEnabled(false);
    // A change inside the font object is reported under the control that owns it.
    edit.Font().SetColor(clRed);
    edit.SetColor(clInfoBk);
    edit.SetHint("Pesquisar");
    edit.SetReadOnly(true);
    item.SetChecked(true);
    item.SetCaption("&Serviço");
    EXPECT_EQ(HeadlessUI().Changes(),
              (std::vector<std::string>{"medSgCia.Text", "medSgCia.Enabled", "medSgCia.Font",
                                        "medSgCia.Color", "medSgCia.Hint", "medSgCia.ReadOnly",
                                        "mnuServico.Checked", "mnuServico.Caption"}));
}

} // namespace
