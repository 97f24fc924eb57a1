#include "match/room_manager.h"

#include "control/player_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "match/game_play.h"
#include "match/launcher_rag.h"
#include "match/menu_link.h"
#include "platform/multiplayer.h"
#include "platform/online_match.h"

namespace ff {

namespace {

const eng::ComponentRegistration<RoomManager> registration("RoomManager", nullptr);

enum Listener { SCENE_LOADED, ENTERED, LEFT, DISCONNECTED };

}  // namespace

RoomManager* RoomManager::Instance(eng::World& world) { return world.instance<RoomManager>(); }

void RoomManager::awake() {
  if (RoomManager* live = Instance(world()); live && live != this) {
    duplicate_ = true;
    world().destroy(entity().rootEntity());
    return;
  }
  world().setInstance<RoomManager>(this);
  world().ensureSystem<OnlineMatch>().roomHook.reset(this);
}

void RoomManager::onEnable() {
  if (duplicate_ || listening_) return;
  Multiplayer& mp = Multiplayer::of(world());
  const auto& life = lifeToken();
  listener_[SCENE_LOADED] =
      world().scenes().sceneLoaded.addListener([this](const eng::SceneInfo& s) { OnSceneLoaded(s); }, life);
  listener_[ENTERED] = mp.playerEntered.addListener([this](const Participant& p) { OnPlayerEnteredRoom(p); }, life);
  listener_[LEFT] = mp.leftRoom.addListener([this] { OnLeftRoom(); }, life);
  listener_[DISCONNECTED] = mp.disconnected.addListener([this](DisconnectCause c) { OnDisconnected(c); }, life);
  listening_ = true;
}

void RoomManager::onDisable() {
  if (!listening_) return;
  Multiplayer& mp = Multiplayer::of(world());
  world().scenes().sceneLoaded.removeListener(listener_[SCENE_LOADED]);
  mp.playerEntered.removeListener(listener_[ENTERED]);
  mp.leftRoom.removeListener(listener_[LEFT]);
  mp.disconnected.removeListener(listener_[DISCONNECTED]);
  listening_ = false;
}

void RoomManager::OnSceneLoaded(const eng::SceneInfo& scene) {
  Multiplayer& mp = Multiplayer::of(world());
  // Outside a room (the scene opened on its own, for a look at it) there is no one to spawn for.
  if (scene.buildIndex < FIRST_MATCH_BUILD_INDEX || !mp.inRoom()) return;
  mp.instantiate(PLAYER_MANAGER_PATH, {0.0f, 0.0f});
}

void RoomManager::OnPlayerEnteredRoom(const Participant& other) {
  GamePlay* match = GamePlay::Instance(world());
  if (other.isLocal || !match) return;
  eng::ToggleGroup* group = match->toggleGroup.get();
  if (!group) return;
  for (eng::Transform* child : group->entity().transform().children()) {
    eng::Entity& e = child->entity();
    const eng::Toggle* toggle = e.get<eng::Toggle>();
    if (e.activeInHierarchy() && toggle && toggle->isOn()) {
      match->WeaponSelect();
      return;
    }
  }
}

void RoomManager::OnLeftRoom() { world().scenes().loadScene(MENU_BUILD_INDEX); }

void RoomManager::OnDisconnected(DisconnectCause cause) {
  eng::log::error(std::string("RoomManager: disconnected in the online match (") + disconnectCauseName(cause) + ")");
  // The menu says why the match ended, once it has opened.
  if (std::string text = connectionProblemText(cause); !text.empty()) world().ensureSystem<MenuNotice>().text = text;
  world().scenes().loadScene(MENU_BUILD_INDEX);
}

}  // namespace ff
