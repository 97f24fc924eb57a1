#pragma once
// The launcher: starts a match once a crate is paid and turns the room service's connection and room
// callbacks into scene changes. Offline it loads the offline match asynchronously and fills the menu's
// loading bar; online it connects, joins any open room or creates one, and loads the online match through
// the service, so that everyone in the room follows the room host there. It raises PlayerLeftRoomEvent
// when this participant has left the room, and opens the game-over panel (or the menu, once the player
// asked for it) when the connection drops during a match. One per world while a scene carries one; each
// scene brings its own (it is not kept across scene loads), so a new launcher always starts idle.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "platform/room_transport.h"

namespace eng {
class World;
}

namespace ff {

/// The offline and the online match scenes, by name.
inline constexpr const char* OFFLINE_MATCH_SCENE = "MainGame_off";
inline constexpr const char* ONLINE_MATCH_SCENE = "MainGame";
/// What the player is told when an online start ends with `cause` in the menu; empty for a disconnection
/// the player asked for.
std::string connectionProblemText(DisconnectCause cause);

/// Seconds of game time from joining a room to asking the service for the online match.
inline constexpr float ROOM_LEVEL_DELAY = 0.2f;
/// Share of an asynchronous load's progress at which the scene is ready to switch: the loading bar is
/// full there.
inline constexpr float LOAD_READY_PROGRESS = 0.9f;

class Launcher_Rag final : public eng::Component {
 public:
  /// The live launcher of `world`, or nullptr.
  static Launcher_Rag* Instance(eng::World& world);

  /// Raised when this participant has left the room (the match controller loads the menu on it).
  eng::Event<> PlayerLeftRoomEvent;
  /// The offline match's load, once started (empty before).
  eng::AsyncOp loadingOperation;
  /// Player limit of a room this participant creates.
  std::uint8_t maxPlayersPerRoom = 8;
  /// Set by Connect, cleared only by a disconnection: while set, reaching the service means joining a
  /// room.
  bool isConnecting = false;
  /// The game version given to the service; participants of other versions never meet.
  std::string gameVersion = "1";
  /// Not read.
  float time = 0.0f;

  /// Starts a match: online (the menu's multi-player mode) joins a room, connecting first when needed;
  /// otherwise (also without a menu) loads the offline match asynchronously.
  void Connect();
  /// After a lost connection, while the room may hold this game's fighter: connects with the token of
  /// its place, and the match goes on with the fighter as the room kept it. When the room no longer
  /// holds it, the menu says so and the game stays connected for an ordinary start.
  void Rejoin();
  /// A rejoin is possible: the game keeps the token of a place in a room and is not connected.
  bool CanRejoin();
  /// Feedback hook; does nothing.
  void LogFeedback(const std::string& message);

  // The service's callbacks (called through the multiplayer front end's events while enabled).
  void OnConnectedToMaster();
  void OnJoinRandomFailed(std::int16_t returnCode, const std::string& message);
  /// A room could not be made either (the service is full): the start ends and the menu says why.
  void OnCreateRoomFailed(std::int16_t returnCode, const std::string& message);
  void OnDisconnected(DisconnectCause cause);
  /// The room's host role passed on (its host left): logged.
  void OnHostChanged(const Participant& host);
  void OnJoinedRoom();
  void OnLeftRoom();
  void OnPlayerLeftRoom(const Participant& other);

 protected:
  /// A second launcher destroys its whole entity tree; the first publishes itself and switches the
  /// service's scene synchronisation on.
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  /// Reports the offline load's progress to the menu's loading bar.
  void update() override;

 private:
  eng::Routine loadRoomLevelLater();

  bool duplicate_ = false;
  bool rejoining_ = false;
  int listener_[8] = {};
  bool listening_ = false;
};

}  // namespace ff
