#pragma once
// The match controller, as far as the fighter's control reads it: the two on-screen sticks, the jump
// button's state and the beam zones it tests, the local player, the coin counters and their popups.
// Spawning, the weapon bar and the way back to the menu arrive with the match itself.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class World;
}  // namespace eng

namespace ff {

class PlayerController;
class SimpleTouchController;

class GamePlay : public eng::Component {
 public:
  /// The live match controller of `world`, or nullptr. Published when the controller is created; a
  /// later one replaces it.
  static GamePlay* Instance(eng::World& world);

  /// Coin popup, shown at every coin award.
  eng::Ref<eng::Entity> boneScoreObj;
  /// Bone-break bonus popup, shown by the bone-break award.
  eng::Ref<eng::Entity> boneBonusObj;
  /// The local player's fighter; set by the match's spawn (offline) or the player spawner (online).
  eng::Ref<PlayerController> localPlayer;
  /// The running balance: the stored balance at match start plus every award.
  std::int32_t Coins = 0;
  /// Coins awarded in this match.
  std::int32_t earnedCoins = 0;
  /// The movement stick; read by the locomotion and the aim.
  eng::Ref<SimpleTouchController> MoveController;
  /// The attack and aim stick.
  eng::Ref<SimpleTouchController> AttackController;
  /// True while the jump button is held; read by the locomotion.
  bool jumpClicked = false;
  /// Entities carrying a BeamAction; the jump button tests whether the fighter stands inside one.
  std::vector<eng::Ref<eng::Entity>> beams;
  /// Number of coin awards in this match.
  std::int32_t num = 0;

  /// Jump button pressed: clears the local fighter's blueEntered, sets it again when the fighter's centre
  /// object lies strictly inside a beam zone (first beam in order that holds it), then sets jumpClicked.
  void JumpClickedDown();
  /// Jump button released: clears jumpClicked.
  void JumpClickedUp();
  /// Adds `coins` to Coins and earnedCoins, shows the coin popup and counts the award in num.
  void AddCoins(std::int32_t coins);
  /// The stored balance ("PlayerCoin"), 0 when none is stored.
  std::int32_t GetOriginCoins();

 protected:
  void awake() override;
  void start() override;
};

}  // namespace ff
