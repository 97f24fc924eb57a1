#pragma once
// Keeps the camera over the local fighter: each fixed step the camera entity takes the followed
// entity's x and y and keeps its own z. On top of that it shakes: blasts near it and hits on the
// followed fighter add shake (0 none, 1 the most), which moves the camera by a bounded, smoothly
// wandering offset and dies away in real time, so it still settles during slow motion or a hit pause.

#include <optional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class World;
}  // namespace eng

namespace ff {

/// A blast within this distance of the camera (world units) shakes it fully; beyond
/// CAMERA_SHAKE_FAR_DISTANCE not at all, and in between less the further away.
inline constexpr float CAMERA_SHAKE_NEAR_DISTANCE = 6.0f;
inline constexpr float CAMERA_SHAKE_FAR_DISTANCE = 18.0f;

class CameraFollow final : public eng::Component {
 public:
  /// The entity to follow (a fighter's body); set by the match when the local fighter is made.
  eng::Ref<eng::Entity> followTransform;
  /// Offset at full shake, world units: the camera never strays further from where it follows.
  float shakeMaxOffset = 0.35f;
  /// Shake lost per real second: a full shake is gone after 1 / shakeDecay seconds.
  float shakeDecay = 1.8f;
  /// How fast the offset wanders, turns per real second.
  float shakeFrequency = 14.0f;

  /// Shakes the camera at least by `amount` (0 to 1): the strongest recent jolt sets the shake, so a
  /// hail of small hits does not add up to a big one.
  void addShake(float amount);
  /// The same for a jolt at world point `at`, felt less with its distance from the camera. Returns the
  /// share of `amount` felt (0 to 1 of it).
  float addShakeAt(eng::Vec2 at, float amount);
  /// The shake now, 0 to 1.
  float shake() const { return shake_; }
  /// The offset the camera is moved by now, world units (zero at rest).
  eng::Vec2 shakeOffset() const { return applied_; }

  /// The camera that follows the local fighter in `world`, if there is one.
  static CameraFollow* of(eng::World& world);

 protected:
  void fixedUpdate() override;
  void update() override;

 private:
  eng::Vec2 offsetNow() const;

  float shake_ = 0.0f;
  double phase_ = 0.0;
  eng::Vec2 applied_;
  /// Where the last fixed step put the camera, unshaken, while it follows.
  std::optional<eng::Vec2> followed_;
};

}  // namespace ff
