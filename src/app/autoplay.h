#pragma once
// A simple bot for --autoplay that plays the local player through the match screen's own controls, as
// a finger would: it drags the move stick toward the nearest living fighter, drags the attack stick
// toward it and fires when it is close enough for the held weapon, presses the jump button when it is
// stuck at a wall or the target stands higher, and at game over collects the coins.

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world_system.h"

namespace ff {

class SimpleTouchController;

/// Distances at which the bot fires, world units: melee weapons reach little, firearms far.
inline constexpr float AUTOPLAY_MELEE_RANGE = 1.6f;
inline constexpr float AUTOPLAY_FIRE_RANGE = 9.0f;
/// Seconds of game time the bot pushes without moving before it jumps, and holds the button.
inline constexpr float AUTOPLAY_STUCK_SECONDS = 0.4f;
inline constexpr float AUTOPLAY_JUMP_HOLD = 0.25f;
/// Seconds the game-over panel is shown before the bot collects.
inline constexpr float AUTOPLAY_COLLECT_DELAY = 1.0f;

class Autoplay : public eng::WorldSystem {
 public:
  explicit Autoplay(eng::World& world) : WorldSystem(world) {}

  /// Runs before the components' update, where a finger's drag lands.
  void preUpdate() override;

 private:
  struct Drag {
    eng::Ref<SimpleTouchController> stick;
  };
  void drag(SimpleTouchController* stick, Drag& state, eng::Vec2 v, bool attack, bool fire);
  void releaseAll();

  Drag move_, attack_;
  float stuck_ = 0.0f;
  /// The way the bot last walked toward its target: -1 left, 1 right.
  float heading_ = 1.0f;
  float jumpHeld_ = 0.0f;
  float panelShown_ = 0.0f;
};

}  // namespace ff
