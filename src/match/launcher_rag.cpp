// The launcher: the offline and online starts of a match and the room service's callbacks.

#include "match/launcher_rag.h"

#include <algorithm>
#include <utility>

#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "match/game_play.h"
#include "match/menu_link.h"
#include "platform/multiplayer.h"

namespace ff {

namespace {

/// A room holds at least its creator; the room protocol counts players in one byte.
const eng::Range ROOM_PLAYERS = eng::Range::between(1.0, 255.0);

const eng::ComponentRegistration<Launcher_Rag> registration("Launcher_Rag", [](eng::TypeBuilder<Launcher_Rag>& type) {
  // isConnecting is state, not data: a scene's launcher always starts idle.
  type.field("maxPlayersPerRoom", &Launcher_Rag::maxPlayersPerRoom, ROOM_PLAYERS)
      .field("gameVersion", &Launcher_Rag::gameVersion)
      .field("time", &Launcher_Rag::time, eng::Range::atLeast(0.0))
      .op("Connect", &Launcher_Rag::Connect)
      .op("LogFeedback", &Launcher_Rag::LogFeedback);
});

// Each enumerator is an index into listener_, from CONNECTED = 0 to HOST_CHANGED = 7, so the
// array's size of 8 must grow with this list. onEnable and onDisable have to use the same index
// for the same event.
enum Listener { CONNECTED, JOIN_FAILED, DISCONNECTED, JOINED, LEFT, PLAYER_LEFT, CREATE_FAILED, HOST_CHANGED };

}  // namespace

// An empty result tells OnDisconnected to show no notice. The return after the switch answers for
// a cause that has no case of its own.
std::string connectionProblemText(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::ClientDisconnect:
      return {};
    case DisconnectCause::ServerUnreachable:
      return "No room server could be reached.\nPlay single player, or try again later.";
    case DisconnectCause::ConnectionLost:
      return "The connection to the room server was lost.";
    case DisconnectCause::VersionRefused:
      return "The room server runs another version of the game.";
    case DisconnectCause::Kicked:
      return "The room server closed the connection.";
  }
  return "The connection to the room server ended.";
}

Launcher_Rag* Launcher_Rag::Instance(eng::World& world) { return world.instance<Launcher_Rag>(); }

void Launcher_Rag::awake() {
  // duplicate_ is set before the destruction is requested, so onEnable subscribes nothing for this
  // launcher should it still run. Returning here also leaves the published instance pointing at
  // the first launcher.
  if (Launcher_Rag* live = Instance(world()); live && live != this) {
    duplicate_ = true;
    world().destroy(entity().rootEntity());
    return;
  }
  world().setInstance<Launcher_Rag>(this);
  Multiplayer::of(world()).automaticallySyncScene = true;
}

void Launcher_Rag::onEnable() {
  // A second registration without an onDisable between would overwrite the ids in listener_, and
  // the earlier listeners could no longer be removed by id.
  if (duplicate_ || listening_) return;
  Multiplayer& mp = Multiplayer::of(world());
  // The lambdas below capture a bare `this`, so every registration is also given this component's
  // life token.
  const auto& life = lifeToken();
  listener_[CONNECTED] = mp.connectedToMaster.addListener([this] { OnConnectedToMaster(); }, life);
  listener_[JOIN_FAILED] = mp.joinRandomFailed.addListener(
      [this](std::int16_t code, const std::string& message) { OnJoinRandomFailed(code, message); }, life);
  listener_[DISCONNECTED] = mp.disconnected.addListener([this](DisconnectCause cause) { OnDisconnected(cause); }, life);
  listener_[JOINED] = mp.joinedRoom.addListener([this] { OnJoinedRoom(); }, life);
  listener_[LEFT] = mp.leftRoom.addListener([this] { OnLeftRoom(); }, life);
  listener_[PLAYER_LEFT] =
      mp.playerLeft.addListener([this](const Participant& other) { OnPlayerLeftRoom(other); }, life);
  listener_[CREATE_FAILED] = mp.createRoomFailed.addListener(
      [this](std::int16_t code, const std::string& message) { OnCreateRoomFailed(code, message); }, life);
  listener_[HOST_CHANGED] = mp.hostChanged.addListener([this](const Participant& host) { OnHostChanged(host); }, life);
  listening_ = true;
}

void Launcher_Rag::onDisable() {
  // The ids are not reset after removal, so listening_ alone tells whether they are current.
  if (!listening_) return;
  Multiplayer& mp = Multiplayer::of(world());
  mp.connectedToMaster.removeListener(listener_[CONNECTED]);
  mp.joinRandomFailed.removeListener(listener_[JOIN_FAILED]);
  mp.disconnected.removeListener(listener_[DISCONNECTED]);
  mp.joinedRoom.removeListener(listener_[JOINED]);
  mp.leftRoom.removeListener(listener_[LEFT]);
  mp.playerLeft.removeListener(listener_[PLAYER_LEFT]);
  mp.createRoomFailed.removeListener(listener_[CREATE_FAILED]);
  mp.hostChanged.removeListener(listener_[HOST_CHANGED]);
  listening_ = false;
}

void Launcher_Rag::Connect() {
  // Set before the service is asked for anything, because OnConnectedToMaster ignores a connection
  // while this is false. It also makes CanRejoin refuse while a start is under way.
  isConnecting = true;
  MenuLink* menu = MenuLink::Instance(world());
  if (menu && menu->onlineMode) {
    Multiplayer& mp = Multiplayer::of(world());
    // The connection can outlast a failed start: a refused rejoin or a failed room creation clears
    // isConnecting without disconnecting. The next start then joins directly instead of connecting
    // again.
    if (mp.isConnected()) {
      mp.joinRandomRoom();
      return;
    }
    // The service's settings are those of the transport the application installed; the join follows
    // once the service reports the connection.
    mp.connect(gameVersion);
    return;
  }
  // The operation is kept in the field because update polls it for the loading bar.
  loadingOperation = world().scenes().loadSceneAsync(OFFLINE_MATCH_SCENE);
}

void Launcher_Rag::Rejoin() {
  // The check has to come before isConnecting is set, since CanRejoin is false from then on. That
  // also makes a repeated call during the attempt do nothing.
  if (!CanRejoin()) return;
  isConnecting = true;
  // Makes OnConnectedToMaster ask whether the place was kept instead of joining a random room.
  rejoining_ = true;
  eng::log::info("Launcher: rejoining the room the connection was lost in");
  Multiplayer::of(world()).rejoin(gameVersion);
}

bool Launcher_Rag::CanRejoin() {
  const Multiplayer& mp = Multiplayer::of(world());
  // Joining a room leaves isConnecting set, so after a drop this stays false until OnDisconnected
  // has cleared the flag.
  return !mp.rejoinToken.empty() && !mp.isConnected() && !isConnecting;
}

void Launcher_Rag::LogFeedback(const std::string& /*message*/) {}

void Launcher_Rag::update() {
  if (!loadingOperation.state()) return;
  MenuLink* menu = MenuLink::Instance(world());
  if (!menu) return;
  // Progress is scaled so that 0.9 fills the bar: 0.45 shows as 0.5, and a finished load at 1.0
  // would give about 1.11, which the clamp holds at 1.
  menu->loadingTime = std::clamp(loadingOperation.progress() / LOAD_READY_PROGRESS, 0.0f, 1.0f);
}

void Launcher_Rag::OnConnectedToMaster() {
  if (!isConnecting) return;
  // The exchange reads and clears the flag in one step, so this answer uses up the rejoin and a
  // later connection counts as an ordinary start.
  if (std::exchange(rejoining_, false)) {
    if (Multiplayer::of(world()).rejoined()) {
      eng::log::info("Launcher: the room held this game's place; back in the match");
      return;
    }
    // The start is over but the connection is left open, so the next online Connect goes straight
    // to joining a room.
    isConnecting = false;
    eng::log::info("Launcher: the room no longer holds this game's fighter");
    if (MenuLink* menu = MenuLink::Instance(world()))
      menu->ShowConnectionProblem("Your fighter is no longer in the room.\nOpen a crate for a new match.");
    return;
  }
  eng::log::info("Launcher: connected to the room service; joining a random room");
  Multiplayer::of(world()).joinRandomRoom();
}

// Any failure code leads to creating a room; the code and message are only logged. If the creation
// fails too, OnCreateRoomFailed ends the start.
void Launcher_Rag::OnJoinRandomFailed(std::int16_t returnCode, const std::string& message) {
  eng::log::info("Launcher: no random room to join (" + std::to_string(returnCode) + ": " + message +
                 "); creating one for " + std::to_string(maxPlayersPerRoom));
  RoomOptions options;
  options.maxPlayers = maxPlayersPerRoom;
  options.isVisible = true;
  options.isOpen = true;
  options.cleanupOnLeave = true;
  Multiplayer::of(world()).createRoom(options);
}

void Launcher_Rag::OnCreateRoomFailed(std::int16_t returnCode, const std::string& message) {
  eng::log::error("Launcher: no room could be created (" + std::to_string(returnCode) + ": " + message + ")");
  // The failure is logged in any case, but the menu is told only while a start is under way.
  if (!isConnecting) return;
  isConnecting = false;
  if (MenuLink* menu = MenuLink::Instance(world()))
    menu->ShowConnectionProblem(static_cast<RoomError>(returnCode) == RoomError::ServiceFull
                                    ? "The room server is full.\nTry again later."
                                    : "No room could be made on the room server.");
}

void Launcher_Rag::OnJoinedRoom() {
  Multiplayer& mp = Multiplayer::of(world());
  // The room may be null here, in which case the log shows "?" for its name.
  const RoomInfo* room = mp.room();
  eng::log::info("Launcher: joined the room " + (room ? room->name : std::string("?")) + " as participant " +
                 std::to_string(mp.localActor()));
  eng::log::info("Launcher: " + std::to_string(mp.playerCount()) + " in the room; loading " + ONLINE_MATCH_SCENE);
  startRoutine(loadRoomLevelLater());
}

eng::Routine Launcher_Rag::loadRoomLevelLater() {
  // The wait suspends this routine, not the caller: OnJoinedRoom returns at once and the level is
  // requested when the routine resumes.
  co_await eng::seconds(ROOM_LEVEL_DELAY);
  Multiplayer::of(world()).loadLevel(ONLINE_MATCH_SCENE);
}

void Launcher_Rag::OnDisconnected(DisconnectCause cause) {
  eng::log::error(std::string("Launcher: disconnected from the room service (") + disconnectCauseName(cause) + ")");
  // Both flags are cleared before the cases below part, so each way out leaves the launcher idle.
  // A rejoining_ left over from a failed attempt would make the next ordinary connection be
  // handled as a rejoin.
  isConnecting = false;
  rejoining_ = false;
  GamePlay* match = GamePlay::Instance(world());
  if (!match) {
    // Still in the menu, the start was under way: without a word the opening crate would wait forever.
    const std::string text = connectionProblemText(cause);
    if (MenuLink* menu = MenuLink::Instance(world()); menu && !text.empty()) menu->ShowConnectionProblem(text);
    return;
  }
  // The player was already on the way out, so the menu loads directly and the game-over panel is
  // skipped.
  if (match->backToMenu) {
    world().scenes().loadScene(MENU_BUILD_INDEX);
    return;
  }
  // Without a panel the match scene simply stays as it is.
  if (eng::Entity* panel = match->GameOverPanel.get()) panel->setActive(true);
}

void Launcher_Rag::OnLeftRoom() {
  eng::log::info("Launcher: left the room");
  // The launcher changes no scene itself here; without a listener, leaving the room is only
  // logged.
  if (PlayerLeftRoomEvent.listenerCount() > 0) PlayerLeftRoomEvent.invoke();
}

// The new host is named by nickname, or by actor number when the nickname is empty; no state of
// the launcher changes.
void Launcher_Rag::OnHostChanged(const Participant& host) {
  if (host.isLocal)
    eng::log::info("Launcher: this participant hosts the room now");
  else
    eng::log::info("Launcher: " + (host.nickname.empty() ? "participant " + std::to_string(host.actor) : host.nickname) +
                   " hosts the room now");
}

void Launcher_Rag::OnPlayerLeftRoom(const Participant& other) {
  eng::log::info(
      "Launcher: " + (other.nickname.empty() ? "participant " + std::to_string(other.actor) : other.nickname) +
      " left the room");
  // The role is read from the service when the departure is reported, and the answer is only
  // logged.
  if (Multiplayer::of(world()).isMasterClient()) eng::log::info("Launcher: this participant hosts the room");
}

}  // namespace ff
