// What the operator finds on the screen once it is open: window, toolbar, menus, pages and the
// header's controls with their settings.
#include "module/host/catalog.h"
#include "platform/ui/align.h"
#include "platform/ui/label.h"
#include "reports/frm_rel_voo_can.h"
#include "support/screen_fixture.h"

namespace {

using fixture::ScreenTest;

// Each test starts from a screen that SetUp has just opened, and reads the form's own members back
// against literal values. The base SetUp has to run before OpenPlain, since the opened form is
// what Frm() hands to the tests. Where behaviour counts and not just a setting, a test acts as the
// operator would, with a button click, a menu click or a key, and then looks at what the dialog
// record, the queued modal handler or a local trace caught. Most comparisons go through text, so
// that a failure prints the whole order or rectangle at once.
class FrameTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        OpenPlain();
    }
    // Flattens a menu into one string so that order, captions and enabled state are compared
    // together. An enabled "A" followed by a disabled "B" gives "A;B(off);", and a separator,
    // whose caption is a dash, gives "-;".
    static std::string Captions(const TMenuItem& menu) {
        std::string text;
        for (int i = 0; i < menu.Count(); ++i)
            text += menu.Items(i)->Caption() + (menu.Items(i)->Enabled() ? "" : "(off)") + ";";
        return text;
    }
};

TEST_F(FrameTest, TheWindowIsTheAlterationScreenAsAChildOfTheHost) {
    EXPECT_EQ(Frm().Caption(), "Alteração do Plano de Vôo");
    EXPECT_EQ(Frm().ScreenCode(), "ATE01500");
    EXPECT_EQ(Frm().lblTela->Caption(), "ATE01500");
    EXPECT_EQ(Frm().HelpFile(), "Atehelp.hlp");
    EXPECT_EQ(Frm().HelpContext(), 10101500);
    EXPECT_EQ(Frm().FormStyle(), TFormStyle::fsMDIChild);
    // The four values are left, top, width and height, although Rect elsewhere in these tests
    // takes right and bottom. The last two are therefore the window's size, 645 by 433, which the
    // layout test uses as its outer edges.
    EXPECT_EQ(RectToText(Rect(Frm().Left(), Frm().Top(), Frm().Width(), Frm().Height())),
              "342,171,645,433");
    EXPECT_FALSE(Frm().panNavigator->Visible());
    EXPECT_EQ(Frm().msgPadrao->Catalog(), "msgPadrao");

    ASSERT_TRUE(Frm().sbtAjuda->UserClick());
    // Stops the test here if nothing was shown, because back() on an empty list is undefined.
    ASSERT_FALSE(Dialogs().ShownDialogs().empty());
    EXPECT_EQ(Dialogs().ShownDialogs().back().kind, "help");
    EXPECT_EQ(Dialogs().ShownDialogs().back().text, "Atehelp.hlp");
    EXPECT_EQ(Dialogs().ShownDialogs().back().helpContext, 10101500);
}

TEST_F(FrameTest, TheHeaderSitsUnderTheToolbarAndThePagesFillTheRest) {
    // The toolbar's height is read from the form and not written down, so the table below checks
    // how the panels stack and not one fixed height. With a toolbar of 30 the header would have to
    // span 30 to 82 and the pages 82 to 433.
    const int toolbar = Frm().panMenu->Height();
    struct Case {
        TControl* control;
        TRect place;
    } cases[] = {
        {Frm().panMenu, Rect(0, 0, 645, toolbar)},
        {Frm().panPlaVooCia, Rect(0, toolbar, 645, toolbar + 52)},
        {Frm().pgcPadrao, Rect(0, toolbar + 52, 645, 433)}, // the navigator is hidden
    };
    // The bounds compared are those the alignment yields, not the Left and Top stored in each
    // control.
    for (const Case& c : cases)
        EXPECT_EQ(RectToText(AlignedBounds(*c.control)), RectToText(c.place)) << c.control->Name();
}

TEST_F(FrameTest, TheToolbarAddsFourDisabledMaintenanceButtonsBeforePrintHelpAndClose) {
    std::string order;
    // Starts below zero so that a first button placed at 0 still counts as further right.
    int lastLeft = -1;
    for (TControl* c : Frm().panMenu->ChildControls()) {
        // These two share the toolbar with the buttons but are no part of the order checked here.
        if (c == Frm().lblTela || c == Frm().imgObserv)
            continue;
        order += c->Name() + ";";
        // ChildControls gives the order of the child list, which need not be the order on screen.
        // Requiring each Left to be greater than the one before makes the expected string hold
        // from left to right as well, and rules out two buttons on the same spot.
        EXPECT_GT(c->Left(), lastLeft) << c->Name();
        lastLeft = c->Left();
    }
    EXPECT_EQ(order, "sbtIncluir;sbtAlterar;sbtExcluir;sbtLocalizar;sbtConfirmar;sbtCancelar;"
                     "sbtVerificar;sbtExcluiVoo;sbtCancelClass;sbtCancelServ;sbtRegeraPlano;"
                     "sbtImprimir;sbtAjuda;sbtFechar;");
    struct Button {
        TButtonFlat* button;
        const char* hint;
        TMenuItem* item;
    };
    const Button buttons[] = {
        {Frm().sbtExcluiVoo, "Excluir Vôo", Frm().mnuExcluiVoo},
        {Frm().sbtCancelClass, "Cancelar Classe", Frm().mnuCancelClass},
        {Frm().sbtCancelServ, "Cancelar Serviço", Frm().mnuCancelServ},
        {Frm().sbtRegeraPlano, "Regerar Serviços do Plano de Vôo", Frm().mnuRegerarPlanodeVoo},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.button->Name());
        EXPECT_EQ(b.button->Hint(), b.hint);
        EXPECT_TRUE(b.button->Flat());
        EXPECT_EQ(b.button->Width(), 21);
        EXPECT_EQ(b.button->Height(), 21);
        // Has to be read before HabilitaComando below enables the pair.
        EXPECT_FALSE(b.button->Enabled());
        // The button does what its menu item does, and follows it when enabled.
        std::string trace;
        // Replaces the item's real handler, so the clicks only write to the trace and no flight or
        // class is touched.
        b.item->OnClick = [&](TComponent*) { trace += "clicked;"; };
        // Only the menu item is passed in. That the button then accepts a click shows that it
        // takes its enabled state from the item.
        Frm().HabilitaComando(b.item, true);
        EXPECT_TRUE(b.button->UserClick());
        EXPECT_TRUE(b.item->UserClick());
        // One entry for the button and one for the item: both reached the same handler, once each.
        EXPECT_EQ(trace, "clicked;clicked;");
        // The handler holds a reference to this pass's trace, which is destroyed at the end of the
        // loop body, so it must not stay on the item.
        b.item->OnClick = nullptr;
    }
    EXPECT_FALSE(Frm().imgObserv->Visible());
    EXPECT_EQ(Frm().imgObserv->Width(), 16);
    EXPECT_EQ(Frm().imgObserv->Height(), 16);
}

TEST_F(FrameTest, PrintOpensTheCancelledPlansReportFromTheLoginBranch) {
    // The first pass uses the menu entry; the null stands for the toolbar button. The cast gives
    // both elements of the list the same type, without which the list's type could not be deduced.
    for (TMenuItem* command : {Frm().mnuImprimir, static_cast<TMenuItem*>(nullptr)}) {
        std::string shown;
        // Queued before the click, because the report opens as a modal form and the handler has to
        // be waiting for it. It notes what opened and closes the form. An empty text afterwards
        // means that no modal form came up, "other" that it was a different form.
        HeadlessUI().QueueModal([&](TForm& form) {
            auto* report = dynamic_cast<TfrmRelVooCan*>(&form);
            shown = report ? report->ScreenCode() + " " + report->medCdFilial->Text() : "other";
            form.Close();
        });
        if (command)
            command->Click();
        else
            ASSERT_TRUE(Frm().sbtImprimir->UserClick());
        // The report's own screen code, a space, and the branch already filled in when the form
        // opens.
        EXPECT_EQ(shown, "ATE01502 0001");
        // Clears the first pass's closed report away before the second pass opens its own.
        Application->FreeReleasedForms();
    }
    // The streamed text is evaluated only when the check fails, which is when the list has a last
    // element to read.
    EXPECT_TRUE(Dialogs().ShownDialogs().empty()) << Dialogs().ShownDialogs().back().text;
}

TEST_F(FrameTest, TheMenusCarryThePageItemsAndTheMaintenanceItems) {
    const std::string operation = Captions(*Frm().mnuOperacao);
    // Compares the menu only up to and including its first separator; the 2 is the length of "-;".
    // Were the separator gone, npos + 2 would wrap round to 1, leaving a single character that
    // cannot match.
    EXPECT_EQ(
        operation.substr(0, operation.find("-;") + 2),
        "&Previsão de Pax(off);&Serviço(off);&Troca de Prefixo e Horário/Cancelamento(off);-;");
    const std::string maintenance = Captions(*Frm().mnuManutencao);
    // Takes the last separator and what follows it, so entries higher up in this menu can change
    // without touching this check.
    EXPECT_EQ(maintenance.substr(maintenance.rfind("-;")),
              "-;E&xcluir Vôo(off);Cance&la Classe(off);Cancela Se&rviço(off);"
              "Re&gerar Serviços do Plano de Vôo(off);");
    // Index 4 is the first entry after the three page items (0 to 2) and the separator (3).
    EXPECT_EQ(Frm().mnuOperacao->Items(4), Frm().mnuImprimir);
}

TEST_F(FrameTest, ThreePagesEachWithItsDataSet) {
    // An assertion and not an expectation, because the loop below indexes pages 0 to 2.
    ASSERT_EQ(Frm().pgcPadrao->PageCount(), 3);
    EXPECT_TRUE(Frm().pgcPadrao->MultiLine());
    const char* captions[] = {"Previsão de Pax", "Serviço",
                              "Troca de Prefixo e Horário / Cancelamento"};
    TClientDataSet* sets[] = {Frm().cdsPrevisaoPax};
    TTabSheet* pages[] = {Frm().tshPadrao, Frm().tshServico, Frm().tshTrocaPref};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Frm().pgcPadrao->Pages(i), pages[i]);
        EXPECT_EQ(pages[i]->Caption(), captions[i]);
    }
    // The grid reaches its rows through the data source, so both links of the chain are checked.
    EXPECT_EQ(Frm().dtsPadrao->DataSet(), sets[0]);
    EXPECT_EQ(Frm().dbgPadrao->DataSource(), Frm().dtsPadrao);
}

TEST_F(FrameTest, TheHeaderControlsInTabOrderWithTheirSettings) {
    std::string order;
    // The tab list covers the whole form. Keeping just the controls inside the header panel leaves
    // their relative order as it was.
    for (TWinControl* c : Frm().TabList())
        if (Frm().panPlaVooCia->ContainsControl(c))
            order += c->Name() + ";";
    EXPECT_EQ(order, "medFilial;depPlanoVoo;medSgCia;medNrVoo;cbbTrecho;");
    EXPECT_EQ(Frm().TabList().front(), Frm().medFilial);

    struct Edit {
        TCustomEdit* edit;
        const char* mask;
        int maxLength;
    };
    const Edit edits[] = {
        {Frm().medFilial, ">aaaa;0; ", 4}, {Frm().medSgCia, "", 5}, {Frm().medNrVoo, "", 5}};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.edit->Name());
        // The static_cast is not checked at run time, so an entry added to this table has to be a
        // TMaskEdit.
        EXPECT_EQ(static_cast<TMaskEdit*>(e.edit)->EditMask(), e.mask);
        EXPECT_EQ(e.edit->MaxLength(), e.maxLength);
        EXPECT_EQ(e.edit->CharCase(), TEditCharCase::ecUpperCase);
        EXPECT_EQ(e.edit->Color(), clInfoBk);
    }
    EXPECT_EQ(Frm().depPlanoVoo->Color(), clInfoBk);
    EXPECT_EQ(Frm().depPlanoVoo->ValidColor(), clBlue);
    EXPECT_EQ(Frm().depPlanoVoo->WeekDayNames(),
              (std::vector<std::string>{"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta",
                                        "Sábado"}));
    // The branch name is for display only: being disabled and no tab stop, it is absent from the
    // tab order above.
    EXPECT_FALSE(Frm().edtFilial->Enabled());
    EXPECT_FALSE(Frm().edtFilial->TabStop());
    EXPECT_EQ(Frm().edtFilial->Color(), clBtnFace);
    EXPECT_EQ(Frm().cbbTrecho->Style(), TComboStyle::csDropDownList);
    EXPECT_EQ(Frm().cbbTrecho->Width(), 160);
    EXPECT_EQ(Frm().cbbTrecho->Color(), clInfoBk);

    struct Label {
        TLabel* label;
        const char* caption;
    };
    for (Label l : {Label{Frm().lblFilial, "Filial"}, Label{Frm().lblDtPlan, "Plano de Vôo"},
                    Label{Frm().lblCia, "Cia/Vôo/Trecho"}}) {
        EXPECT_EQ(l.label->Caption(), l.caption);
        EXPECT_TRUE(l.label->Font().Bold()) << l.caption;
    }

    struct Search {
        TBtnPesquisa* button;
        TControl* associate;
        const char* title;
        TDataSource* source;
        const char* emptyError;
    };
    const Search searches[] = {
        {Frm().btpFilial, Frm().medFilial, "Filial", Frm().dtsFilial,
         "Não há filial cadastrada com plano de vôo para data informada."},
        {Frm().btpCia, Frm().medSgCia, "Companhia", Frm().dtsCompanhia,
         "Não há companhia cadastrada com plano de vôo para data informada."},
        {Frm().btpVoo, Frm().medNrVoo, "Vôo", Frm().dtsVoo,
         "Não há vôo cadastrado para companhia informada."},
    };
    // Each search button ties together the field it serves, the source it lists from and the text
    // for an empty result; a pair swapped between two buttons would show up here.
    for (const Search& s : searches) {
        SCOPED_TRACE(s.button->Name());
        EXPECT_EQ(s.button->Hint(), "Pesquisar");
        EXPECT_EQ(s.button->Associate(), s.associate);
        EXPECT_EQ(s.button->Title(), s.title);
        EXPECT_EQ(s.button->DataSource(), s.source);
        EXPECT_EQ(s.button->EmptyError(), s.emptyError);
    }
    EXPECT_EQ(Frm().dtsFilial->DataSet(), Frm().qryFilial);
    // With a null parameter NVL yields the row's own CDFILIAL, so the condition holds for each row
    // that has a code; with '0001' just that branch is left. The comparison is exact: this text
    // ends in a space after the last CDFILIAL, the one in SQL does not.
    EXPECT_EQ(Frm().qryFilial->SQL_ORACLE.Text(),
              "SELECT CDFILIAL,NMFILIAL\nFROM FILIAL\nWHERE CDFILIAL = NVL(:P_CDFILIAL, "
              "CDFILIAL)\nORDER BY CDFILIAL ");
    // The Interbase text is the same as the default one, so only Oracle has a wording of its own.
    EXPECT_EQ(Frm().qryFilial->SQL_IB.Text(), Frm().qryFilial->SQL.Text());
    EXPECT_EQ(Frm().qryFilial->SQL.Text(),
              "SELECT CDFILIAL,NMFILIAL\nFROM FILIAL, PARAM(:P_CDFILIAL) P_CDFILIAL\n"
              "WHERE CDFILIAL = NVLSTR(P_CDFILIAL.PARAM, CDFILIAL)\nORDER BY CDFILIAL");
    TField& code = Frm().qryFilial->FieldByName("CDFILIAL");
    EXPECT_EQ(code.DisplayLabel(), "Código");
    EXPECT_TRUE(code.Required());
    EXPECT_EQ(code.DisplayWidth(), 10);
    EXPECT_EQ(Frm().qryFilial->FieldByName("NMFILIAL").DisplayLabel(), "Nome");
    EXPECT_EQ(Frm().qryFilial->FieldByName("NMFILIAL").Size(), 30);
}

TEST_F(FrameTest, TheCatalogGivesEachRoomsTextsByKeyWhateverTheCase) {
    struct Case {
        const char *key, *text;
    };
    // The header's texts (plan/) and the pages' and commands' (module/) are one catalog.
    const Case cases[] = {
        {"CDFILIAL_IsNull", "Filial deve ser informada."},
        {"cdfilial_notfound", "Filial não cadastrada."},
        {"Data_Deve", "Data do plano de voô deve ser informada."},
        {"NRVOO_ERRO", "Vôo não cadastrado para a companhia informada."},
        {"cia",
         "Companhia(s)|Não há companhia cadastrada com plano de vôo gerado para a data informada."},
        {"voo", "Vôo(s)"},
        {"Canc_Serv", "Confirma cancelamento deste serviço?"},
        {"erro_delivery", "Exclusão não permitida. Já foram emitidos deliverys para alguns "
                          "serviços deste vôo."},
        {"Qtde_Maior_Suportada", "Quantidade de passageiros informada é superior à capacidade "
                                 "da configuração da classe. Confirma a alteração?"},
        {"Obs", "Motivo do Cancelamento"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Has is asserted first, so Msg is asked only for keys known to be there.
        ASSERT_TRUE(Frm().msgPadrao->Has(c.key));
        EXPECT_EQ(Frm().msgPadrao->Msg(c.key), c.text);
    }
    // A key has to match in full: "CDFILIAL" is merely the start of "CDFILIAL_IsNull" and is not
    // found.
    EXPECT_FALSE(Frm().msgPadrao->Has("CDFILIAL"));
    // The placeholders are filled in order.
    EXPECT_NE(FormatMsg(Frm().msgPadrao->Msg("Evoo_Ciclo"), {"G3"}).find("companhia 'G3'"),
              std::string::npos);
    const TCatalog& catalog = EmbeddedCatalog("msgPadrao");
    for (const std::string& key : catalog.Keys())
        EXPECT_FALSE(catalog.Find(key)->empty()) << key;
}

} // namespace

namespace {

TEST_F(FrameTest, F1AndTheHelpButtonOpenTheScreensHelpTopic) {
    struct Case {
        const char* what;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"F1 in the header", [&] { Frm().medSgCia->UserKey(VK_F1); }},
        {"F1 in the branch field", [&] { Frm().medFilial->UserKey(VK_F1); }},
        {"help button", [&] { Frm().sbtAjuda->UserClick(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the record between cases, so that the count of one below belongs to this case
        // alone.
        ClearMessages();
        c.ask();
        ASSERT_EQ(Dialogs().ShownDialogs().size(), 1u) << Errors();
        EXPECT_EQ(Dialogs().ShownDialogs()[0].kind, "help");
        EXPECT_EQ(Dialogs().ShownDialogs()[0].text, "Atehelp.hlp");
        EXPECT_EQ(Dialogs().ShownDialogs()[0].helpContext, 10101500);
    }
    // F1 types nothing into the field.
    EXPECT_EQ(Frm().medSgCia->Text(), "");
}

} // namespace
