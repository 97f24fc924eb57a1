#pragma once
// A simple bot for --autoplay that plays the local player through the match screen's own controls, as
// a finger would: it drags the move stick toward the nearest living fighter (round a ledge between
// them, to where the line is clear), drags the attack stick toward it and fires when it is close enough
// for the held weapon, presses the jump button when it is stuck at a wall or the target stands higher,
// pushes the other way when it stays off the ground, clicks the weapon bar to a weapon that still works when its gun runs dry, and at game over collects the coins. In
// the menu it opens its crate, the Standard one unless told otherwise (and declines the rating prompt), so
// a bot run goes from the loading screen into matches and back on its own.

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world_system.h"
#include "match/crate.h"

namespace ff {

class GamePlay;
class PlayerController;
class SimpleTouchController;
class StartUI;

/// Distances at which the bot fires, world units: melee weapons reach little, firearms far.
inline constexpr float AUTOPLAY_MELEE_RANGE = 1.6f;
inline constexpr float AUTOPLAY_FIRE_RANGE = 9.0f;
/// Seconds the bot may stay off the ground (hanging from a ledge, standing on a fighter) before it pushes
/// the other way, and for how long it then pushes.
inline constexpr float AUTOPLAY_HANG_SECONDS = 2.0f;
inline constexpr float AUTOPLAY_UNHOOK_SECONDS = 1.0f;
/// Seconds of game time the bot pushes without moving before it jumps, and holds the button.
inline constexpr float AUTOPLAY_STUCK_SECONDS = 0.4f;
inline constexpr float AUTOPLAY_JUMP_HOLD = 0.25f;
/// Seconds the game-over panel is shown before the bot collects.
inline constexpr float AUTOPLAY_COLLECT_DELAY = 1.0f;
/// Times the bot tries again, one collect delay apart, to store coins the store refused, before it gives
/// them up and plays on (the run then ends with the loss told).
inline constexpr int AUTOPLAY_SETTLEMENT_RETRIES = 3;
/// Seconds the bot looks at the menu (the coin label counting up) before it picks a crate, and at the
/// crate's panel before it opens it.
inline constexpr float AUTOPLAY_MENU_DELAY = 1.5f;
inline constexpr float AUTOPLAY_CRATE_DELAY = 0.5f;

class Autoplay : public eng::WorldSystem {
 public:
  /// `menu`: the bot also drives the menu (a run with scripted input leaves the menu to the script),
  /// opening `crate`. `fundCrates`: its settings are its own (kept in memory), so it tops its balance up
  /// to a coin crate's price; otherwise a crate it cannot pay for is left for the Standard one.
  explicit Autoplay(eng::World& world, bool menu = true, CrateType crate = CrateType::Standard, bool fundCrates = false)
      : WorldSystem(world), menu_(menu), crate_(crate), fundCrates_(fundCrates) {}

  /// Runs before the components' update, where a finger's drag lands.
  void preUpdate() override;

  /// From now on every bot of the process lets go of the controls in a match and plays no more there
  /// (safe in a signal handler): games at rest can be compared with one another.
  static void holdStill();

 private:
  struct Drag {
    eng::Ref<SimpleTouchController> stick;
  };
  void drag(SimpleTouchController* stick, Drag& state, eng::Vec2 v, bool attack, bool fire);
  void releaseAll();
  /// A gun that ran dry is put away by clicking the weapon bar's toggle of a weapon that still works.
  void switchWhenDry(GamePlay& match, PlayerController& me);
  void playMenu(float dt);
  /// Presses "Rejoin" once the menu has offered it a moment (with or without a menu script): after a lost
  /// connection the bot goes back to its fighter. True while the menu offers it.
  bool rejoinWhenOffered(float dt);
  /// The crate panel the bot opens next; the Standard one when it cannot pay for its own.
  eng::Entity* cratePanel(StartUI& menu);

  Drag move_, attack_;
  float stuck_ = 0.0f;
  /// The way the bot last walked toward its target: -1 left, 1 right.
  float heading_ = 1.0f;
  /// The way it goes round a ledge between it and its target; 0 when none is between.
  float round_ = 0.0f;
  float jumpHeld_ = 0.0f;
  float hang_ = 0.0f;
  float unhook_ = 0.0f;
  float panelShown_ = 0.0f;
  /// Retries of the settlement on the game-over panel shown now.
  int retries_ = 0;
  bool menu_ = true;
  float menuShown_ = 0.0f;
  /// Seconds the menu has offered "Rejoin".
  float rejoinShown_ = 0.0f;
  bool crateOpened_ = false;
  CrateType crate_ = CrateType::Standard;
  bool fundCrates_ = false;
};

}  // namespace ff
