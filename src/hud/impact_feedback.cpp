#include "hud/impact_feedback.h"

#include <algorithm>

#include "combat/health.h"
#include "combat/health_system.h"
#include "control/camera_follow.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace ff {

namespace {

/// Longest hit pause data may ask for, real seconds: longer reads as the game hanging.
constexpr double MAX_HIT_PAUSE_SECONDS = 1.0;

const eng::ComponentRegistration<ImpactFeedback> registration(
    "ImpactFeedback", [](eng::TypeBuilder<ImpactFeedback>& type) {
      type.field("hitShake", &ImpactFeedback::hitShake, eng::Range::between(0.0, 1.0))
          .field("hitShakePerHealth", &ImpactFeedback::hitShakePerHealth, eng::Range::between(0.0, 100.0))
          .field("hitRumble", &ImpactFeedback::hitRumble, eng::Range::between(0.0, 1.0))
          .field("hitPauseSeconds", &ImpactFeedback::hitPauseSeconds, eng::Range::between(0.0, MAX_HIT_PAUSE_SECONDS))
          .field("hitPauseTimeScale", &ImpactFeedback::hitPauseTimeScale, eng::Range::between(0.0, 1.0));
    });

}  // namespace

void ImpactFeedback::update() {
  listen();
  if (!pausing()) return;
  pauseLeft_ -= world().clock().unscaledDeltaTime();
  if (pauseLeft_ <= 0.0f) endHitPause();
}

void ImpactFeedback::listen() {
  if (!deaths_) {
    if (HealthSystem* system = world().findFirst<HealthSystem>()) {
      deaths_.reset(system);
      system->OnDeath.addListener([this](eng::Entity&) { hitPause(); }, lifeToken());
    }
  }
  // The own fighter is the one the camera follows: it changes when the player is spawned again.
  const CameraFollow* camera = CameraFollow::of(world());
  eng::Entity* body = camera ? camera->followTransform.get() : nullptr;
  Health* health = body ? body->rootEntity().get<Health>() : nullptr;
  if (health == own_.get()) return;
  if (Health* old = own_.get(); old && ownListener_ >= 0) old->changed.removeListener(ownListener_);
  own_.reset(health);
  ownListener_ = -1;
  if (!health) return;
  ownLast_ = health->health;
  ownListener_ = health->changed.addListener([this](std::int32_t value, bool) { onOwnHitPoints(value); }, lifeToken());
}

void ImpactFeedback::onOwnHitPoints(std::int32_t value) {
  const std::int32_t before = ownLast_;
  ownLast_ = value;
  const Health* health = own_.get();
  if (!health || value >= before) return;
  const float lost = static_cast<float>(before - value) / static_cast<float>(std::max(health->maxHealth, 1));
  const float jolt = std::min(1.0f, hitShake + hitShakePerHealth * lost);
  if (CameraFollow* camera = CameraFollow::of(world())) camera->addShake(jolt);
  const float strength = std::min(1.0f, hitRumble * (jolt / std::max(hitShake, 1e-3f)));
  world().input().rumbleAll(strength, strength, HIT_RUMBLE_SECONDS);
}

void ImpactFeedback::hitPause() {
  if (hitPauseSeconds <= 0.0f) return;
  eng::Clock& clock = world().clock();
  // A scale somebody set since the hold began (the player's death) is the one to come back to.
  if (!pausing() || clock.timeScale() != scaleHeld_) {
    scaleBefore_ = clock.timeScale();
    scaleHeld_ = std::min(scaleBefore_, hitPauseTimeScale);
    clock.setTimeScale(scaleHeld_);
  }
  pauseLeft_ = hitPauseSeconds;
}

void ImpactFeedback::endHitPause() {
  pauseLeft_ = 0.0f;
  eng::Clock& clock = world().clock();
  // A scale set by somebody else during the hold (the player's death) is theirs to keep.
  if (clock.timeScale() == scaleHeld_) clock.setTimeScale(scaleBefore_);
}

void ImpactFeedback::onDestroy() {
  if (pausing()) endHitPause();
}

}  // namespace ff
