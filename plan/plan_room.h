#pragma once
// TPlanRoom: the header (branch, plan date, airline, flight, segment) and the plan's data sets,
// with their checks, searches, segment list and the loading of the selected segment's plan.
// The pages bind to these sets; the page change loads the set of the page shown.
#include <string>
#include <vector>

#include "module/host/date_edit.h"
#include "module/host/query/adoibquery.h"
#include "module/host/search_button.h"
#include "module/screen_room.h"
#include "module/vootrecho.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/ui/combobox.h"
#include "platform/ui/edit.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/label.h"
#include "platform/ui/panels.h"

class ATE_PACKAGE_API TPlanRoom : public TScreenRoom {
public:
    explicit TPlanRoom(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
    const char* RoomName() const override { return "plan"; }

    // --- Header ----------------------------------------------------------------------------
    TPanel* panPlaVooCia = nullptr;
    TLabel *lblFilial = nullptr, *lblDtPlan = nullptr, *lblCia = nullptr;
    TMaskEdit* medFilial = nullptr;
    TBtnPesquisa* btpFilial = nullptr;
    TEdit* edtFilial = nullptr;
    TDateEditPlus* depPlanoVoo = nullptr;
    TMaskEdit* medSgCia = nullptr;
    TBtnPesquisa* btpCia = nullptr;
    TMaskEdit* medNrVoo = nullptr;
    TBtnPesquisa* btpVoo = nullptr;
    TComboBox* cbbTrecho = nullptr;
    TADOIBQuery* qryFilial = nullptr;
    TDataSource* dtsFilial = nullptr;

    // --- Data sets and sources (plan/plan_datasets.cpp) ---------------------------------------
    TClientDataSet *cdsCompanhia = nullptr, *cdsVoo = nullptr, *cdsVooTrecho = nullptr;
    TClientDataSet *cdsPrevisaoPax = nullptr, *cdsServPlano = nullptr, *cdsPlanoVoo = nullptr,
                   *cdsLogPrevPax = nullptr;
    TClientDataSet *cdsParamComis = nullptr, *cdsParamComisAux = nullptr,
                   *cdsPesqCadServico = nullptr;
    TDataSource *dtsCompanhia = nullptr, *dtsVoo = nullptr, *dtsVooTrecho = nullptr,
                *dtsPrevPax = nullptr, *dtsServPlano = nullptr, *dtsPlanoVoo = nullptr;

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
    // The header panel and its controls enabled or not, the branch field and its search button
    // as `branch` says (the command rule decides both, module/command_rule.h).
    void TravaCabecalho(bool enabled, bool branch);

    // True while a plan set (or the data source's set) is being edited or inserted.
    bool PlanoEmEdicao() const;
    // Selects the entry whose text is `route` ("REC - SSA"; the last one when several match);
    // the selection stays as it is when none matches or `route` is empty.
    void SelecionaTrecho(const std::string& route);

    // The segment of the selected list entry; nullptr when the list has none selected.
    TVOOTRECHO* TrechoSelecionado() const;
    // The header's plan date as a server argument (null without a date).
    Variant DataPlano() const;

protected:
    void Build() override;

private:
    void CriaCabecalho(); // plan/header_panel.cpp
};
