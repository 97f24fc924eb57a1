#pragma once
// How hits feel, one per match scene: a hit on this device's own fighter (the one its camera follows)
// shakes the camera and rumbles the gamepads by how much it took; every death holds the game near still
// for a moment (the hit pause), after which time runs at whatever scale it ran at before, or at the one
// somebody set meanwhile (the player's death slows time for the game-over panel, and that must last).
// Blasts shake and rumble through their own effect (ExplodeEffect).

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
}

namespace ff {

class Health;
class HealthSystem;

/// Real seconds a death holds the game, and the time scale it holds it at.
inline constexpr float HIT_PAUSE_SECONDS = 0.09f;
inline constexpr float HIT_PAUSE_TIME_SCALE = 0.05f;
/// Real seconds a hit on the own fighter rumbles the gamepads.
inline constexpr float HIT_RUMBLE_SECONDS = 0.15f;

class ImpactFeedback final : public eng::Component {
 public:
  /// Shake (0 to 1) of the lightest hit on the own fighter, and the shake added per share of its full
  /// hit points that a hit takes (a hit of a tenth of them adds a tenth of this).
  float hitShake = 0.22f;
  float hitShakePerHealth = 4.0f;
  /// Rumble strength (0 to 1) of the lightest hit, growing as the shake does.
  float hitRumble = 0.35f;
  /// Real seconds and time scale of the hit pause; 0 seconds switch it off.
  float hitPauseSeconds = HIT_PAUSE_SECONDS;
  float hitPauseTimeScale = HIT_PAUSE_TIME_SCALE;

  /// Holds the game near still for hitPauseSeconds of real time (a second death within it starts
  /// the hold afresh).
  void hitPause();
  bool pausing() const { return pauseLeft_ > 0.0f; }

 protected:
  void update() override;
  void onDestroy() override;

 private:
  void listen();
  void onOwnHitPoints(std::int32_t value);
  void endHitPause();

  eng::Ref<HealthSystem> deaths_;
  eng::Ref<Health> own_;
  std::int32_t ownLast_ = 0;
  int ownListener_ = -1;
  float pauseLeft_ = 0.0f;
  float scaleBefore_ = 1.0f;
  float scaleHeld_ = 1.0f;
};

}  // namespace ff
