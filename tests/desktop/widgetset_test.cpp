// The Qt widget set over generic platform forms: what the module sets shows in Qt, and what a
// person does in Qt reaches the platform through its user operations.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "desktop_fixture.h"
#include "module/host/search_button.h"
#include "platform/data/exceptions.h"
#include "platform/ui/buttons.h"
#include "platform/ui/checks.h"
#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/menus.h"
#include "platform/ui/pages.h"
#include "platform/ui/panels.h"

namespace {

// Checks the Qt widget set in both directions with one form that holds a control of each tested
// kind. Tests set properties and handlers on the platform controls, show the form, then read or
// operate the Qt widgets found through WidgetOf. Handlers append to a shared trace, so one string
// comparison covers which of them ran, how often and in what order. The form is built in SetUp but
// shown by each test, which leaves room to set things before the widgets are first seen.
class TTestForm : public TForm {
public:
    TTestForm() : TForm(nullptr, "frmTeste") {
        SetCaption("Teste de controles");
        SetBounds(10, 10, 520, 360);
        panel = &Make<TPanel>("panCabecalho");
        panel->SetParent(this);
        panel->SetAlign(TAlign::alTop);
        panel->SetHeight(60);
        label = &Make<TLabel>("lblFilial");
        label->SetParent(panel);
        label->SetCaption("&Filial");
        label->SetBounds(8, 6, 40, 13);
        edit1 = &Make<TEdit>("edtPrimeiro");
        edit1->SetParent(panel);
        edit1->SetBounds(8, 24, 80, 21);
        hour = &Make<TMaskEdit>("medHora");
        hour->SetParent(panel);
        // The 0 in the second part keeps the colon out of Text(), and the blank in the third is
        // what unfilled places show. An empty field therefore reads "  :  ", while 21:30 is stored
        // as "2130".
        hour->SetEditMask("!99:99;0; ");
        hour->SetBounds(96, 24, 60, 21);
        edit2 = &Make<TEdit>("edtSegundo");
        edit2->SetParent(panel);
        edit2->SetBounds(164, 24, 80, 21);
        combo = &Make<TComboBox>("cbbTrecho");
        combo->SetParent(panel);
        combo->SetStyle(TComboStyle::csDropDownList);
        combo->SetBounds(252, 24, 120, 21);
        combo->Items().Add("REC - SSA");
        combo->Items().Add("SSA - FOR");
        tool = &Make<TBtnPesquisa>("btpCia");
        tool->SetParent(panel);
        tool->SetBounds(376, 24, 21, 21);
        check = &Make<TCheckBox>("chbAbast");
        check->SetParent(panel);
        check->SetCaption("Abastecimento");
        check->SetBounds(404, 4, 110, 17);
        radio = &Make<TRadioButton>("rdbPendente");
        radio->SetParent(panel);
        radio->SetCaption("Pendente");
        radio->SetBounds(404, 24, 100, 17);
        pages = &Make<TPageControl>("pgcPaginas");
        pages->SetParent(this);
        // Takes the room the 60-high panel leaves at the top.
        pages->SetAlign(TAlign::alClient);
        page0 = &Make<TTabSheet>("tshUm");
        // The sheets join in order, so page0 is tab 0 and page1 is tab 1; the tests address them
        // by these numbers.
        page0->SetPageControl(pages);
        page0->SetCaption("Previsão de Pax");
        page1 = &Make<TTabSheet>("tshDois");
        page1->SetPageControl(pages);
        page1->SetCaption("Serviço");
        button = &Make<TButton>("btnOk");
        button->SetParent(page0);
        button->SetCaption("&Confirmar");
        button->SetBounds(8, 8, 90, 25);
        menu = &Make<TMainMenu>("mnuPrincipal");
        SetMenu(menu);
        top = &Make<TMenuItem>("mnuManutencao");
        top->SetCaption("&Manutenção");
        menu->Items().Add(top);
        item = &Make<TMenuItem>("mnuExcluiVoo");
        item->SetCaption("E&xcluir Vôo");
        top->Add(item);
        // The typing and exit tests rely on the focus starting in edit1.
        SetActiveControl(edit1);
    }
    TPanel* panel;
    TLabel* label;
    TEdit *edit1, *edit2;
    TMaskEdit* hour;
    TComboBox* combo;
    TSpeedButton* tool;
    TCheckBox* check;
    TRadioButton* radio;
    TPageControl* pages;
    TTabSheet *page0, *page1;
    TButton* button;
    TMainMenu* menu;
    TMenuItem *top, *item;
};

class WidgetSetTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        form = new TTestForm;
    }
    // Call this after the properties and handlers a test wants in place from the start; Settle
    // then lets Qt handle the events that showing brings.
    void Show() {
        form->Show();
        Settle();
    }
    // Looks for a menu action by name: first among the bar's child objects, then its top-level
    // actions, then the entries of the first top menu. Entries nested deeper are reached only if
    // they are children of the bar. Gives null when nothing matches.
    QAction* Action(const char* name) {
        QMenuBar* bar = WidgetOf<QWidget>(form)->findChild<QMenuBar*>("mnuPrincipal");
        if (!bar)
            return nullptr;
        for (QAction* a : bar->findChildren<QAction*>())
            if (a->objectName() == name)
                return a;
        for (QAction* a : bar->actions())
            if (a->objectName() == name)
                return a;
        // value(0) gives null on an empty bar, where an index would be out of range.
        if (QAction* topAction = bar->actions().value(0))
            if (topAction->menu())
                for (QAction* a : topAction->menu()->actions())
                    if (a->objectName() == name)
                        return a;
        return nullptr;
    }
    // Becomes null in the MDI test, where closing frees the form.
    TTestForm* form = nullptr;
    std::string trace;
};

TEST_F(WidgetSetTest, WidgetsShowWhatThePlatformSets) {
    form->edit1->SetText("Recife");
    form->edit1->SetColor(clInfoBk);
    form->edit1->SetHint("Código da filial");
    form->edit2->SetEnabled(false);
    form->label->Font().SetBold(true);
    form->check->SetChecked(true);
    form->combo->SetItemIndex(1);
    Show();

    auto* edit = WidgetOf<QLineEdit>(form->edit1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(S(edit->text()), "Recife");
    EXPECT_EQ(edit->palette().color(QPalette::Base), ToQColor(clInfoBk));
    EXPECT_EQ(ToQColor(clInfoBk), QApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(S(edit->toolTip()), "Código da filial");
    EXPECT_FALSE(WidgetOf<QLineEdit>(form->edit2)->isEnabled());
    auto* label = WidgetOf<QLabel>(form->label);
    // The label drops the & of its caption, whereas the menu action further down keeps it, as Qt
    // itself turns it into the underlined letter.
    EXPECT_EQ(S(label->text()), "Filial");
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(S(WidgetOf<QLineEdit>(form->hour)->text()), "  :  ");
    EXPECT_TRUE(WidgetOf<QCheckBox>(form->check)->isChecked());
    EXPECT_EQ(S(WidgetOf<QCheckBox>(form->check)->text()), "Abastecimento");
    auto* combo = WidgetOf<QComboBox>(form->combo);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), 1);
    auto* tabs = WidgetOf<QTabWidget>(form->pages);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(S(tabs->tabText(0)), "Previsão de Pax");
    EXPECT_EQ(S(tabs->tabText(1)), "Serviço");
    EXPECT_EQ(tabs->currentIndex(), 0);
    auto* tool = WidgetOf<QToolButton>(form->tool);
    // No hint is set on this button in the test form, so the text comes with the search button
    // itself.
    EXPECT_EQ(S(tool->toolTip()), "Pesquisar");
    EXPECT_EQ(tool->size(), QSize(21, 21));
    EXPECT_EQ(WidgetOf<QWidget>(form->panel)->height(), 60);
    // Geometry is relative to the parent widget, so it equals the bounds given inside the panel.
    EXPECT_EQ(WidgetOf<QWidget>(form->edit2)->geometry(), QRect(164, 24, 80, 21));
    QAction* item = Action("mnuExcluiVoo");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(S(item->text()), "E&xcluir Vôo");
    EXPECT_EQ(S(WidgetOf<QWidget>(form)->window()->windowTitle()), "Teste de controles");

    // Changes from code after the form is shown follow at once.
    form->edit1->SetText("Salvador");
    form->edit1->Font().SetColor(clRed);
    form->edit2->SetVisible(false);
    form->check->SetChecked(false);
    form->combo->Items().Add("FOR - GRU");
    // Page 1 is made active before tab 0 is hidden, so the current index of 1 comes from this call
    // and not from Qt leaving a hidden tab.
    form->pages->SetActivePage(form->page1);
    form->page0->SetTabVisible(false);
    form->item->SetEnabled(false);
    form->item->SetChecked(true);
    form->tool->SetEnabled(false);
    EXPECT_EQ(S(edit->text()), "Salvador");
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 0, 0));
    // isVisibleTo asks about the edit's own state within the form, whether or not the form itself
    // is on the screen.
    EXPECT_FALSE(WidgetOf<QWidget>(form->edit2)->isVisibleTo(WidgetOf<QWidget>(form)));
    EXPECT_FALSE(WidgetOf<QCheckBox>(form->check)->isChecked());
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(tool->isEnabled());
}

TEST_F(WidgetSetTest, TypingGoesThroughThePlatformsKeyHandling) {
    form->edit1->SetCharCase(TEditCharCase::ecUpperCase);
    // The handler gets the character by reference, and setting it to 0 drops the key. It sees the
    // letter as typed, before the upper-casing: the test for a small x is what refuses it.
    form->edit1->OnKeyPress = [this](TComponent*, char32_t& key) {
        trace += "KeyPress;";
        if (key == U'x')
            key = 0; // refused
    };
    // Only keys with Ctrl are traced, so plain letters leave just their KeyPress and Change.
    form->edit1->OnKeyDown = [this](TComponent*, int& key, TShiftState shift) {
        if (shift & ssCtrl)
            trace += "KeyDown:" + KeyToText(key, shift) + ";";
    };
    form->edit1->OnChange = [this](TComponent*) { trace += "Change:" + form->edit1->Text() + ";"; };
    Show();
    auto* edit = WidgetOf<QLineEdit>(form->edit1);
    QTest::keyClicks(edit, "ax");
    // The event is built by hand to carry é as its text, as a keyboard with that key sends it.
    QKeyEvent accented(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"));
    QApplication::sendEvent(edit, &accented);
    QTest::keyClick(edit, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(form->edit1->Text(), "AÉ");
    EXPECT_EQ(S(edit->text()), "AÉ");
    // In order: a is accepted and changes the text to A; x is refused, so no Change follows; é
    // changes it to AÉ; Ctrl+E reaches both key handlers but leaves the text alone.
    EXPECT_EQ(trace, "KeyPress;Change:A;KeyPress;KeyPress;Change:AÉ;KeyDown:Ctrl+E;KeyPress;");

    // The mask places the digits and keeps its literal; the stored text has none.
    auto* hour = WidgetOf<QLineEdit>(form->hour);
    QTest::keyClicks(hour, "2130");
    EXPECT_EQ(S(hour->text()), "21:30");
    EXPECT_EQ(form->hour->Text(), "2130");
    // Deleting blanks the last place and keeps the field's length, so the mask stays whole.
    QTest::keyClick(hour, Qt::Key_Backspace);
    EXPECT_EQ(S(hour->text()), "21:3 ");

    // Tab moves the platform's focus, and Qt's with it.
    QTest::keyClick(hour, Qt::Key_Tab);
    // edit2 follows hour in the order the controls were made. Both sides are checked, as the
    // platform and Qt each keep a focus of their own.
    EXPECT_EQ(form->ActiveControl(), form->edit2);
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf<QWidget>(form->edit2));
}

TEST_F(WidgetSetTest, AClickAtTheEndOfAnEmptyMaskedFieldTypesFromItsStart) {
    Show();
    auto* hour = WidgetOf<QLineEdit>(form->hour);
    // Four pixels from the right edge is past the last place of the mask. Without moving the caret
    // back to the start, the digits typed next would find no room.
    QTest::mouseClick(hour, Qt::LeftButton, {}, QPoint(hour->width() - 4, hour->height() / 2));
    QTest::keyClicks(hour, "0745");
    EXPECT_EQ(S(hour->text()), "07:45");
    EXPECT_EQ(form->hour->Text(), "0745");
    // With part given, a click further on goes on after it.
    QTest::keyClick(hour, Qt::Key_Backspace);
    QTest::keyClick(hour, Qt::Key_Backspace);
    // Two deletions left "07:  ", so the same click now has to put the caret at the first open
    // place, after the colon, and 30 completes 07:30.
    QTest::mouseClick(hour, Qt::LeftButton, {}, QPoint(hour->width() - 4, hour->height() / 2));
    QTest::keyClicks(hour, "30");
    EXPECT_EQ(S(hour->text()), "07:30");
}

TEST_F(WidgetSetTest, ARefusedExitShowsTheErrorAndKeepsTheFocus) {
    form->edit1->OnExit = [](TComponent*) { throw Exception("Filial não cadastrada."); };
    Show();
    // Exit handling runs only on leaving the field, so the moves below prove nothing unless the
    // focus starts in edit1 on both sides.
    ASSERT_EQ(form->ActiveControl(), form->edit1);
    ASSERT_EQ(QApplication::focusWidget(), WidgetOf<QWidget>(form->edit1));
    struct Move {
        const char* how;
        std::function<void()> act;
    };
    // Four ways to leave the field. The last two would also change something, a check mark and the
    // active page, and that change has to be held back together with the focus.
    const Move moves[] = {
        {"click", [&] { QTest::mouseClick(WidgetOf<QWidget>(form->edit2), Qt::LeftButton); }},
        {"tab", [&] { QTest::keyClick(WidgetOf<QWidget>(form->edit1), Qt::Key_Tab); }},
        {"check", [&] { QTest::mouseClick(WidgetOf<QWidget>(form->check), Qt::LeftButton); }},
        {"page",
         [&] {
             QTabBar* bar = WidgetOf<QTabWidget>(form->pages)->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
         }},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.how);
        // The answer to the error box is set before the move, because the box opens while the move
        // is still running. Clearing the trace leaves only this move's message in it.
        player->Click("OK");
        player->ClearTrace();
        move.act();
        Settle();
        EXPECT_EQ(player->Trace(), "Erro:Filial não cadastrada.;");
        EXPECT_EQ(form->ActiveControl(), form->edit1);
        EXPECT_EQ(QApplication::focusWidget(), WidgetOf<QWidget>(form->edit1));
        // Qt could toggle the box or switch the tab by itself on the click, so the widget is
        // checked as well as the platform control.
        EXPECT_FALSE(form->check->Checked());
        EXPECT_FALSE(WidgetOf<QCheckBox>(form->check)->isChecked());
        EXPECT_EQ(form->pages->ActivePageIndex(), 0);
        EXPECT_EQ(WidgetOf<QTabWidget>(form->pages)->currentIndex(), 0);
    }
    // Once the exit passes, the same click moves the focus.
    form->edit1->OnExit = nullptr;
    // Shows that the refusals left nothing behind that would still block the focus.
    QTest::mouseClick(WidgetOf<QWidget>(form->edit2), Qt::LeftButton);
    EXPECT_EQ(form->ActiveControl(), form->edit2);
    EXPECT_EQ(QApplication::focusWidget(), WidgetOf<QWidget>(form->edit2));
}

TEST_F(WidgetSetTest, ChoicesAndClicksReachTheirHandlers) {
    form->combo->OnChange = [this](TComponent*) {
        trace += "Combo:" + std::to_string(form->combo->ItemIndex()) + ";";
    };
    form->check->OnClick = [this](TComponent*) {
        trace += std::string("Check:") + (form->check->Checked() ? "on" : "off") + ";";
    };
    form->radio->OnClick = [this](TComponent*) { trace += "Radio;"; };
    form->button->OnClick = [this](TComponent*) { trace += "Button;"; };
    form->tool->OnClick = [this](TComponent*) { trace += "Tool;"; };
    form->item->OnClick = [this](TComponent*) { trace += "Item;"; };
    bool allow = false;
    // allow is captured by reference, so setting it to true later changes the answer without a new
    // handler. While it is false the page must stay and OnChange must not run.
    form->pages->OnChanging = [&](TComponent*, bool& ok) {
        trace += "Changing;";
        ok = allow;
    };
    form->pages->OnChange = [this](TComponent*) { trace += "Page;"; };
    Show();

    // Stands for a person's choice in the list, since Qt emits activated for that and not for a
    // change from code.
    emit WidgetOf<QComboBox>(form->combo)->activated(1);
    QTest::mouseClick(WidgetOf<QWidget>(form->check), Qt::LeftButton);
    QTest::mouseClick(WidgetOf<QWidget>(form->radio), Qt::LeftButton);
    QTest::mouseClick(WidgetOf<QWidget>(form->radio), Qt::LeftButton); // already checked
    QTest::mouseClick(WidgetOf<QWidget>(form->button), Qt::LeftButton);
    QTest::mouseClick(WidgetOf<QWidget>(form->tool), Qt::LeftButton);
    Action("mnuExcluiVoo")->trigger();
    QTabBar* bar = WidgetOf<QTabWidget>(form->pages)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(WidgetOf<QTabWidget>(form->pages)->currentIndex(), 0); // refused
    allow = true;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    form->item->SetEnabled(false);
    Action("mnuExcluiVoo")->trigger(); // nothing: disabled
    // Each entry stands for one event: the second click on the checked radio adds none, the
    // refused tab click gives a lone Changing, the allowed one gives Changing and Page, and the
    // disabled menu item stays silent.
    EXPECT_EQ(trace, "Combo:1;Check:on;Radio;Button;Tool;Item;Changing;Changing;Page;");
    EXPECT_EQ(form->combo->ItemIndex(), 1);
    EXPECT_TRUE(WidgetOf<QRadioButton>(form->radio)->isChecked());
    EXPECT_EQ(form->pages->ActivePage(), form->page1);
    EXPECT_EQ(WidgetOf<QTabWidget>(form->pages)->currentIndex(), 1);
    // Keys on a combo walk its list, through the platform.
    trace.clear();
    // The index was 1, so one step up gives 0, and the change has to run OnChange as well as move
    // Qt's combo.
    QTest::keyClick(WidgetOf<QWidget>(form->combo), Qt::Key_Up);
    EXPECT_EQ(trace, "Combo:0;");
    EXPECT_EQ(WidgetOf<QComboBox>(form->combo)->currentIndex(), 0);
}

TEST_F(WidgetSetTest, AnMdiChildOpensInTheAreaAndClosesThroughThePlatform) {
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // The area and the form style must be set before Show, which is when the form's window is
    // placed in the area.
    Qt().SetMdiArea(&area);
    form->SetFormStyle(TFormStyle::fsMDIChild);
    form->OnClose = [this](TComponent*, TCloseAction& action) {
        trace += "Close;";
        // With caFree the platform releases the form after the handler instead of just hiding it.
        // The object is destroyed later, in FreeReleasedForms, and not while its own close event
        // is still running.
        action = TCloseAction::caFree;
    };
    form->OnActivate = [this](TComponent*) { trace += "Activate;"; };
    Show();
    ASSERT_EQ(area.subWindowList().size(), 1);
    QMdiSubWindow* window = area.subWindowList().front();
    EXPECT_EQ(S(window->windowTitle()), "Teste de controles");
    // The whole subwindow, frame included, has the size given in SetBounds.
    EXPECT_EQ(window->size(), QSize(520, 360));
    EXPECT_EQ(trace, "Activate;");
    window->close(); // the frame's close button
    Application->FreeReleasedForms();
    Settle();
    EXPECT_EQ(trace, "Activate;Close;");
    EXPECT_EQ(Screen->FormCount(), 0);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // The form is gone, so the fixture's pointer must not be used again.
    form = nullptr;
    // The area is a local of this test, so the widget set has to let go of it before it is
    // destroyed.
    Qt().SetMdiArea(nullptr);
}

TEST_F(WidgetSetTest, AModalFormRunsUntilItHasAResult) {
    Show();
    // Made without an owner, so the test deletes it itself at the end.
    auto* dialog = new TForm(nullptr, "frmPergunta");
    dialog->SetCaption("Confirmação de operador");
    dialog->SetBounds(0, 0, 300, 120);
    TButton& ok = dialog->Make<TButton>("btnOk");
    ok.SetParent(dialog);
    ok.SetCaption("OK");
    // A button with a modal result closes its form with that value when clicked, so no click
    // handler is needed here.
    ok.SetModalResult(mrOk);
    ok.SetBounds(100, 40, 80, 25);
    int result = -1;
    form->button->OnClick = [&](TComponent*) { result = dialog->ShowModal(); };
    // Armed before the click that opens the dialog. That click runs OnClick, which stays in
    // ShowModal until this lambda presses OK inside the dialog's loop; only then is result set and
    // the click returns.
    QTimer::singleShot(50, [&] {
        QWidget* window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(S(window->windowTitle()), "Confirmação de operador");
        QTest::mouseClick(WidgetOf<QWidget>(&ok), Qt::LeftButton);
    });
    QTest::mouseClick(WidgetOf<QWidget>(form->button), Qt::LeftButton);
    EXPECT_EQ(result, mrOk);
    // The end of a modal run hides the dialog but does not destroy it, so its state can still be
    // read before the delete.
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(WidgetOf<QWidget>(dialog)->isVisible());
    delete dialog;
}

} // namespace
