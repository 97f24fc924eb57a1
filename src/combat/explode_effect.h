#pragma once
// A short-lived effect (a blast, a muzzle flash) that removes its entity `lifetime` seconds of game time
// after its creation. A blast's effect also shakes the camera and rumbles the gamepads, the more the
// nearer it is to the camera.

#include "engine/core/component.h"

namespace ff {

/// Seconds of game time an ExplodeEffect lives unless its data says otherwise.
inline constexpr float EXPLODE_EFFECT_LIFETIME = 0.5f;
/// Seconds a blast rumbles a gamepad at most.
inline constexpr float BLAST_RUMBLE_SECONDS = 0.35f;

class ExplodeEffect final : public eng::Component {
 public:
  /// Seconds of game time before the entity goes.
  float lifetime = EXPLODE_EFFECT_LIFETIME;
  /// Shake (0 to 1) given to the camera by a blast next to it; 0 for effects that do not shake.
  float cameraShake = 0.0f;
  /// Strength (0 to 1) of the gamepads' rumble for a blast next to the camera.
  float rumble = 0.0f;

  /// Destroys the entity (the delayed call's target).
  void Dis_Exp();

 protected:
  void awake() override;

 private:
  void jolt();
};

}  // namespace ff
