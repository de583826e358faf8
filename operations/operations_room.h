#pragma once
// TOperationsRoom: the screen's four maintenance commands (delete flight, cancel class, cancel
// service, regenerate the plan's services), each a menu item of the maintenance menu and a
// toolbar button doing what the item does. The commands' handlers and the guards they run
// (the billing period, the operator's confirmation) belong here.
#include "module/host/search_button.h"
#include "module/screen_room.h"
#include "platform/ui/menus.h"

class ATE_PACKAGE_API TOperationsRoom : public TScreenRoom {
public:
    explicit TOperationsRoom(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
    const char* RoomName() const override { return "operations"; }

    TButtonFlat *sbtExcluiVoo = nullptr, *sbtCancelClass = nullptr, *sbtCancelServ = nullptr,
                *sbtRegeraPlano = nullptr;
    TMenuItem *mnuSepManutencao = nullptr, *mnuExcluiVoo = nullptr, *mnuCancelClass = nullptr,
              *mnuCancelServ = nullptr, *mnuRegerarPlanodeVoo = nullptr;

    // The menu entry and toolbar button of one of this screen's own commands, together.
    void HabilitaComando(TMenuItem* entry, bool enabled);

protected:
    void Build() override;
};
