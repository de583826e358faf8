#pragma once
// TfrmTrocaEquip: "Troca de Equipamento/Prefixo" (ATE01501), the equipment change dialog. Side
// by side, the services the plan has and those the new aircraft's configuration brings; the
// operator picks a delivery for each new service if he wants, and confirms or refuses.
#include "module/host/frm_roti_geral.h"
#include "module/package_export.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/extctrls.h"

class TfrmAlteraPlano;

class ATE_PACKAGE_API TfrmTrocaEquip : public TfrmRotiGeral {
public:
    TfrmTrocaEquip(TComponent* owner, TfrmAlteraPlano& screen);

    TPanel *Panel1, *Panel3, *Panel2, *Panel4;
    TLabel *lblServAnterior, *lblNovoServ;
    TDBGrid *dbgServAnt, *dbgNovoServ;
    TSplitter* Splitter1;
    TClientDataSet *cdsNovoServ, *cdsNrDelivery, *cdsServAnt;
    TDataSource *dtsNovoServ, *dtsServAnt;

    void FormCreate(TComponent* sender) override;
    void FormActivate(TComponent* sender) override;
    void sbtConfirmaClick(TComponent* sender) override;
    void sbtCancelClick(TComponent* sender) override;
    void FormClose(TComponent* sender, TCloseAction& action) override;
    void FormKeyDown(TComponent* sender, int& key, TShiftState shift) override;
    void FormKeyPress(TComponent* sender, char32_t& key) override;
    void dbgNovoServColExit(TComponent* sender);

    // The delivery numbers picked for the new services, in the configuration's order (null:
    // none).
    std::vector<Variant> EscolhasDelivery();

    // The instance has loaded its data (a later activation loads nothing).
    bool boActive = false;

private:
    TfrmAlteraPlano& frm_;
};
