#pragma once
// TFlightPage: page 2, "Troca de Prefixo e Horário / Cancelamento": the selected segment's plan
// (prefix, equipment, times, cancellation), the prefix and equipment searches, the segment's
// supply and service flags, and its menu item. The flight's own handlers (the plan set's events,
// the prefix and equipment changes) belong here.
#include "module/host/search_button.h"
#include "module/screen_room.h"
#include "platform/ui/checks.h"
#include "platform/ui/menus.h"
#include "platform/ui/pages.h"
#include "platform/ui/panels.h"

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

    void mnuTrocaPrefClick(TComponent* sender);

protected:
    void Build() override;
};
