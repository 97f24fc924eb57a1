/*
 * Creates and replaces the fighter of the participant that owns this spawner. The view taken in
 * awake tells start whether this copy is the owner's, and both start and Die go through
 * CreateController. The result is kept in controller, which RoomManager also sets when a rejoined
 * game gets its fighter back.
 */
#include "match/player_manager.h"

#include <string>

#include "combat/fighter_spawn.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "match/game_play.h"
#include "match/room_manager.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"

namespace ff {

namespace {

const eng::ComponentRegistration<PlayerManager> registration("PlayerManager", [](eng::TypeBuilder<PlayerManager>& type) {
  type.op("Die", &PlayerManager::Die).op("CreateWeapon", &PlayerManager::CreateWeapon);
});

}  // namespace

void PlayerManager::awake() { PV.reset(entity().get<NetworkView>()); }

void PlayerManager::start() {
  // A game that took its place in the room back takes its fighter back too (the room manager hands it).
  if (PV && PV->IsMine() && !controller && !Multiplayer::of(world()).rejoined()) CreateController();
}

void PlayerManager::CreateController() {
  GamePlay* match = GamePlay::Instance(world());
  if (!match || match->spPoints.size() < static_cast<std::size_t>(ONLINE_SPAWN_POINTS)) {
    eng::log::error("PlayerManager: the online match needs " + std::to_string(ONLINE_SPAWN_POINTS) +
                    " spawn points for a fighter; none is spawned");
    return;
  }
  // spawnFighter chooses the place and calls this to build there; the spawner's view id travels
  // along as the spawn argument.
  const FighterMaker networked = [this](eng::Vec2 at) {
    return Multiplayer::of(world()).instantiate(PLAYER_CONTROLLER_PATH, at, RpcArgs{RpcArg(PV->viewID)});
  };
  // The limit must agree with RoomManager's onSpawnPoint, which accepts fighters only on these
  // first points: of ten, the last two stay unused.
  eng::Entity* fighter = spawnFighter(world(), match->spPoints, false, networked, {}, ONLINE_SPAWN_POINTS);
  if (!fighter) {
    eng::log::error("PlayerManager: the online match has no spawn points; no fighter is spawned");
    return;
  }
  controller.reset(fighter);
  match->adoptLocalPlayer(fighter);
}

void PlayerManager::Die() {
  if (eng::Entity* fighter = controller.get()) Multiplayer::of(world()).destroy(*fighter);
  // Cleared first, so that no old fighter stays referenced if CreateController gives up early.
  controller.reset();
  CreateController();
}

void PlayerManager::CreateWeapon() {}

}  // namespace ff
