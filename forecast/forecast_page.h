#pragma once
// TForecastPage: page 0, "Previsão de Pax": the base screen's grid page (tshPadrao, dbgPadrao)
// over the passenger forecast of the selected segment, and its menu item. The forecast's own
// handlers (the set's events, the grid's keys) belong here.
#include "module/screen_room.h"
#include "platform/ui/menus.h"

class ATE_PACKAGE_API TForecastPage : public TScreenRoom {
public:
    explicit TForecastPage(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
    const char* RoomName() const override { return "forecast"; }
    // It shows the plan's forecast set.
    std::vector<std::string> RoomNeeds() const override { return {"plan"}; }

    TMenuItem* mnuPrevPax = nullptr;

    void mnuPrevPaxClick(TComponent* sender);

protected:
    void Build() override;
};
