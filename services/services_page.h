#pragma once
// TServicesPage: page 1, "Serviço": the services of the selected segment's plan, and its menu
// item. The services' own handlers (the set's events, the service search, the billing values)
// belong here.
#include "module/screen_room.h"
#include "platform/ui/menus.h"
#include "platform/ui/pages.h"

class ATE_PACKAGE_API TServicesPage : public TScreenRoom {
public:
    explicit TServicesPage(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
    const char* RoomName() const override { return "services"; }
    // Its page comes after the forecast's; it shows the plan's services set.
    std::vector<std::string> RoomNeeds() const override { return {"plan", "forecast"}; }

    TTabSheet* tshServico = nullptr;
    TMenuItem* mnuServico = nullptr;

    void mnuServicoClick(TComponent* sender);

    // The special prices marked for the billing values; the branch's commission parameters.
    void RoomFormCreate() override;
    // The service code takes the host's code picture.
    void RoomFormActivate() override;

protected:
    void Build() override;
};
