#pragma once
// TOperationsRoom: the screen's four maintenance commands (delete flight, cancel class, cancel
// service, regenerate the plan's services), each a menu item of the maintenance menu and a
// toolbar button doing what the item does. The commands' handlers and the guards they run
// (the billing period, the operator's confirmation) belong here.
#include <memory>
#include <string>
#include <vector>

#include "module/host/search_button.h"
#include "module/screen_room.h"
#include "operations/maintenance_guards.h"
#include "platform/ui/menus.h"

class ATE_PACKAGE_API TOperationsRoom : public TScreenRoom {
public:
    explicit TOperationsRoom(TfrmAlteraPlano& screen);
    ~TOperationsRoom() override;
    const char* RoomName() const override { return "operations"; }
    // The guards read the header and the plan's data sets.
    std::vector<std::string> RoomNeeds() const override { return {"plan"}; }

    TButtonFlat *sbtExcluiVoo = nullptr, *sbtCancelClass = nullptr, *sbtCancelServ = nullptr,
                *sbtRegeraPlano = nullptr;
    TMenuItem *mnuSepManutencao = nullptr, *mnuExcluiVoo = nullptr, *mnuCancelClass = nullptr,
              *mnuCancelServ = nullptr, *mnuRegerarPlanodeVoo = nullptr;

    // The billed quantity of the flight's deliveries, as the billed-services guard reads it.
    TClientDataSet* cdsServFatur = nullptr;

    // The menu entry and toolbar button of one of this screen's own commands, together.
    void HabilitaComando(TMenuItem* entry, bool enabled);

    // The maintenance guards every change of stored plan data passes (TMaintenanceGuards says
    // what each one does). They work on the header and the plan's data sets as they are now.
    bool Vd_PeriodoFaturamento(TClientDataSet* dataSet);
    void verificaNFsGeradas(bool currentClassOnly);
    void ValidaServFat();
    TMaintenanceGuards& Guards() { return *guards_; }

    // --- The plan-wide commands (operations/plan_commands.cpp) ----------------------------------
    // Deletes the flight's plan: invoices, breakdown, past plan, the deadline before take-off
    // (asked), the billing lock, the question; then the server's deletion, the active page read
    // again and the header back to the airline's entry.
    void sbtExcluiVooClick(TComponent* sender);
    // Regenerates the plan's services for every class of the forecast: invoices, the question,
    // the billing lock; the server's answer replaces the services and the forecast. A refusal
    // shows the message the server names and leaves both sets as they were.
    void mnuRegerarPlanodeVooClick(TComponent* sender);
    // The verify command: the active page's set read again for the selected segment (nothing
    // without one), the header coloured again.
    void RecarregaPaginaAtiva(TComponent* sender);

protected:
    void Build() override;

private:
    // The moment after which a deletion asks first: the header's plan date at the take-off
    // ("0000" when empty) less the airline's limit hours.
    TDateTime HorarioLimiteExclusao() const;
    std::unique_ptr<TMaintenanceGuards> guards_;
};
