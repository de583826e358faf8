// The screen's frame: window, toolbar, menus, page control and the server connection, and the
// building of the rooms in their order.
#include "module/frm_altera_plano.h"

#include "module/globals.h"

TfrmAlteraPlano::TfrmAlteraPlano(TComponent* owner, std::string name)
    : TfrmPadraoGrid(owner, std::move(name)), TPlanRoom(*this), TForecastPage(*this),
      TServicesPage(*this), TFlightPage(*this), TOperationsRoom(*this), TReportsRoom(*this) {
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

    CriaBarraEMenus();
    const std::vector<TScreenRoom*> rooms = Rooms();
    CheckRoomOrder(rooms);
    std::vector<TScreenRoom*> built;
    for (TScreenRoom* room : rooms) {
        room->BuildRoom(built);
        built.push_back(room);
    }
    ArrumaBarra();
    LigaRegraComandos();
    // Each page change loads the page's set, once every page is there.
    pgcPadrao->OnChange = [this](TComponent* s) { pgcPadraoChange(s); };
    pgcPadrao->SetActivePage(tshPadrao);
    panNavigator->SetVisible(false);
    SetActiveControl(medSgCia);
}

std::vector<TScreenRoom*> TfrmAlteraPlano::Rooms() {
    // The plan's sets and header first: every page shows one of its sets. The pages in their
    // page order, then the commands and the reports.
    return {static_cast<TPlanRoom*>(this),       static_cast<TForecastPage*>(this),
            static_cast<TServicesPage*>(this),   static_cast<TFlightPage*>(this),
            static_cast<TOperationsRoom*>(this), static_cast<TReportsRoom*>(this)};
}

TfrmAlteraPlano::~TfrmAlteraPlano() {
    // A screen destroyed without being closed (the host going away) must not stay reachable.
    if (frmAlteraPlano == this) {
        frmAlteraPlano = nullptr;
        boStCriado = false;
    }
}

void TfrmAlteraPlano::CriaBarraEMenus() {
    pgcPadrao->SetMultiLine(true);
    // A line after the page items the pages put at the top of the operation menu.
    mnuSepPaginas = &Make<TMenuItem>("mnuSepPaginas");
    mnuSepPaginas->SetCaption("-");
    mnuOperacao->Insert(0, mnuSepPaginas);
}

void TfrmAlteraPlano::ArrumaBarra() {
    // The base has laid the toolbar out with the rooms' buttons in it; the picture the services
    // grid draws sits hidden past the screen code.
    imgObserv = &Make<TImage>("imgObserv");
    imgObserv->SetParent(panMenu);
    imgObserv->SetBounds(ToolbarEnd() + 12, 4, 16, 16);
    imgObserv->Picture().SetSize(16, 16);
    imgObserv->SetVisible(false);
}

void TfrmAlteraPlano::MostraPagina(TTabSheet* page) {
    pgcPadrao->SetActivePage(page);
    pgcPadraoChange(pgcPadrao);
}

void TfrmAlteraPlano::sbtImprimirClick(TComponent*) {
    ImprimeRelatorio();
}
