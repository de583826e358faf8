/*
 * Tests the date edits and the search button on a form shown headlessly. The plain date edit is
 * checked for the link between text, date and change event, the data-aware one for what it writes
 * to its field, and the button for the path from loading rows through the list to the associated
 * edit. A shared trace string records the handlers in the order they run, so the order of events
 * is compared as one text.
 */
#include "host_fixture.h"

#include "module/host/date_edit.h"
#include "module/host/search_button.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/field.h"
#include "platform/ui/form.h"

namespace {

class DateSearchTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        form = std::make_unique<TForm>(nullptr, "frmTeste");
        date = &form->Make<TDateEditPlus>("depPlanoVoo");
        date->SetParent(form.get());
        airline = &form->Make<TEdit>("medSgCia");
        airline->SetParent(form.get());
        form->Show();
    }
    void TearDown() override {
        // The form goes before the base teardown and takes the controls made on it along; date and
        // airline dangle from here on.
        form.reset();
        HostTest::TearDown();
    }
    std::unique_ptr<TForm> form;
    TDateEditPlus* date;
    TEdit* airline;
    std::string trace;
};

TEST_F(DateSearchTest, TheDateFollowsTheTextAndAnnouncesEachNewDate) {
    date->OnDateChange = [this](TComponent*) { trace += "date:" + date->Text() + ";"; };
    // Only the digits are typed; the separators in 18/12/2026 come from the edit.
    date->UserType("18122026");
    // Looks for the final date anywhere in the trace, so further announcements while the digits
    // come in are allowed. The trace is then cleared for the exact comparison below.
    EXPECT_NE(trace.find("date:18/12/2026;"), std::string::npos) << trace;
    trace.clear();
    EXPECT_EQ(date->Date(), EncodeDate(2026, 12, 18));
    // 18 December 2026 is a Friday.
    EXPECT_EQ(date->DayName(), "Sexta");
    EXPECT_EQ(date->Font().Color(), clBlue);
    date->SetDate(EncodeDate(2026, 12, 19));
    date->SetDate(EncodeDate(2026, 12, 19)); // same date: nothing new
    // Zero stands for no date: it empties the text and is announced like any other change.
    date->SetDate(0);
    EXPECT_EQ(date->Text(), "");
    // Three SetDate calls give two announcements, since the repeated date in the middle adds none.
    EXPECT_EQ(trace, "date:19/12/2026;date:;");
}

TEST_F(DateSearchTest, CheckValidDateRefusesATextThatIsNoDate) {
    // There is no 31 February, so the text stays in the edit while the date reads 0.
    date->UserType("31022026");
    EXPECT_EQ(date->Date(), 0);
    EXPECT_NE(date->Font().Color(), clBlue);
    // The focus is moved away first, so that finding it on the date afterwards proves that the
    // check brought it back.
    airline->UserFocus();
    // EAbort stops the caller without a message of its own, as the error text has been shown by
    // then.
    EXPECT_THROW(date->CheckValidDate(), EAbort);
    EXPECT_TRUE(date->Focused());
    EXPECT_EQ(Dialogs_().Trace(), "error:'31/02/2026' não é uma data válida.;");
    date->SetText("");
    EXPECT_NO_THROW(date->CheckValidDate()); // empty is accepted here
}

TEST_F(DateSearchTest, TheDataAwareDateEditShowsAndWritesTheDatePart) {
    TClientDataSet cds(nullptr, "cdsPlanoVoo");
    cds.AddField("DTHRABASTPV", FieldKind::DateTime);
    DataPacket p;
    p.fields = cds.FieldDefs();
    // Half a day added to the date makes it noon, so the field starts with a time part that the
    // edit does not show.
    p.rows.push_back(PacketRow{
        RowStatus::Unmodified, {Variant::FromDateTime(EncodeDate(2026, 12, 18) + 0.5)}, {}});
    cds.SetData(p);
    TDataSource dts(nullptr, "dtsPlanoVoo");
    dts.SetDataSet(&cds);
    TDBDateEditPlus& moves = form->Make<TDBDateEditPlus>("depDtAbastPla");
    moves.SetParent(form.get());
    moves.SetDataSource(&dts);
    moves.SetDataField("DTHRABASTPV");
    EXPECT_EQ(moves.Text(), "18/12/2026");
    // Typing alone puts the dataset into edit; the test never calls Edit itself.
    moves.UserType("20122026");
    EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(moves.Text(), "20/12/2026") << moves.EditText();
    cds.Post();
    // The posted value equals midnight of the new day, so the noon of the old value has not been
    // carried over.
    EXPECT_EQ(cds.FieldByName("DTHRABASTPV").AsDateTime(), EncodeDate(2026, 12, 20));
    // The source and the dataset are locals and die at the end of this test, before the form does,
    // so the edit has to let go of them here.
    moves.SetDataSource(nullptr);
}

class SearchButtonTest : public DateSearchTest {
protected:
    void SetUp() override {
        // Has to come first: the button is made on the form and tied to the airline edit, and both
        // are created there.
        DateSearchTest::SetUp();
        cds.AddField("CDFILIAL", FieldKind::Text, 4).SetDisplayLabel("Código");
        cds.AddField("NMFILIAL", FieldKind::Text, 30).SetDisplayLabel("Nome");
        dts.SetDataSet(&cds);
        button = &form->Make<TBtnPesquisa>("btpFilial");
        button->SetParent(form.get());
        button->SetAssociate(airline);
        button->SetTitle("Filial");
        button->SetDataSource(&dts);
        button->SetEmptyError("Não há filial cadastrada com plano de vôo para data informada.");
        // Loads the set from rows at the moment of the search, so a test can change rows up to the
        // click.
        button->OnBeforePesq = [this](TComponent*) {
            trace += "before;";
            DataPacket p;
            p.fields = cds.FieldDefs();
            for (auto [cd, nm] : rows)
                p.rows.push_back(PacketRow{RowStatus::Unmodified, {cd, nm}, {}});
            cds.SetData(p);
        };
    }
    // Members outlive TearDown, so the form and its button are gone before the set and the source
    // they use.
    TClientDataSet cds{nullptr, "qryFilial"};
    TDataSource dts{nullptr, "dtsFilial"};
    TBtnPesquisa* button;
    std::vector<std::pair<const char*, const char*>> rows{{"0001", "Guarulhos"},
                                                          {"0002", "Galeão"}};
};

TEST_F(SearchButtonTest, APickFillsTheAssociatedEditOrRunsOnAfterPesq) {
    Dialogs_().PickRow(2);
    EXPECT_TRUE(button->UserClick());
    EXPECT_EQ(airline->Text(), "0002");
    EXPECT_TRUE(airline->Focused());
    // The trace gives the heading, the number of rows in brackets and the row picked, counted from
    // 1.
    EXPECT_EQ(Dialogs_().Trace(), "list:Filial[2]=2;");
    EXPECT_EQ(Dialogs_().ShownDialogs()[0].emptyText,
              "Não há filial cadastrada com plano de vôo para data informada.");

    button->OnAfterPesq = [this](TComponent*) {
        trace += "after:" + cds.FieldByName("NMFILIAL").AsString() + ";";
    };
    Dialogs_().PickRow(1);
    Dialogs_().CancelList();
    button->UserClick();
    button->UserClick();
    // The first before comes from the click above, made without OnAfterPesq. Of the two clicks
    // here, the cancelled one loads the rows but does not reach OnAfterPesq.
    EXPECT_EQ(trace, "before;before;after:Guarulhos;before;");
}

TEST_F(SearchButtonTest, AnEmptySetShowsTheEmptyErrorInsteadOfTheList) {
    rows.clear();
    // No list answer is scripted, because with no rows the search ends in the error before a list
    // opens.
    EXPECT_FALSE(button->UserClick());
    EXPECT_EQ(Dialogs_().Trace(),
              "error:Não há filial cadastrada com plano de vôo para data informada.;");
    // A button with a handler of its own leaves the search to it.
    button->OnClick = [this](TComponent*) { trace += "own;"; };
    button->UserClick();
    // One before only: the second click ran the button's own handler and loaded nothing.
    EXPECT_EQ(trace, "before;own;");
}

} // namespace
