#include "match/room_manager.h"

#include <algorithm>

#include "control/player_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/player_actions.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "match/game_play.h"
#include "match/launcher_rag.h"
#include "match/menu_link.h"
#include "match/player_manager.h"
#include "match/stand_in_bot.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "platform/online_match.h"

namespace ff {

namespace {

const eng::ComponentRegistration<RoomManager> registration("RoomManager", nullptr);

enum Listener { SCENE_LOADED, ENTERED, LEFT, DISCONNECTED, DROPPED, HOST_CHANGED, RETURNED, HANDED_OVER };

/// World units within which a copy counts as standing where its kind starts.
constexpr float START_TOLERANCE = 1e-3f;

bool near(eng::Vec2 a, eng::Vec2 b) { return (a - b).lengthSquared() <= START_TOLERANCE * START_TOLERANCE; }

/// A fighter starts on one of the match's online spawn points (with no match here there is none to keep).
bool onSpawnPoint(eng::World& world, eng::Vec2 at) {
  GamePlay* match = GamePlay::Instance(world);
  if (!match) return true;
  const std::size_t points = std::min(match->spPoints.size(), static_cast<std::size_t>(ONLINE_SPAWN_POINTS));
  for (std::size_t i = 0; i < points; ++i)
    if (const eng::Entity* point = match->spPoints[i].get(); point && near(point->transform().position().xy(), at))
      return true;
  return false;
}

// All that another participant may have this game build or load.
const NetworkedTemplateDeclaration spawnerTemplate(PLAYER_MANAGER_PATH,
                                                   [](eng::World&, eng::Vec2 at) { return near(at, {}); });
const NetworkedTemplateDeclaration fighterTemplate(PLAYER_CONTROLLER_PATH, onSpawnPoint);
const RoomSceneDeclaration matchScene(ONLINE_MATCH_SCENE);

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
  listener_[DROPPED] = mp.playerDropped.addListener([this](const Participant& p) { OnPlayerDropped(p); }, life);
  listener_[HOST_CHANGED] = mp.hostChanged.addListener([this](const Participant& p) { OnHostChanged(p); }, life);
  listener_[RETURNED] = mp.playerReturned.addListener([this](const Participant& p) { OnPlayerReturned(p); }, life);
  listener_[HANDED_OVER] =
      mp.handedOver.addListener([this](const Participant& p, const RpcArgs& state) { OnHandedOver(p, state); }, life);
  listening_ = true;
}

void RoomManager::onDisable() {
  if (!listening_) return;
  Multiplayer& mp = Multiplayer::of(world());
  world().scenes().sceneLoaded.removeListener(listener_[SCENE_LOADED]);
  mp.playerEntered.removeListener(listener_[ENTERED]);
  mp.leftRoom.removeListener(listener_[LEFT]);
  mp.disconnected.removeListener(listener_[DISCONNECTED]);
  mp.playerDropped.removeListener(listener_[DROPPED]);
  mp.hostChanged.removeListener(listener_[HOST_CHANGED]);
  mp.playerReturned.removeListener(listener_[RETURNED]);
  mp.handedOver.removeListener(listener_[HANDED_OVER]);
  listening_ = false;
}

void RoomManager::OnSceneLoaded(const eng::SceneInfo& scene) {
  Multiplayer& mp = Multiplayer::of(world());
  // Outside a room (the scene opened on its own, for a look at it) there is no one to spawn for.
  if (scene.buildIndex < FIRST_MATCH_BUILD_INDEX || !mp.inRoom()) return;
  // A rejoined game's spawner and fighter are in the room already, and come back to it.
  if (mp.rejoined()) return;
  mp.instantiate(PLAYER_MANAGER_PATH, {0.0f, 0.0f});
}

void RoomManager::OnPlayerEnteredRoom(const Participant& other) {
  if (other.isLocal || !GamePlay::Instance(world())) return;
  // Arrivals close together share one re-send, so that others' comings and goings cost this game at most
  // one call per ARRIVAL_BATCH_SECONDS.
  if (!selectionDue_) selectionDueAt_ = world().clock().preciseUnscaledTime() + ARRIVAL_BATCH_SECONDS;
  selectionDue_ = true;
}

void RoomManager::update() {
  if (!selectionDue_ || world().clock().preciseUnscaledTime() < selectionDueAt_) return;
  selectionDue_ = false;
  resendSelection();
}

void RoomManager::resendSelection() {
  GamePlay* match = GamePlay::Instance(world());
  eng::ToggleGroup* group = match ? match->toggleGroup.get() : nullptr;
  PlayerController* player = match ? match->localPlayer.get() : nullptr;
  NetworkView* view = player ? player->entity().get<NetworkView>() : nullptr;
  if (!group || !view || !view->IsMine()) return;
  // A newcomer's copy starts with every weapon put away: the one in hand is all it lacks.
  const auto children = group->entity().transform().children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    eng::Entity& e = children[i]->entity();
    const eng::Toggle* toggle = e.get<eng::Toggle>();
    if (e.activeInHierarchy() && toggle && toggle->isOn()) {
      view->RPC("RPC_SelectWeapon", true, static_cast<std::int32_t>(i));
      return;
    }
  }
}

void RoomManager::OnPlayerDropped(const Participant& dropped) {
  eng::log::info("RoomManager: the connection of " + dropped.nickname +
                 " dropped; its fighter fights on under the room host's computer brain");
  if (!Multiplayer::of(world()).isMasterClient()) return;
  if (eng::Entity* fighter = fighterOf(world(), dropped.actor)) driveWithBot(*fighter);
}

void RoomManager::OnHostChanged(const Participant& host) {
  if (!host.isLocal) return;
  for (const Participant& p : Multiplayer::of(world()).participants())
    if (p.dropped && !p.isLocal)
      if (eng::Entity* fighter = fighterOf(world(), p.actor)) driveWithBot(*fighter);
}

void RoomManager::OnPlayerReturned(const Participant& back) {
  eng::log::info("RoomManager: " + back.nickname + " is back");
  Multiplayer& mp = Multiplayer::of(world());
  if (!mp.isMasterClient()) return;
  eng::Entity* fighter = fighterOf(world(), back.actor);
  RpcArgs state = fighter ? fighterState(*fighter) : RpcArgs{};
  if (fighter) stopBot(*fighter);
  mp.handOver(back.actor, state);
}

void RoomManager::OnHandedOver(const Participant& owner, const RpcArgs& state) {
  eng::Entity* fighter = fighterOf(world(), owner.actor);
  if (!fighter) return;
  // Handed over by the service, the host having failed to: a brain here stops all the same.
  stopBot(*fighter);
  if (!owner.isLocal) return;
  for (PlayerManager* spawner : world().findAll<PlayerManager>())
    if (spawner->PV && spawner->PV->IsMine()) spawner->controller.reset(fighter);
  // Built as another's copy, it read no input of this device.
  if (auto* input = fighter->get<eng::PlayerActions>()) input->setEnabled(true);
  if (GamePlay* match = GamePlay::Instance(world())) match->adoptLocalPlayer(fighter);
  eng::log::info("RoomManager: rejoined; this game's fighter is its own again");
  if (!state.empty()) startRoutine(takeStateNextFrame(eng::Ref<eng::Entity>(fighter), state));
}

eng::Routine RoomManager::takeStateNextFrame(eng::Ref<eng::Entity> fighter, RpcArgs state) {
  // Built in this frame's delivery, the fighter is watched (hit points, the report) from its first frame.
  co_await eng::nextFrame();
  if (eng::Entity* f = fighter.get(); f && !takeFighterState(*f, state))
    eng::log::warning("RoomManager: the fighter's handed-back state does not fit it; it keeps its own");
}

void RoomManager::OnLeftRoom() { world().scenes().loadScene(MENU_BUILD_INDEX); }

void RoomManager::OnDisconnected(DisconnectCause cause) {
  eng::log::error(std::string("RoomManager: disconnected in the online match (") + disconnectCauseName(cause) + ")");
  // The menu says why the match ended, once it has opened.
  if (std::string text = connectionProblemText(cause); !text.empty()) world().ensureSystem<MenuNotice>().text = text;
  world().scenes().loadScene(MENU_BUILD_INDEX);
}

}  // namespace ff
