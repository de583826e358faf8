#pragma once
// TFlightPage: page 2, "Troca de Prefixo e Horário / Cancelamento": the selected segment's plan
// (prefix, equipment, times, cancellation), the prefix and equipment searches, the segment's
// supply and service flags, and its menu item. The flight's own handlers (the plan set's events,
// the prefix and equipment changes) belong here.
#include <map>
#include <string>

#include "module/host/date_edit.h"
#include "module/host/query/adoibquery.h"
#include "module/host/search_button.h"
#include "module/screen_room.h"
#include "platform/data/dataset.h"
#include "platform/ui/checks.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/edit.h"
#include "platform/ui/label.h"
#include "platform/ui/menus.h"
#include "platform/ui/pages.h"
#include "platform/ui/panels.h"

class TfrmTrocaEquip;

class ATE_PACKAGE_API TFlightPage : public TScreenRoom {
public:
    explicit TFlightPage(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
    const char* RoomName() const override { return "flight"; }
    // Its page comes after the services'; it shows the plan's flight set.
    std::vector<std::string> RoomNeeds() const override { return {"plan", "services"}; }

    TTabSheet* tshTrocaPref = nullptr;
    TMenuItem* mnuTrocaPref = nullptr;
    TBtnPesquisa *btnPesqPrefixo = nullptr, *btnPesqEquip = nullptr;
    TGroupBox* grbCaracteristica = nullptr;
    TCheckBox *chbAbast = nullptr, *chbAtend = nullptr;

    // --- Flight data controls, in tab order ---------------------------------------------------
    TEdit *edtSgEquip = nullptr, *edtDsEquip = nullptr;
    TDBEdit *dbeSgPrefixo = nullptr, *dbeCdPosPista = nullptr;
    TDBDateEditPlus* depDtAbastPla = nullptr;
    TGroupBox* grbHorario = nullptr;
    TDBEdit *dbePouso = nullptr, *dbeDeco = nullptr, *dbeKdtPouso = nullptr, *dbekdtDeco = nullptr;
    TGroupBox* grbSituacao = nullptr;
    TRadioButton *rdbPendente = nullptr, *rdbAtendido = nullptr, *rdbCancelado = nullptr,
                 *rdbCancCob = nullptr;
    TGroupBox* grbObsPlanoVoo = nullptr;
    TDBMemo* dbmTxobsusrpv = nullptr;

    // --- Auxiliary queries and answers ---------------------------------------------------------
    TADOIBQuery *qryEquip = nullptr, *qryPrefixo = nullptr, *qryVooTrechoAux = nullptr;
    TDataSource *dtsEquip = nullptr, *dtsPrefixo = nullptr;
    TClientDataSet *cdsTestaDelivery = nullptr, *cdsValidaQtPax = nullptr, *cdsMischand = nullptr;

    void mnuTrocaPrefClick(TComponent* sender);

    // --- Showing and editing the row ----------------------------------------------------------
    void cdsPlanoVooAfterScroll(TClientDataSet& dataSet);
    void cdsPlanoVooAfterCancel(TClientDataSet& dataSet);
    void edtSgEquipChange(TComponent* sender);
    void edtSgEquipExit(TComponent* sender);
    void Vd_SgEquip(bool required);
    void btnPesqEquipClick(TComponent* sender);
    void dbeSgPrefixoChange(TComponent* sender);
    void dbeSgPrefixoExit(TComponent* sender);
    void btnPesqPrefixoClick(TComponent* sender);
    // The time check of one of the four time fields (by field name).
    void Valida_Hora(const std::string& field);

    // --- The post -------------------------------------------------------------------------------
    void cdsPlanoVooBeforePost(TClientDataSet& dataSet);
    void cdsPlanoVooAfterPost(TClientDataSet& dataSet);
    // The movement date of the row being posted, by the segment's rule.
    void AjustaDataMovimento();
    // The reconfiguration of the services for the new aircraft (returns, or aborts the post).
    void TrocaEquipamento();
    void AplicaConfigServicos(const std::string& kind);
    // The equipment change dialog, modal: the operator's answer.
    bool CriaTrocaEquiPref();

    // --- Flight cancellation ------------------------------------------------------------------
    void rdbCanceladoClick(TComponent* sender);
    void rdbCancCobClick(TComponent* sender);

    // The equipment change dialog while it exists, and the operator's answer in it.
    TfrmTrocaEquip* frmTrocaEquip = nullptr;
    bool boIdCriado = false;
    bool boConfirma = false;
    // The delivery numbers the operator picked in it for the new services, in their order.
    std::vector<Variant> escolhasDelivery;

protected:
    void Build() override;

private:
    void BuildControls(); // flight/flight_controls.cpp
    void BuildQueries();  // flight/flight_controls.cpp
    void AbreEquip(const std::string& abbreviation);
    void AbrePrefixo(const std::string& prefix, const std::string& all);
    void CancelaPlano(const std::string& kind, const std::string& bareKey);
    // The flight row's values when its edit began (the old aircraft, the row as read).
    std::map<std::string, Variant> lidos_;
};
