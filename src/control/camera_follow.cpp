#include "control/camera_follow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

/// Largest shake offset data may ask for, world units: more would throw the fighter off the screen.
constexpr double MAX_SHAKE_OFFSET = 5.0;
/// Largest wander rate, turns per second.
constexpr double MAX_SHAKE_FREQUENCY = 100.0;

const eng::ComponentRegistration<CameraFollow> registration("CameraFollow", [](eng::TypeBuilder<CameraFollow>& type) {
  type.field("followTransform", &CameraFollow::followTransform)
      .field("shakeMaxOffset", &CameraFollow::shakeMaxOffset, eng::Range::between(0.0, MAX_SHAKE_OFFSET))
      .field("shakeDecay", &CameraFollow::shakeDecay, eng::Range::above(0.0, 1000.0))
      .field("shakeFrequency", &CameraFollow::shakeFrequency, eng::Range::between(0.0, MAX_SHAKE_FREQUENCY));
});

float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

CameraFollow* CameraFollow::of(eng::World& world) { return world.findFirst<CameraFollow>(); }

void CameraFollow::addShake(float amount) { shake_ = std::max(shake_, unit(amount)); }

float CameraFollow::addShakeAt(eng::Vec2 at, float amount) {
  const eng::Vec2 camera = transform().position().xy() - applied_;
  const float distance = (at - camera).length();
  const float felt = std::clamp(
      (CAMERA_SHAKE_FAR_DISTANCE - distance) / (CAMERA_SHAKE_FAR_DISTANCE - CAMERA_SHAKE_NEAR_DISTANCE), 0.0f, 1.0f);
  addShake(unit(amount) * felt);
  return felt;
}

eng::Vec2 CameraFollow::offsetNow() const {
  if (shake_ <= 0.0f) return {};
  // Two sines a little out of tune per axis wander without repeating soon, and draw on no random
  // source, so a shake never changes the course of a match.
  const double turn = 6.283185307179586 * phase_;
  const eng::Vec2 wander{static_cast<float>(std::sin(turn) * 0.6 + std::sin(turn * 2.31 + 1.7) * 0.4),
                         static_cast<float>(std::sin(turn * 1.13 + 0.5) * 0.6 + std::sin(turn * 2.77 + 2.9) * 0.4)};
  const float length = wander.length();
  const eng::Vec2 bounded = length > 1.0f ? wander * (1.0f / length) : wander;
  // Squared, so small shakes stay small and big ones read as big.
  return bounded * (shakeMaxOffset * shake_ * shake_);
}

void CameraFollow::fixedUpdate() {
  if (!followTransform) {
    followed_.reset();
    return;
  }
  followed_ = followTransform->transform().position().xy();
  transform().setPosition({followed_->x + applied_.x, followed_->y + applied_.y, transform().position().z});
}

void CameraFollow::update() {
  if (shake_ <= 0.0f && applied_ == eng::Vec2{}) return;
  const float dt = world().clock().unscaledDeltaTime();
  shake_ = std::max(0.0f, shake_ - shakeDecay * dt);
  // Each shake starts its wander afresh; no shake lasts long enough for the phase to lose precision.
  phase_ = shake_ > 0.0f ? phase_ + static_cast<double>(shakeFrequency * dt) : 0.0;
  const eng::Vec2 offset = offsetNow();
  const eng::Vec3 at = transform().position();
  // Over a followed point the camera comes back to it exactly; without one, to where it stood.
  const eng::Vec2 rest = followed_ ? *followed_ : at.xy() - applied_;
  transform().setPosition({rest.x + offset.x, rest.y + offset.y, at.z});
  applied_ = offset;
}

}  // namespace ff
