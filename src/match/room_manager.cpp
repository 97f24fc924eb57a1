/*
 * Keeps one live room hook per world: the first to wake publishes itself and links into
 * OnlineMatch, while a later one removes its whole entity tree and leaves that link untouched.
 */
#include "match/room_manager.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "platform/online_match.h"

namespace ff {

namespace {

const eng::ComponentRegistration<RoomManager> registration("RoomManager", nullptr);

}  // namespace

RoomManager* RoomManager::Instance(eng::World& world) { return world.instance<RoomManager>(); }

void RoomManager::awake() {
  if (RoomManager* live = Instance(world()); live && live != this) {
    world().destroy(entity().rootEntity());
    return;
  }
  world().setInstance<RoomManager>(this);
  world().ensureSystem<OnlineMatch>().roomHook.reset(this);
}

}  // namespace ff
