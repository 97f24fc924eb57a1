#pragma once
// The room hook. Its presence is what makes a match online: every behaviour that differs online tests
// whether RoomManager::Instance(world) is alive, which lower layers ask through isOnline (online_match.h).
// It lives in the online match scene only. When that scene has loaded it spawns this participant's player
// spawner over the network (every participant does, so each machine holds one spawner per participant);
// when someone joins, the present participants send the weapon in hand again (one call, shared by the
// arrivals of a short while), since no call is kept for a later joiner; leaving the room or losing the
// connection returns to the menu. Its source file declares what other participants may have this game
// build (the player spawner at the origin, the fighter on a spawn point) and load (the online match).

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "platform/room_transport.h"

namespace eng {
class World;
struct SceneInfo;
}  // namespace eng

namespace ff {

enum class DisconnectCause : std::uint8_t;
struct Participant;

/// The resource paths of the networked player spawner and fighter.
inline constexpr const char* PLAYER_MANAGER_PATH = "Quellforms/PlayerManager";
inline constexpr const char* PLAYER_CONTROLLER_PATH = "Quellforms/PlayerController";
/// Scenes below this build index (the loading screen and the menu) spawn nothing.
inline constexpr int FIRST_MATCH_BUILD_INDEX = 2;
/// Real seconds from an arrival to the re-sent weapon choice that it and later arrivals share.
inline constexpr double ARRIVAL_BATCH_SECONDS = 0.5;

class RoomManager final : public eng::Component {
 public:
  /// The live room hook of `world`, or nullptr (offline).
  static RoomManager* Instance(eng::World& world);

  // The service's and the engine's callbacks (heard while enabled).
  void OnSceneLoaded(const eng::SceneInfo& scene);
  void OnPlayerEnteredRoom(const Participant& other);
  void OnLeftRoom();
  void OnDisconnected(DisconnectCause cause);
  /// A dropped player's fighter fights on under a computer brain on the room host, also on one that
  /// took the role over; a returned one is handed back, and this game's own taken as its own again.
  void OnPlayerDropped(const Participant& dropped);
  void OnHostChanged(const Participant& host);
  void OnPlayerReturned(const Participant& back);
  void OnHandedOver(const Participant& owner, const RpcArgs& state);

 protected:
  /// Publishes itself; a second room hook destroys its own whole entity tree.
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  /// Sends the re-send that arrivals asked for, once it is due.
  void update() override;

 private:
  void resendSelection();
  /// Applies the state the host handed back with this game's fighter, a frame after it came.
  eng::Routine takeStateNextFrame(eng::Ref<eng::Entity> fighter, RpcArgs state);

  bool duplicate_ = false;
  bool selectionDue_ = false;
  double selectionDueAt_ = 0.0;
  bool listening_ = false;
  int listener_[8] = {};
};

}  // namespace ff
