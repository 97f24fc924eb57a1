#include "match/player_manager.h"

#include <string>

#include <vector>

#include "body/ragdoll_creature.h"
#include "control/camera_follow.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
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
  if (PV && PV->IsMine()) CreateController();
}

void PlayerManager::CreateController() {
  GamePlay* match = GamePlay::Instance(world());
  if (!match || match->spPoints.size() < static_cast<std::size_t>(ONLINE_SPAWN_POINTS)) {
    eng::log::error("PlayerManager: the online match needs " + std::to_string(ONLINE_SPAWN_POINTS) +
                    " spawn points for a fighter; none is spawned");
    return;
  }
  // A point another fighter stands on would start the two inside each other, their limbs and blades
  // hurting both: free points are drawn from first, all of them only when none is free.
  std::vector<const eng::Entity*> all, free;
  for (std::size_t i = 0; i < static_cast<std::size_t>(ONLINE_SPAWN_POINTS); ++i) {
    const eng::Entity* point = match->spPoints[i].get();
    if (!point) continue;
    all.push_back(point);
    const eng::Vec2 at = point->transform().position().xy();
    bool taken = false;
    for (const RagdollCreature* other : world().findAll<RagdollCreature>()) {
      const eng::Entity* centre = other->centerObj.get();
      const eng::Vec2 there = (centre ? *centre : other->entity()).transform().position().xy();
      taken = taken || (there - at).length() < SPAWN_POINT_CLEARANCE;
    }
    if (!taken) free.push_back(point);
  }
  const std::vector<const eng::Entity*>& choice = free.empty() ? all : free;
  if (choice.empty()) {
    eng::log::error("PlayerManager: the online match has no spawn points; no fighter is spawned");
    return;
  }
  const eng::Entity* point =
      choice[static_cast<std::size_t>(world().random().range(0, static_cast<int>(choice.size())))];
  eng::Entity* fighter = Multiplayer::of(world()).instantiate(PLAYER_CONTROLLER_PATH, point->transform().position().xy(),
                                                              RpcArgs{RpcArg(PV->viewID)});
  controller.reset(fighter);
  PlayerController* player = fighter ? fighter->get<PlayerController>() : nullptr;
  if (!player) return;
  if (CameraFollow* camera = world().findFirst<CameraFollow>()) camera->followTransform = player->body;
  match->localPlayer.reset(player);
}

void PlayerManager::Die() {
  if (eng::Entity* fighter = controller.get()) Multiplayer::of(world()).destroy(*fighter);
  controller.reset();
  CreateController();
}

void PlayerManager::CreateWeapon() {}

}  // namespace ff
