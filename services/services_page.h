#pragma once
// TServicesPage: page 1, "Serviço": the services of the selected segment's plan, and its menu
// item. The services' own handlers belong here:
//   services_page.cpp    the page's layout, its grid and its result sets;
//   quantity_strip.cpp   the proportion strip and the derived quantities, and the two fills of a
//                        new row (from the catalog, from the flight's services);
//   service_entry.cpp    the set's events: defaults, edit checks, validation, posting and reload;
//   service_removal.cpp  cancelling and deleting a service;
//   services_grid.cpp    the grid's painting, keys and the three searches.
#include <string>

#include "module/screen_room.h"
#include "platform/data/dataset.h"
#include "platform/data/datasource.h"
#include "platform/ui/combobox.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/label.h"
#include "platform/ui/menus.h"
#include "platform/ui/pages.h"
#include "platform/ui/panels.h"

class TADOIBQuery;

class ATE_PACKAGE_API TServicesPage : public TScreenRoom {
public:
    explicit TServicesPage(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
    const char* RoomName() const override { return "services"; }
    // Its page comes after the forecast's; it shows the plan's services set.
    std::vector<std::string> RoomNeeds() const override { return {"plan", "forecast"}; }

    TTabSheet* tshServico = nullptr;
    TMenuItem* mnuServico = nullptr;

    // --- The page -------------------------------------------------------------------------------
    TDBGrid* dbgServPlanoLog = nullptr;
    TPanel* panProp = nullptr;
    TLabel* lblProporcao = nullptr;
    TComboBox* cbbProporcao = nullptr;
    TPanel *panPropFixa = nullptr, *panLoading = nullptr;
    TDBEdit *dbePropFixa = nullptr, *dbeLoading = nullptr;
    TLabel* lblPercLoading = nullptr;
    TLabel* lblPassageiro = nullptr;
    TDBEdit* dbeNmPassageiro = nullptr;
    TSplitter *splProp = nullptr, *splComent = nullptr;
    TGroupBox* grbComent = nullptr;
    TDBMemo* dbmComent = nullptr;

    // --- Result sets of the server's answers ----------------------------------------------------
    TClientDataSet *cdsCalculaQuant = nullptr, *cdsQtdePax = nullptr, *cdsGerCodigo = nullptr,
                   *cdsTestaServ = nullptr, *cdsPesqSerVoo = nullptr;
    TDataSource *dtsPesqCadServico = nullptr, *dtsPesqSerVoo = nullptr;
    // The airline's price tables and the variable proportion bands, read by the screen itself.
    TADOIBQuery *qryTabPrecoSe = nullptr, *qryPropServico = nullptr;

    void mnuServicoClick(TComponent* sender);

    // The special prices marked for the billing values; the branch's commission parameters.
    void RoomFormCreate() override;
    // The service code takes the host's code picture.
    void RoomFormActivate() override;

    // --- Quantities (quantity_strip.cpp) --------------------------------------------------------
    // panLoading shown exactly for list position 3, panPropFixa for position 1.
    void AplicaPainelProporcao();
    void cbbProporcaoChange(TComponent* sender);
    void dbePropFixaExit(TComponent* sender);
    void dbeLoadingExit(TComponent* sender);
    // QTSESOLICSP, QTSERVFIXSP and QTSESBYPRSP: to bill and to produce; QTCORTSERVSP: to produce.
    void cdsServPlanoQuantidadeChange(TField& field);
    void cdsServPlanoQTCORTSERVSPChange(TField& field);
    void Joga_Valores_Cad();
    void Joga_Valores_Serv();

    // --- Entry and posting (service_entry.cpp)
    // ----------------------------------------------------
    void TestaTabPrecoSe();
    void Vd_CdServico(bool required);
    void cdsServPlanoBeforeInsert(TClientDataSet& dataSet);
    void cdsServPlanoNewRecord(TClientDataSet& dataSet);
    void cdsServPlanoCodigoChange(TField& field); // CDSERVICO and CDARVSERV
    void cdsServPlanoDSSERVICOChange(TField& field);
    void cdsServPlanoIDTIPSCBOSPChange(TField& field);
    void cdsServPlanoBeforeEdit(TClientDataSet& dataSet);
    void cdsServPlanoAfterEdit(TClientDataSet& dataSet);
    void cdsServPlanoBeforePost(TClientDataSet& dataSet);
    void cdsServPlanoAfterPost(TClientDataSet& dataSet);
    void cdsServPlanoAfterScroll(TClientDataSet& dataSet);
    // The code column takes typing only on a new row and shows its button while a row is
    // changed; the strip's controls work when there are rows or one is being inserted.
    void dtsServPlanoStateChange(TDataSource& source);

    // --- Cancellation and deletion (service_removal.cpp) ----------------------------------------
    void sbtCancelServClick(TComponent* sender);
    void CancelaServico();
    void ExcluiServico();
    // The grid's deletion: the deletion's checks, question and guards before the row leaves
    // the set; the deletion sent to the server after.
    void cdsServPlanoBeforeDelete(TClientDataSet& dataSet);
    void cdsServPlanoAfterDelete(TClientDataSet& dataSet);

    // --- The grid (services_grid.cpp) ------------------------------------------------------------
    void dbgServPlanoLogDrawColumnCell(TComponent* sender, const TRect& rect, int dataCol,
                                       TColumn& column, TGridDrawState state);
    void dbgServPlanoLogKeyPress(TComponent* sender, char32_t& key);
    void dbgServPlanoLogKeyDown(TComponent* sender, int& key, TShiftState shift);
    void dbgServPlanoLogEditButtonClick(TComponent* sender);
    void dbgServPlanoLogColExit(TComponent* sender);

protected:
    void Build() override;

private:
    // The thirteen row values CalculaQuantidades takes, the answer loaded into cdsCalculaQuant.
    void CalculaDaLinha(int busyKind);
    // GetGerCodigo for the segment, into cdsGerCodigo; GetQtdePax for the row's class.
    void GeraItem();
    void BuscaQtdePax();
    // The stop of a check: focus on the field's control, its catalog text as an error.
    [[noreturn]] void ParaNoCampo(const std::string& field, const std::string& message);
    // SetServPlano with the set's pending changes; the answer reloads services and forecast.
    void EnviaServicos();
    void MostraPassageiro();
    // Steps 1 to 5 of a deletion: false when the operator answered No to a question.
    bool ConfirmaExclusao();
    void CriaConjuntosServico(); // services_page.cpp
    void CriaPagina();           // services_page.cpp
    // The code column is the selected one and the row is being edited or inserted.
    bool NaColunaDoCodigo() const;
};

// Rounding to a whole number as the services page does it: to the nearest, a half to even.
ATE_PACKAGE_API double ArredondaPar(double value);
