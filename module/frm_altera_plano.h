#pragma once
// TfrmAlteraPlano: the main screen, "Alteração do Plano de Vôo" (ATE01500). The frame and its
// life cycle are here in module/; the header and the plan data sets in plan/, each page in its
// folder (forecast/, services/, flight/), the maintenance commands in operations/, the reports
// in reports/.
#include <string>
#include <vector>

#include "flight/flight_page.h"
#include "forecast/forecast_page.h"
#include "module/host/frm_padrao_grid.h"
#include "module/package_export.h"
#include "module/server/net_connection.h"
#include "operations/operations_room.h"
#include "plan/plan_room.h"
#include "platform/data/exceptions.h"
#include "platform/ui/extctrls.h"
#include "reports/reports_room.h"
#include "services/services_page.h"

// The screen is its frame (window, toolbar, menus, page control, server connection, life cycle)
// and its rooms, one per subsystem, each a base of the screen so that its members are the
// screen's. Rooms() is the order they are built in (module/screen_room.h).
class ATE_PACKAGE_API TfrmAlteraPlano : public TfrmPadraoGrid,
                                        public TPlanRoom,
                                        public TForecastPage,
                                        public TServicesPage,
                                        public TFlightPage,
                                        public TOperationsRoom,
                                        public TReportsRoom {
public:
    explicit TfrmAlteraPlano(TComponent* owner, std::string name = "frmAlteraPlano");
    ~TfrmAlteraPlano() override;

    // The rooms in the order the screen builds them.
    std::vector<TScreenRoom*> Rooms();

    // --- Server connection -------------------------------------------------------------------
    TNetConnection* netAlteraPlanoVoo;

    // --- Toolbar and menus (the base screen's, the rooms' commands, plus these) ----------------
    TImage* imgObserv;
    TMenuItem* mnuSepPaginas;

    // --- Life cycle (module/frm_altera_plano_lifecycle.cpp) ------------------------------------
    void FormCreate(TComponent* sender) override;
    void FormActivate(TComponent* sender) override;
    void FormClose(TComponent* sender, TCloseAction& action) override;
    void netAlteraPlanoVooBeforeConnect(TNetConnection& connection);
    // Page 0 shown and its page change run once; sets boActive.
    void AtivacaoInicialPagina();
    // The key of the row chosen on the originating screen into the header and that segment's
    // plan loaded ("PROGRAMA": the flight programme, "ATE01500": the generated flights). A plan
    // being edited is kept: the screen says why and changes nothing.
    void PreencheDaOrigem(const std::string& context);

    // --- Commands (module/frm_altera_plano_commands.cpp) ---------------------------------------
    // Which commands, pages and header controls may be used now (module/command_rule.h): the
    // base screen's own state step, then the screen's rule. Run on every state change and new
    // current row of dtsPadrao and of the plan's sets, and when the segment list changes.
    void HabilitaComandos();
    void dtsPadraoStateChange(TDataSource& source) override;
    void dtsPadraoDataChange(TDataSource& source, TField* field) override;
    // The print button opens the cancelled flight plans report (reports room).
    void sbtImprimirClick(TComponent* sender) override;
    // Alter: the base screen's step; the focus goes to the passengers on the forecast page, to
    // the equipment on the flight page.
    void sbtAlterarClick(TComponent* sender) override;
    // Delete: the forecast page deletes the current class (ExcluiPrevPax), the services page the
    // current service (ExcluiServico), the flight page nothing.
    void sbtExcluirClick(TComponent* sender) override;
    // Include: the base screen's step; on the services page the code column, the price-table
    // check and the billed-services guard; the base screen's step again.
    void sbtIncluirClick(TComponent* sender) override;
    // Confirm: the base screen's step with the services' code change handler detached, attached
    // again however the step ends.
    void sbtConfirmarClick(TComponent* sender) override;
    // Verify: the active page's set read again for the selected segment (operations room).
    void sbtVerificarClick(TComponent* sender) override;
    // The base screen's keys, then the forecast's stand-by filter.
    void dbgPadraoKeyPress(TComponent* sender, char32_t& key) override;

    // The page shown, and its page change run (the page menu items).
    void MostraPagina(TTabSheet* page);
    // A method of the server object, its result passed through CheckResultServ.
    Variant Chama(const std::string& method, const std::vector<TCallArg>& args);

private:
    friend class TPlanRoom;
    void CriaConjuntosPlano(); // plan/plan_datasets.cpp, built by the plan room
    void CriaBarraEMenus();    // before the rooms: what they add to
    void ArrumaBarra();        // after the rooms: the hidden picture past the toolbar
    // The plan's sources re-run the command rule on every new current row.
    void LigaRegraComandos();
    bool comandosProntos_ = false; // the rule runs once every room is built
};

// Shown when the screen is opened from another one while a plan is being edited.
inline constexpr const char* kMsgEdicaoPendente =
    "Há uma alteração em andamento neste plano de vôo. Confirme ou cancele a alteração antes "
    "de abrir outro plano; a chave do cabeçalho foi mantida.";

// The originating host screen, checked to be still one of the application's forms; raises
// when there is none.
TForm& FormOrigem();
// A component of the originating screen by name; raises naming it when it is missing.
TComponent& ComponenteOrigem(const std::string& name);
template <class T> T& ComponenteOrigem(const std::string& name, const char* kind) {
    if (auto* found = dynamic_cast<T*>(&ComponenteOrigem(name)))
        return *found;
    throw Exception("O componente \"" + name + "\" da tela de origem não é " + kind + ".");
}
