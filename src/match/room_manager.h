#pragma once
// The room hook. Its presence is what makes a match online: every behaviour that differs online tests
// whether RoomManager::Instance(world) is alive, which lower layers ask through isOnline (online_match.h).
// It lives in the online match scene only. When that scene has loaded it spawns this participant's player
// spawner over the network (every participant does, so each machine holds one spawner per participant);
// when someone joins, the present participants send their weapon choice again, since no call is kept for
// a later joiner; leaving the room or losing the connection returns to the menu.

#include <string>

#include "engine/core/component.h"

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

class RoomManager final : public eng::Component {
 public:
  /// The live room hook of `world`, or nullptr (offline).
  static RoomManager* Instance(eng::World& world);

  // The service's and the engine's callbacks (heard while enabled).
  void OnSceneLoaded(const eng::SceneInfo& scene);
  void OnPlayerEnteredRoom(const Participant& other);
  void OnLeftRoom();
  void OnDisconnected(DisconnectCause cause);

 protected:
  /// Publishes itself; a second room hook destroys its own whole entity tree.
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  bool duplicate_ = false;
  bool listening_ = false;
  int listener_[4] = {};
};

}  // namespace ff
