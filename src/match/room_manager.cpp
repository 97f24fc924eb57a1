#include "match/room_manager.h"

#include "engine/core/entity.h"
#include "engine/core/world.h"

namespace ff {

RoomManager* RoomManager::Instance(eng::World& world) { return world.instance<RoomManager>(); }

bool isOnline(eng::World& world) { return RoomManager::Instance(world) != nullptr; }

void RoomManager::awake() {
  if (RoomManager* live = Instance(world()); live && live != this) {
    world().destroy(entity().rootEntity());
    return;
  }
  world().setInstance<RoomManager>(this);
}

}  // namespace ff
