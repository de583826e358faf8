#pragma once
// TScreenRoom: one subsystem's part of the main screen. A room builds its controls, binds its
// data sets and wires its handlers; the screen derives from every room, so a room's members are
// the screen's members (frmAlteraPlano->medSgCia, frm.cdsPrevisaoPaxBeforePost) without a
// forwarding line in the screen's header.
//
// The screen builds its rooms in the order TfrmAlteraPlano::Rooms() writes down. A room names
// the rooms it needs built before it (its pages come after theirs, it binds their data sets);
// CheckRoomOrder refuses an order that breaks one of those needs.
#include <string>
#include <vector>

#include "module/package_export.h"

class TfrmAlteraPlano;

class ATE_PACKAGE_API TScreenRoom {
public:
    TScreenRoom(const TScreenRoom&) = delete;
    TScreenRoom& operator=(const TScreenRoom&) = delete;

    virtual const char* RoomName() const = 0;
    // The rooms built before this one, by name.
    virtual std::vector<std::string> RoomNeeds() const { return {}; }
    bool RoomBuilt() const { return built_; }
    // Builds the room once; raises when a room it needs is not built yet.
    void BuildRoom(const std::vector<TScreenRoom*>& builtBefore);

    // The screen's life cycle as each room takes part in it, in the rooms' order: on creation
    // once the server is connected, and on every activation before the first-activation steps.
    virtual void RoomFormCreate() {}
    virtual void RoomFormActivate() {}

protected:
    explicit TScreenRoom(TfrmAlteraPlano& screen) : frm(screen) {}
    virtual ~TScreenRoom() = default;
    virtual void Build() = 0;

    // The screen the room is part of: the frame's members and the other rooms.
    TfrmAlteraPlano& frm;

private:
    bool built_ = false;
};

// Raises, naming the rooms, when a room comes before one it needs, needs a room the order does
// not hold, or appears twice.
ATE_PACKAGE_API void CheckRoomOrder(const std::vector<TScreenRoom*>& order);
