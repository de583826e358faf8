/*
 * Enforces the build order of the screen's rooms twice: CheckRoomOrder tests the whole list of
 * names without building anything, and BuildRoom tests one room's needs against the rooms already
 * built.
 */
#include "module/screen_room.h"

#include <algorithm>

#include "platform/data/exceptions.h"

namespace {
const TScreenRoom* Find(const std::vector<TScreenRoom*>& rooms, const std::string& name) {
    auto it = std::find_if(rooms.begin(), rooms.end(),
                           [&](const TScreenRoom* room) { return name == room->RoomName(); });
    return it == rooms.end() ? nullptr : *it;
}
} // namespace

void TScreenRoom::BuildRoom(const std::vector<TScreenRoom*>& builtBefore) {
    if (built_)
        throw Exception(std::string("The screen's room '") + RoomName() + "' is built twice");
    for (const std::string& need : RoomNeeds()) {
        // Being in the list is not enough; the needed room must have finished its own Build.
        const TScreenRoom* room = Find(builtBefore, need);
        if (!room || !room->RoomBuilt())
            throw Exception(std::string("The screen's room '") + RoomName() +
                            "' is built before '" + need + "', which it needs");
    }
    Build();
    // Set after Build, so a room whose Build throws stays unbuilt and the rooms that need it are
    // refused.
    built_ = true;
}

void CheckRoomOrder(const std::vector<TScreenRoom*>& order) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        const TScreenRoom& room = *order[i];
        // The rooms in front of this one: none for i = 0, the first two for i = 2.
        const std::vector<TScreenRoom*> before(order.begin(), order.begin() + i);
        if (Find(before, room.RoomName()))
            throw Exception(std::string("The screen's room '") + room.RoomName() +
                            "' is listed twice");
        for (const std::string& need : room.RoomNeeds()) {
            if (Find(before, need))
                continue;
            // Tells a missing room from a late one; a room that needs itself counts as late.
            if (!Find(order, need))
                throw Exception(std::string("The screen's room '") + room.RoomName() + "' needs '" +
                                need + "', which the screen does not have");
            throw Exception(std::string("The screen's room '") + room.RoomName() +
                            "' is built before '" + need + "', which it needs");
        }
    }
}
