#pragma once
// TReportsRoom: the screen's reports. The print button (the base screen's sbtImprimir) opens
// the cancelled flight plans report form; that form, its creation and what the print button
// does on this screen belong here. Nothing of it is on the screen's own pages, so the room
// builds no control.
#include "module/screen_room.h"

class ATE_PACKAGE_API TReportsRoom : public TScreenRoom {
public:
    explicit TReportsRoom(TfrmAlteraPlano& screen) : TScreenRoom(screen) {}
    const char* RoomName() const override { return "reports"; }

    // What the screen's print button does: the report form, modally, from the login branch.
    void ImprimeRelatorio();

protected:
    void Build() override {}
};
