/*
 * Builds a maintenance screen around one data source and keeps its commands in step with the state
 * of the data. The constructor creates the menus, toolbar, navigator and grid, then ties each menu
 * entry to its button through Pair, which also records the link in buttons_. Clicks act on the set
 * that dtsPadrao holds at that moment; the data source's events then lead back to BaseStateChange,
 * which switches entries and buttons through SetCommandEnabled. Derived screens override the
 * virtual steps and normally call the base step first, then disable what they do not allow.
 */
#include "module/host/frm_padrao_grid.h"

#include "module/host/dialogs.h"
#include "platform/data/dataset.h"
#include "platform/data/exceptions.h"

TfrmPadraoGrid::TfrmPadraoGrid(TComponent* owner, std::string name)
    : TForm(owner, std::move(name)) {
    dtsPadrao = &Make<TDataSource>("dtsPadrao");
    msgPadrao = &Make<TMessages>("msgPadrao");
    msgMensagensPadroes = &Make<TMessages>("msgMensagensPadroes");
    // The catalog has to be chosen before the first AddEntry or AddButton, because both look up
    // their texts in it straight away.
    msgMensagensPadroes->SetCatalog("MensagensPadroes");

    mnuPrincipal = &Make<TMainMenu>("mnuPrincipal");
    SetMenu(mnuPrincipal);
    mnuOperacao = AddEntry(&mnuPrincipal->Items(), "mnuOperacao", "Operacao");
    mnuManutencao = AddEntry(&mnuPrincipal->Items(), "mnuManutencao", "Manutencao");
    mnuIncluir = AddEntry(mnuManutencao, "mnuIncluir", "mnuIncluir");
    mnuAlterar = AddEntry(mnuManutencao, "mnuAlterar", "mnuAlterar");
    mnuExcluir = AddEntry(mnuManutencao, "mnuExcluir", "mnuExcluir");
    mnuLocalizar = AddEntry(mnuManutencao, "mnuLocalizar", "mnuLocalizar");
    mnuConfirmar = AddEntry(mnuManutencao, "mnuConfirmar", "mnuConfirmar");
    mnuCancelar = AddEntry(mnuManutencao, "mnuCancelar", "mnuCancelar");
    mnuVerificar = AddEntry(mnuManutencao, "mnuVerificar", "mnuVerificar");
    mnuImprimir = AddEntry(mnuOperacao, "mnuImprimir", "mnuImprimir");
    mnuFechar = AddEntry(mnuOperacao, "mnuFechar", "mnuFechar");

    panMenu = &Make<TPanel>("panMenu");
    panMenu->SetParent(this);
    panMenu->SetAlign(TAlign::alTop);
    sbtIncluir = AddButton(panMenu, "sbtIncluir", "Incluir");
    sbtAlterar = AddButton(panMenu, "sbtAlterar", "Alterar");
    sbtExcluir = AddButton(panMenu, "sbtExcluir", "Excluir");
    sbtLocalizar = AddButton(panMenu, "sbtLocalizar", "Localizar");
    sbtConfirmar = AddButton(panMenu, "sbtConfirmar", "Confirmar");
    sbtCancelar = AddButton(panMenu, "sbtCancelar", "Cancelar");
    sbtVerificar = AddButton(panMenu, "sbtVerificar", "Verificar");
    sbtImprimir = AddButton(panMenu, "sbtImprimir", "Imprimir");
    sbtAjuda = AddButton(panMenu, "sbtAjuda", "Ajuda");
    sbtFechar = AddButton(panMenu, "sbtFechar", "Fechar");
    lblTela = &Make<TLabel>("lblTela");
    lblTela->SetParent(panMenu);
    // Runs once all the toolbar buttons and lblTela exist, since it positions both.
    LayoutToolbar();

    panNavigator = &Make<TPanel>("panNavigator");
    panNavigator->SetParent(this);
    panNavigator->SetAlign(TAlign::alBottom);
    sbtPrimeiro = AddButton(panNavigator, "sbtPrimeiro", "Primeiro");
    sbtAnterior = AddButton(panNavigator, "sbtAnterior", "Anterior");
    sbtProximo = AddButton(panNavigator, "sbtProximo", "Proximo");
    sbtUltimo = AddButton(panNavigator, "sbtUltimo", "Ultimo");

    pgcPadrao = &Make<TPageControl>("pgcPadrao");
    pgcPadrao->SetParent(this);
    pgcPadrao->SetAlign(TAlign::alClient);
    tshPadrao = &Make<TTabSheet>("tshPadrao");
    tshPadrao->SetPageControl(pgcPadrao);
    dbgPadrao = &Make<TDBGrid>("dbgPadrao");
    dbgPadrao->SetParent(tshPadrao);
    dbgPadrao->SetAlign(TAlign::alClient);
    dbgPadrao->SetDataSource(dtsPadrao);

    // Entry and button share one handler that calls a virtual method, so overriding the method in
    // a screen changes both.
    Pair(mnuIncluir, sbtIncluir, [this](TComponent* s) { sbtIncluirClick(s); });
    Pair(mnuAlterar, sbtAlterar, [this](TComponent* s) { sbtAlterarClick(s); });
    Pair(mnuExcluir, sbtExcluir, [this](TComponent* s) { sbtExcluirClick(s); });
    Pair(mnuLocalizar, sbtLocalizar, [this](TComponent* s) { sbtLocalizarClick(s); });
    Pair(mnuConfirmar, sbtConfirmar, [this](TComponent* s) { sbtConfirmarClick(s); });
    Pair(mnuCancelar, sbtCancelar, [this](TComponent* s) { sbtCancelarClick(s); });
    Pair(mnuVerificar, sbtVerificar, [this](TComponent* s) { sbtVerificarClick(s); });
    Pair(mnuImprimir, sbtImprimir, [this](TComponent* s) { sbtImprimirClick(s); });
    Pair(mnuFechar, sbtFechar, [this](TComponent* s) { sbtFecharClick(s); });
    sbtAjuda->OnClick = [this](TComponent* s) { sbtAjudaClick(s); };
    OnHelp = [this](TComponent* s) { sbtAjudaClick(s); }; // F1
    // Makes a click handler from a navigation method of the set. The set is looked up at click
    // time, so a data source connected or changed after construction works, and a missing or
    // closed set makes the click do nothing.
    auto move = [this](void (TClientDataSet::*step)()) {
        return [this, step](TComponent*) {
            if (TClientDataSet* set = Set(); set && set->Active())
                (set->*step)();
        };
    };
    sbtPrimeiro->OnClick = move(&TClientDataSet::First);
    sbtAnterior->OnClick = move(&TClientDataSet::Prior);
    sbtProximo->OnClick = move(&TClientDataSet::Next);
    sbtUltimo->OnClick = move(&TClientDataSet::Last);

    dtsPadrao->OnStateChange = [this](TDataSource& s) { dtsPadraoStateChange(s); };
    dtsPadrao->OnDataChange = [this](TDataSource& s, TField* f) { dtsPadraoDataChange(s, f); };
    dbgPadrao->OnKeyPress = [this](TComponent* s, char32_t& k) { dbgPadraoKeyPress(s, k); };
    OnCreate = [this](TComponent* s) { FormCreate(s); };
    OnActivate = [this](TComponent* s) { FormActivate(s); };
    OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
    // Gives the commands their starting availability, as no data event has arrived yet. Handlers
    // of derived screens cannot take part while the base is being constructed.
    BaseStateChange();
}

TMenuItem* TfrmPadraoGrid::AddEntry(TMenuItem* menu, const std::string& name,
                                    const std::string& captionKey) {
    TMenuItem* item = &Make<TMenuItem>(name);
    item->SetCaption(msgMensagensPadroes->Msg(captionKey));
    menu->Add(item);
    return item;
}

TButtonFlat* TfrmPadraoGrid::AddButton(TWinControl* parent, const std::string& name,
                                       const std::string& hintKey) {
    TButtonFlat* button = &Make<TButtonFlat>(name);
    button->SetParent(parent);
    button->SetHint(msgMensagensPadroes->Msg(hintKey));
    button->SetShowHint(true);
    return button;
}

void TfrmPadraoGrid::Pair(TMenuItem* entry, TButtonFlat* button, TNotifyEvent step) {
    // The step is copied to the entry first and moved to the button second; the other way round
    // the entry would get an emptied handler.
    entry->OnClick = step;
    button->OnClick = std::move(step);
    buttons_[entry] = button;
}

TButtonFlat* TfrmPadraoGrid::AddToolButton(const std::string& name, const std::string& hint,
                                           TMenuItem* entry) {
    TButtonFlat* button = &Make<TButtonFlat>(name);
    button->SetParent(panMenu);
    button->SetHint(hint);
    button->SetShowHint(true);
    // Print, help, close and the screen code stay at the end.
    for (TControl* last : {static_cast<TControl*>(sbtImprimir), static_cast<TControl*>(sbtAjuda),
                           static_cast<TControl*>(sbtFechar), static_cast<TControl*>(lblTela)}) {
        // Detaching and attaching again moves a control to the end of the panel's children, the
        // order LayoutToolbar follows. With a new button N, "Verificar, Imprimir, Ajuda, Fechar,
        // label, N" becomes "Verificar, N, Imprimir, Ajuda, Fechar, label".
        last->SetParent(nullptr);
        last->SetParent(panMenu);
    }
    if (entry) {
        button->OnClick = [entry](TComponent* s) {
            if (entry->OnClick)
                entry->OnClick(s);
        };
        button->SetEnabled(entry->Enabled());
        // The map keeps one button per entry, so an entry that already has a button is linked to
        // the new one from here on, and SetCommandEnabled then switches that one.
        buttons_[entry] = button;
    }
    LayoutToolbar();
    return button;
}

void TfrmPadraoGrid::LayoutToolbar() {
    int left = 2;
    for (TControl* c : panMenu->ChildControls()) {
        // The screen-code label is a child of the panel too, but it is placed after the loop.
        if (!dynamic_cast<TSpeedButton*>(c))
            continue;
        // Buttons are 21 wide with a gap of 1. The ten standard ones start at 2, 24 and so on up
        // to 200, which leaves left at 222, puts the label at 230 and makes ToolbarEnd 290.
        c->SetBounds(left, 2, 21, 21);
        left += 22;
    }
    lblTela->SetBounds(left + 8, 6, 60, 13);
}

int TfrmPadraoGrid::ToolbarEnd() const {
    return lblTela->Left() + lblTela->Width();
}

TSpeedButton* TfrmPadraoGrid::ButtonOf(TMenuItem* entry) const {
    auto it = buttons_.find(entry);
    // Entries that were never linked, such as the top-level menus, have no button, so callers must
    // expect null.
    return it == buttons_.end() ? nullptr : it->second;
}

void TfrmPadraoGrid::SetCommandEnabled(TMenuItem* entry, bool enabled) {
    entry->SetEnabled(enabled);
    if (TSpeedButton* button = ButtonOf(entry))
        button->SetEnabled(enabled);
}

TClientDataSet* TfrmPadraoGrid::Set() const {
    // Null while no set is connected; the steps test for it before they use the result.
    return dtsPadrao->DataSet();
}

// Works out every availability from the current state and remembers nothing, so it can run at any
// time and as often as needed. In browse state with an empty set, only include and verify stay on.
// When the state is neither browsing nor editing, all the commands handled here go off. Print,
// help and close are not touched.
void TfrmPadraoGrid::BaseStateChange() {
    TDataSetState state = dtsPadrao->State();
    TClientDataSet* set = Set();
    const bool browsing = state == TDataSetState::dsBrowse;
    const bool editing = Editing(state);
    // The order of the tests matters: the set must exist and be open before it is asked whether it
    // is empty.
    const bool rows = set && set->Active() && !set->IsEmpty();
    SetCommandEnabled(mnuIncluir, browsing);
    SetCommandEnabled(mnuAlterar, browsing && rows);
    SetCommandEnabled(mnuExcluir, browsing && rows);
    SetCommandEnabled(mnuLocalizar, browsing && rows);
    SetCommandEnabled(mnuConfirmar, editing);
    SetCommandEnabled(mnuCancelar, editing);
    SetCommandEnabled(mnuVerificar, browsing);
    for (TButtonFlat* b : {sbtPrimeiro, sbtAnterior, sbtProximo, sbtUltimo})
        b->SetEnabled(browsing && rows);
}

void TfrmPadraoGrid::FormCreate(TComponent*) {
    BaseStateChange();
}

void TfrmPadraoGrid::FormActivate(TComponent*) {}

void TfrmPadraoGrid::FormClose(TComponent*, TCloseAction& action) {
    action = TCloseAction::caFree;
}

void TfrmPadraoGrid::dtsPadraoStateChange(TDataSource&) {
    BaseStateChange();
}

void TfrmPadraoGrid::dtsPadraoDataChange(TDataSource&, TField* field) {
    // A field is given when just that field changed, which cannot alter what the commands depend
    // on; null stands for a change of row or of the whole set.
    if (!field)
        BaseStateChange();
}

void TfrmPadraoGrid::sbtIncluirClick(TComponent*) {
    TClientDataSet* set = Set();
    if (!set || !set->Active())
        return;
    // A second include during an insert only brings the focus back to the grid.
    if (set->State() != TDataSetState::dsInsert)
        set->Append();
    if (dbgPadrao->CanFocus() && !dbgPadrao->Focused())
        dbgPadrao->SetFocus();
}

void TfrmPadraoGrid::sbtAlterarClick(TComponent*) {
    TClientDataSet* set = Set();
    if (!set || !set->Active() || set->IsEmpty())
        return;
    set->Edit();
    if (dbgPadrao->CanFocus() && !dbgPadrao->Focused())
        dbgPadrao->SetFocus();
}

void TfrmPadraoGrid::sbtExcluirClick(TComponent*) {
    TClientDataSet* set = Set();
    if (!set || !set->Active() || set->IsEmpty())
        return;
    // Any answer other than Yes, including closing the question, leaves the row in place.
    if (msgMensagensPadroes->ShowMsg("Excl", TMsgDlgType::mtConfirmation, mbYesNo) != idYes)
        return;
    set->Delete();
}

void TfrmPadraoGrid::sbtLocalizarClick(TComponent*) {
    if (!Set() || !Set()->Active())
        return;
    Pesquisar(*dtsPadrao, msgMensagensPadroes->Msg("Loc_Titulo"));
}

void TfrmPadraoGrid::sbtConfirmarClick(TComponent*) {
    // The state is not tested here or in cancel: both rely on BaseStateChange enabling them only
    // during editing. Code calling them directly must keep to that.
    if (TClientDataSet* set = Set())
        set->Post();
}

void TfrmPadraoGrid::sbtCancelarClick(TComponent*) {
    if (TClientDataSet* set = Set())
        set->Cancel();
}

void TfrmPadraoGrid::sbtVerificarClick(TComponent*) {
    TClientDataSet* set = Set();
    if (!set || !set->Active())
        return;
    // Turning the controls back on makes the bound controls read the set again. Nothing is fetched
    // from the database.
    set->DisableControls();
    set->EnableControls();
}

void TfrmPadraoGrid::sbtImprimirClick(TComponent*) {
    // The base has no report of its own and only says so; a screen with one overrides this step.
    msgMensagensPadroes->ShowMsg("Sem_Relatorio", TMsgDlgType::mtInformation, mbOK);
}

void TfrmPadraoGrid::sbtAjudaClick(TComponent*) {
    Dialogs().ShowHelp(HelpFile(), HelpContext());
}

void TfrmPadraoGrid::sbtFecharClick(TComponent*) {
    Close();
}

void TfrmPadraoGrid::dbgPadraoKeyPress(TComponent*, char32_t& key) {
    if (key != 13)
        return;
    TDataSetState state = dtsPadrao->State();
    if (!Editing(state))
        return;
    // The key is consumed even when no column follows, so Enter gets no other handling in the grid
    // during editing.
    key = 0;
    // Looks only to the right and skips hidden columns. With four columns and number 2 hidden,
    // Enter goes from 1 to 3; on 3 the loop finds nothing and the selection stays.
    for (int col = dbgPadrao->SelectedIndex() + 1; col < dbgPadrao->Columns().Count(); ++col) {
        if (!dbgPadrao->Columns()[col].Visible())
            continue;
        dbgPadrao->SetSelectedIndex(col);
        return;
    }
}
