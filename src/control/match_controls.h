#pragma once
// The part of the match controller that the fighter's control reads and calls: the two on-screen sticks,
// the jump button, the local player, the bone-break popup, the coin award, the weapon bar's choice and
// loss of all weapons, the menu return's flag and the spawn points and computer-fighter template that bring fallen
// fighters back. The match controller (GamePlay) derives from it, so these stay GamePlay's fields and
// operations; control and combat reach them through MatchControls::Instance without depending on the
// match. GameState is the same for the game state (Game_Manager): whether the player's match has ended.

#include <cstdint>
#include <vector>

#include "engine/assets/template.h"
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
  /// The game-over panel; activated when the player's match ends.
  eng::Ref<eng::Entity> GameOverPanel;
  /// The computer fighter's template; also brings fallen computer fighters back.
  eng::TemplateRef aiPrefab;
  /// Spawn points (at least 8); fighters brought back take one of the first 8.
  std::vector<eng::Ref<eng::Entity>> spPoints;

  /// Jump button pressed and released.
  virtual void JumpClickedDown() = 0;
  virtual void JumpClickedUp() = 0;
  /// Adds `coins` to the match's coins and shows the coin popup.
  virtual void AddCoins(std::int32_t coins) = 0;
  /// The local player's fighter died: its weapons go (by remote call online, directly offline for a
  /// fighter that is not computer-controlled). `player` is the fighter's root entity.
  virtual void WeaponDisable(eng::Entity* player) = 0;
  /// Chooses the weapon of bar slot `slot` (0 to 7) as a click on its toggle does, so that it reaches
  /// the fighter as the bar's choice does (online too). False, changing nothing, when the bar does not
  /// offer that slot now; a match without a weapon bar offers none.
  virtual bool ChooseWeapon(std::int32_t /*slot*/) { return false; }
  /// Chooses the offered weapon after the one chosen (`step` > 0) or before it (`step` < 0), round the
  /// bar; nothing when the bar offers none.
  virtual void CycleWeapon(std::int32_t /*step*/) {}
  /// A weapon owned by `attacker` (a fighter's root, or nullptr) took hit points off a fighter, and
  /// `killed` it: the match counts the local player's hits and kills for its summary.
  virtual void RecordHit(const eng::Entity* /*attacker*/, bool /*killed*/) {}

 protected:
  /// Publishes this controller as the world's MatchControls.
  void publish();
};

class GameState : public eng::Component {
 public:
  /// The live game state of `world`, or nullptr.
  static GameState* Instance(eng::World& world);

  /// True once the local player's match has ended; while set, fallen computer fighters are not brought
  /// back. Cleared at the game state's start-up and whenever the menu opens.
  bool ended = false;

 protected:
  /// Publishes this game state as the world's GameState.
  void publishState();
};

}  // namespace ff
