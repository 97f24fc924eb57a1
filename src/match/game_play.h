#pragma once
// The match controller, as far as the fighter's control reads it: the two on-screen sticks, the jump
// button's state and the beam zones it tests, the local player, the coin counters and their popups (the
// part that control reads is declared by its base, MatchControls).
// Spawning, the weapon bar and the way back to the menu arrive with the match itself.

#include <cstdint>
#include <vector>

#include "control/match_controls.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class World;
}  // namespace eng

namespace ff {

class PlayerController;
class SimpleTouchController;

class GamePlay : public MatchControls {
 public:
  /// The live match controller of `world`, or nullptr. Published when the controller is created; a
  /// later one replaces it.
  static GamePlay* Instance(eng::World& world);

  /// Coin popup, shown at every coin award.
  eng::Ref<eng::Entity> boneScoreObj;
  /// The running balance: the stored balance at match start plus every award.
  std::int32_t Coins = 0;
  /// Coins awarded in this match.
  std::int32_t earnedCoins = 0;
  /// Entities carrying a BeamAction; the jump button tests whether the fighter stands inside one.
  std::vector<eng::Ref<eng::Entity>> beams;
  /// Number of coin awards in this match.
  std::int32_t num = 0;

  /// Jump button pressed: clears the local fighter's blueEntered, sets it again when the fighter's centre
  /// object lies strictly inside a beam zone (first beam in order that holds it), then sets jumpClicked.
  void JumpClickedDown() override;
  /// Jump button released: clears jumpClicked.
  void JumpClickedUp() override;
  /// Adds `coins` to Coins and earnedCoins, shows the coin popup and counts the award in num.
  void AddCoins(std::int32_t coins) override;
  /// The stored balance ("PlayerCoin"), 0 when none is stored.
  std::int32_t GetOriginCoins();

 protected:
  void awake() override;
  void start() override;
};

}  // namespace ff
