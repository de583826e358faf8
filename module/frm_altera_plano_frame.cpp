// The screen's frame: window, toolbar, menus, pages and the server connection. The header and
// the data sets are built by plan/.
#include "module/frm_altera_plano.h"

#include "module/globals.h"

TfrmAlteraPlano::TfrmAlteraPlano(TComponent* owner, std::string name)
    : TfrmPadraoGrid(owner, std::move(name)) {
    SetCaption("Alteração do Plano de Vôo");
    SetFormStyle(TFormStyle::fsMDIChild);
    SetBounds(342, 171, 645, 433);
    SetHelpFile("Atehelp.hlp");
    SetHelpContext(10101500);
    SetScreenCode("ATE01500");
    msgPadrao->SetCatalog("msgPadrao");

    netAlteraPlanoVoo = &Make<TNetConnection>("netAlteraPlanoVoo");
    netAlteraPlanoVoo->OnBeforeConnect = [this](TNetConnection& c) {
        netAlteraPlanoVooBeforeConnect(c);
    };

    CriaConjuntosPlano();
    CriaBarraEMenus();
    CriaCabecalho();
    CriaPaginas();
    dtsPadrao->SetDataSet(cdsPrevisaoPax);
    panNavigator->SetVisible(false);
    SetActiveControl(medSgCia);
}

TfrmAlteraPlano::~TfrmAlteraPlano() {
    // A screen destroyed without being closed (the host going away) must not stay reachable.
    if (frmAlteraPlano == this) {
        frmAlteraPlano = nullptr;
        boStCriado = false;
    }
}

void TfrmAlteraPlano::CriaBarraEMenus() {
    // Toolbar: the base's command buttons, this screen's four, then print, help and close.
    auto button = [this](const char* name, const char* hint) {
        TButtonFlat* b = &Make<TButtonFlat>(name);
        b->SetParent(panMenu);
        b->SetHint(hint);
        b->SetShowHint(true);
        b->SetEnabled(false);
        return b;
    };
    sbtExcluiVoo = button("sbtExcluiVoo", "Excluir Vôo");
    sbtCancelClass = button("sbtCancelClass", "Cancelar Classe");
    sbtCancelServ = button("sbtCancelServ", "Cancelar Serviço");
    sbtRegeraPlano = button("sbtRegeraPlano", "Regerar Serviços do Plano de Vôo");
    for (TControl* last : {static_cast<TControl*>(sbtImprimir), static_cast<TControl*>(sbtAjuda),
                           static_cast<TControl*>(sbtFechar), static_cast<TControl*>(lblTela)}) {
        last->SetParent(nullptr);
        last->SetParent(panMenu);
    }
    int left = 2;
    for (TControl* c : panMenu->ChildControls()) {
        if (c == lblTela)
            continue;
        c->SetBounds(left, 2, 21, 21);
        left += 22;
    }
    lblTela->SetBounds(left + 8, 6, 60, 13);

    imgObserv = &Make<TImage>("imgObserv");
    imgObserv->SetParent(panMenu);
    imgObserv->SetBounds(left + 80, 4, 16, 16);
    imgObserv->Picture().SetSize(16, 16);
    imgObserv->SetVisible(false);

    // Menus: the page items and a line at the top of the operation menu; a line and the four
    // maintenance items, disabled, at the end of the maintenance menu.
    auto item = [this](const char* name, const char* caption) {
        TMenuItem* i = &Make<TMenuItem>(name);
        i->SetCaption(caption);
        return i;
    };
    mnuPrevPax = item("mnuPrevPax", "&Previsão de Pax");
    mnuServico = item("mnuServico", "&Serviço");
    mnuTrocaPref = item("mnuTrocaPref", "&Troca de Prefixo e Horário/Cancelamento");
    mnuSepPaginas = item("mnuSepPaginas", "-");
    mnuOperacao->Insert(0, mnuPrevPax);
    mnuOperacao->Insert(1, mnuServico);
    mnuOperacao->Insert(2, mnuTrocaPref);
    mnuOperacao->Insert(3, mnuSepPaginas);
    mnuPrevPax->OnClick = [this](TComponent* s) { mnuPrevPaxClick(s); };
    mnuServico->OnClick = [this](TComponent* s) { mnuServicoClick(s); };
    mnuTrocaPref->OnClick = [this](TComponent* s) { mnuTrocaPrefClick(s); };

    mnuSepManutencao = item("mnuSepManutencao", "-");
    mnuExcluiVoo = item("mnuExcluiVoo", "E&xcluir Vôo");
    mnuCancelClass = item("mnuCancelClass", "Cance&la Classe");
    mnuCancelServ = item("mnuCancelServ", "Cancela Se&rviço");
    mnuRegerarPlanodeVoo = item("mnuRegerarPlanodeVoo", "Re&gerar Serviços do Plano de Vôo");
    mnuManutencao->Add(mnuSepManutencao);
    // Each button does what its menu item does, whatever handler the item carries by then.
    for (auto [entry, b] : {std::pair{mnuExcluiVoo, sbtExcluiVoo},
                            {mnuCancelClass, sbtCancelClass},
                            {mnuCancelServ, sbtCancelServ},
                            {mnuRegerarPlanodeVoo, sbtRegeraPlano}}) {
        mnuManutencao->Add(entry);
        entry->SetEnabled(false);
        b->OnClick = [entry = entry](TComponent* s) {
            if (entry->OnClick)
                entry->OnClick(s);
        };
    }
}

void TfrmAlteraPlano::HabilitaComando(TMenuItem* entry, bool enabled) {
    entry->SetEnabled(enabled);
    TSpeedButton* button = entry == mnuExcluiVoo           ? sbtExcluiVoo
                           : entry == mnuCancelClass       ? sbtCancelClass
                           : entry == mnuCancelServ        ? sbtCancelServ
                           : entry == mnuRegerarPlanodeVoo ? sbtRegeraPlano
                                                           : ButtonOf(entry);
    if (button)
        button->SetEnabled(enabled);
}

void TfrmAlteraPlano::CriaPaginas() {
    pgcPadrao->SetMultiLine(true);
    pgcPadrao->OnChange = [this](TComponent* s) { pgcPadraoChange(s); };
    tshPadrao->SetCaption("Previsão de Pax");
    tshServico = &Make<TTabSheet>("tshServico");
    tshServico->SetCaption("Serviço");
    tshServico->SetPageControl(pgcPadrao);
    tshTrocaPref = &Make<TTabSheet>("tshTrocaPref");
    tshTrocaPref->SetCaption("Troca de Prefixo e Horário / Cancelamento");
    tshTrocaPref->SetPageControl(pgcPadrao);
    pgcPadrao->SetActivePage(tshPadrao);

    // Page 2 pieces the header drives: the prefix and equipment searches and the segment's
    // supply and service flags.
    btnPesqEquip = &Make<TBtnPesquisa>("btnPesqEquip");
    btnPesqEquip->SetParent(tshTrocaPref);
    btnPesqEquip->SetTitle("Equipamento");
    btnPesqEquip->SetBounds(120, 24, 21, 21);
    btnPesqPrefixo = &Make<TBtnPesquisa>("btnPesqPrefixo");
    btnPesqPrefixo->SetParent(tshTrocaPref);
    btnPesqPrefixo->SetTitle("Prefixo");
    btnPesqPrefixo->SetBounds(120, 64, 21, 21);
    grbCaracteristica = &Make<TGroupBox>("grbCaracteristica");
    grbCaracteristica->SetParent(tshTrocaPref);
    grbCaracteristica->SetCaption("Característica");
    grbCaracteristica->Font().SetBold(true);
    grbCaracteristica->SetBounds(420, 8, 200, 60);
    chbAbast = &Make<TCheckBox>("chbAbast");
    chbAbast->SetParent(grbCaracteristica);
    chbAbast->SetCaption("Abastecimento");
    chbAbast->SetBounds(8, 16, 100, 17);
    chbAbast->SetEnabled(false);
    chbAtend = &Make<TCheckBox>("chbAtend");
    chbAtend->SetParent(grbCaracteristica);
    chbAtend->SetCaption("Atendimento");
    chbAtend->SetBounds(8, 36, 100, 17);
    chbAtend->SetEnabled(false);
}
