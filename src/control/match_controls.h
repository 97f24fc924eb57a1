#pragma once
// The part of the match controller that the fighter's control reads and calls: the two on-screen sticks,
// the jump button, the local player, the bone-break popup and the coin award. The match controller
// (GamePlay) derives from it, so these stay GamePlay's fields and operations; control reaches them
// through MatchControls::Instance without depending on the match.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class World;
}  // namespace eng

namespace ff {

class PlayerController;
class SimpleTouchController;

class MatchControls : public eng::Component {
 public:
  /// The live match controller of `world`, or nullptr.
  static MatchControls* Instance(eng::World& world);

  /// The movement stick; read by the locomotion and the aim.
  eng::Ref<SimpleTouchController> MoveController;
  /// The attack and aim stick.
  eng::Ref<SimpleTouchController> AttackController;
  /// True while the jump button is held; read by the locomotion.
  bool jumpClicked = false;
  /// The local player's fighter; set by the match's spawn (offline) or the player spawner (online).
  eng::Ref<PlayerController> localPlayer;
  /// Bone-break bonus popup, shown by the bone-break award.
  eng::Ref<eng::Entity> boneBonusObj;

  /// Jump button pressed and released.
  virtual void JumpClickedDown() = 0;
  virtual void JumpClickedUp() = 0;
  /// Adds `coins` to the match's coins and shows the coin popup.
  virtual void AddCoins(std::int32_t coins) = 0;

 protected:
  /// Publishes this controller as the world's MatchControls.
  void publish();
};

}  // namespace ff
