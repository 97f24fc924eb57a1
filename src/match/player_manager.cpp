#include "match/player_manager.h"

#include <string>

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
  const int index = world().random().range(0, ONLINE_SPAWN_POINTS);
  const eng::Entity* point = match->spPoints[static_cast<std::size_t>(index)].get();
  if (!point) {
    eng::log::error("PlayerManager: spawn point " + std::to_string(index) + " is missing; no fighter is spawned");
    return;
  }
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
