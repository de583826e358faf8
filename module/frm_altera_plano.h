#pragma once
// TfrmAlteraPlano: the main screen, "Alteração do Plano de Vôo" (ATE01500). One class whose
// handlers live with the subsystem that owns them: the frame and its life cycle here in
// module/, the header and the plan data sets in plan/, the pages' own behaviour in forecast/,
// services/, flight/ and operations/.
#include <string>
#include <vector>

#include "module/host/date_edit.h"
#include "module/host/frm_padrao_grid.h"
#include "module/host/query/adoibquery.h"
#include "module/host/search_button.h"
#include "module/package_export.h"
#include "module/server/net_connection.h"
#include "module/vootrecho.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/data/exceptions.h"
#include "platform/ui/checks.h"
#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/panels.h"

class ATE_PACKAGE_API TfrmAlteraPlano : public TfrmPadraoGrid {
public:
    explicit TfrmAlteraPlano(TComponent* owner, std::string name = "frmAlteraPlano");
    ~TfrmAlteraPlano() override;

    // --- Server connection -------------------------------------------------------------------
    TNetConnection* netAlteraPlanoVoo;

    // --- Toolbar and menus (the base screen's, plus these) --------------------------------------
    TButtonFlat *sbtExcluiVoo, *sbtCancelClass, *sbtCancelServ, *sbtRegeraPlano;
    TImage* imgObserv;
    TMenuItem *mnuPrevPax, *mnuServico, *mnuTrocaPref, *mnuSepPaginas;
    TMenuItem *mnuSepManutencao, *mnuExcluiVoo, *mnuCancelClass, *mnuCancelServ,
        *mnuRegerarPlanodeVoo;

    // --- Header ----------------------------------------------------------------------------
    TPanel* panPlaVooCia;
    TLabel *lblFilial, *lblDtPlan, *lblCia;
    TMaskEdit* medFilial;
    TBtnPesquisa* btpFilial;
    TEdit* edtFilial;
    TDateEditPlus* depPlanoVoo;
    TMaskEdit* medSgCia;
    TBtnPesquisa* btpCia;
    TMaskEdit* medNrVoo;
    TBtnPesquisa* btpVoo;
    TComboBox* cbbTrecho;
    TADOIBQuery* qryFilial;
    TDataSource* dtsFilial;

    // --- Pages (tshPadrao and its grid dbgPadrao come from the base screen) ------------------
    TTabSheet *tshServico, *tshTrocaPref;
    TGroupBox* grbCaracteristica;
    TCheckBox *chbAbast, *chbAtend;
    TBtnPesquisa *btnPesqPrefixo, *btnPesqEquip;

    // --- Data sets and sources ---------------------------------------------------------------
    TClientDataSet *cdsCompanhia, *cdsVoo, *cdsVooTrecho;
    TClientDataSet *cdsPrevisaoPax, *cdsServPlano, *cdsPlanoVoo, *cdsLogPrevPax;
    TClientDataSet *cdsParamComis, *cdsParamComisAux, *cdsPesqCadServico;
    TDataSource *dtsCompanhia, *dtsVoo, *dtsVooTrecho, *dtsPrevPax, *dtsServPlano, *dtsPlanoVoo;

    // --- Life cycle (module/frm_altera_plano_lifecycle.cpp) ------------------------------------
    void FormCreate(TComponent* sender) override;
    void FormActivate(TComponent* sender) override;
    void FormClose(TComponent* sender, TCloseAction& action) override;
    void netAlteraPlanoVooBeforeConnect(TNetConnection& connection);
    void mnuPrevPaxClick(TComponent* sender);
    void mnuServicoClick(TComponent* sender);
    void mnuTrocaPrefClick(TComponent* sender);
    // Page 0 shown and its page change run once; sets boActive.
    void AtivacaoInicialPagina();
    void dtsPadraoStateChange(TDataSource& source) override;

    // --- Header (plan/) --------------------------------------------------------------------
    // Checks of the header fields: an empty field is an error only when `required`; on any
    // failure the focus goes back to the field before the error goes on.
    void vd_Filial(bool required);
    void Vd_CdCia(bool required);
    void Vd_NrVoo(bool required, bool loadSegments);

    void medFilialChange(TComponent* sender);
    void medFilialExit(TComponent* sender);
    void btpFilialBeforePesq(TComponent* sender);
    void btpFilialAfterPesq(TComponent* sender);
    void depPlanoVooDateChange(TComponent* sender);
    void depPlanoVooExit(TComponent* sender);
    void medSgCiaChange(TComponent* sender);
    void medSgCiaExit(TComponent* sender);
    void btpCiaClick(TComponent* sender);
    void medNrVooChange(TComponent* sender);
    void medNrVooExit(TComponent* sender);
    void medNrVooKeyPress(TComponent* sender, char32_t& key);
    void btpVooClick(TComponent* sender);
    void cdsVooTrechoAfterOpen(TClientDataSet& dataSet);
    void panPlaVooCiaEnter(TComponent* sender);
    void panPlaVooCiaExit(TComponent* sender);
    void pgcPadraoChange(TComponent* sender);
    void ColoreVooTrecho();
    // Every header control disabled while a plan set is being edited or inserted; enabled
    // otherwise, the branch field and its search button only while ModuFili is false.
    void TravaCabecalho();

    // The segment of the selected list entry; nullptr when the list has none selected.
    TVOOTRECHO* TrechoSelecionado() const;
    // The header's plan date as a server argument (null without a date).
    Variant DataPlano() const;
    // A method of the server object, its result passed through CheckResultServ.
    Variant Chama(const std::string& method, const std::vector<TCallArg>& args);

    // The menu entry and toolbar button of one of this screen's own commands, together.
    void HabilitaComando(TMenuItem* entry, bool enabled);

private:
    void CriaCabecalho();       // plan/header_panel.cpp
    void CriaConjuntosPlano();  // plan/plan_datasets.cpp
    void CriaPaginas();         // module/frm_altera_plano_frame.cpp
    void CriaBarraEMenus();     // module/frm_altera_plano_frame.cpp
    void HabilitaItensPagina(); // the three page items follow the segment list
};

// The originating host screen, checked to be still one of the application's forms; raises
// when there is none.
TForm& FormOrigem();
// A component of the originating screen by name; raises naming it when it is missing.
TComponent& ComponenteOrigem(const std::string& name);
template <class T> T& ComponenteOrigem(const std::string& name, const char* kind) {
    if (auto* found = dynamic_cast<T*>(&ComponenteOrigem(name)))
        return *found;
    throw Exception("The component '" + name + "' of the screen that opened this one is not " +
                    kind);
}
