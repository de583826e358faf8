#pragma once
// TfrmRelVooCan: the parameters of the cancelled flight plans report (screen "ATE01502",
// report code "Ate015"): the branch, the range of plan dates, all airlines or a chosen list,
// and the kinds of cancellation. The base report form prints, previews, saves and edits it.
#include <string>

#include "module/host/date_edit.h"
#include "module/host/frm_dados_ger_rel.h"
#include "module/host/query/adoibquery.h"
#include "module/host/search_button.h"
#include "module/package_export.h"
#include "platform/data/datasource.h"
#include "platform/ui/checks.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/panels.h"

class ATE_PACKAGE_API TfrmRelVooCan : public TfrmDadosGerRel {
public:
    TfrmRelVooCan(TComponent* owner, std::string name = "frmRelVooCan");

    TPanel* panParametros;
    TLabel* lblFilial;
    TMaskEdit* medCdFilial;
    TBtnPesquisa* btpFilial;
    TEdit* edtNmFilial;
    TGroupBox* grbDataPV;
    TLabel *lblDtIniPV, *lblDtFinPV;
    TDateEditPlus *depDtIniPV, *depDtFinPV;
    TGroupBox* grbCompanhia;
    TRadioButton *rbtTCia, *rbtLCia;
    TBtnPesquisa* btpCia;
    TGroupBox* grbSituacao;
    TCheckBox *ckbCancel, *ckbCanCob; // each carries its number in Tag
    TADOIBQuery *qryFilial, *qryCompanhia;
    TDataSource *dtsFilial, *dtsCompanhia__;

    // The codes the airline list returned ("0001,0003"), empty until one is chosen.
    const std::string& ChosenAirlines() const { return stCdCia_; }

    void FormCreate(TComponent* sender) override;
    void FormActivate(TComponent* sender) override;
    void FormClose(TComponent* sender, TCloseAction& action) override;
    void Vd_Filial(bool required);
    void medCdFilialChange(TComponent* sender);
    void medCdFilialExit(TComponent* sender);
    void btpFilialBeforePesq(TComponent* sender);
    void btpFilialAfterPesq(TComponent* sender);
    void depDtIniPVExit(TComponent* sender);
    void rbtLCiaClick(TComponent* sender);
    void btpCiaClick(TComponent* sender);
    void ckbCancelClick(TComponent* sender);
    void ckbCanCobClick(TComponent* sender);
    void sbtPrintClick(TComponent* sender) override;
    void sbtPreviewClick(TComponent* sender) override;
    void sbtSalvarComoClick(TComponent* sender) override;
    void sbtReportEditClick(TComponent* sender) override;
    void rpddPadraoBeforeGetQueryParams(TReportParams& parameters) override;

private:
    void CheckOutput(); // the checks of print, preview and save as, in their order
    void CheckDates();  // the validity check of both dates
    std::string stCdCia_;
};

// The unit's state: the form while it exists.
namespace Cli_ate01502 {
extern ATE_PACKAGE_API TfrmRelVooCan* frmRelVooCan;
extern ATE_PACKAGE_API bool boStCriado;
} // namespace Cli_ate01502

// Shows the report form modally, creating it when needed (the main screen's print button).
ATE_PACKAGE_API void CriaRelVooCan();
