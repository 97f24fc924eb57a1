// A moving piece of the arena.

#include "match/level_mover.h"

#include <cmath>
#include <numbers>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"

namespace ff {

namespace {

/// Longest way a piece travels: the arena is about 50 units wide.
constexpr double MAX_MOVER_OFFSET = 100.0;
/// Periods from a tenth of a second (faster would tunnel through fighters) to ten minutes.
constexpr double MIN_MOVER_PERIOD = 0.1;
constexpr double MAX_MOVER_PERIOD = 600.0;

const eng::ComponentRegistration<LevelMover> registration("LevelMover", [](eng::TypeBuilder<LevelMover>& type) {
  type.field("offset", &LevelMover::offset, eng::Range::between(-MAX_MOVER_OFFSET, MAX_MOVER_OFFSET))
      .field("period", &LevelMover::period, eng::Range::between(MIN_MOVER_PERIOD, MAX_MOVER_PERIOD))
      .field("phase", &LevelMover::phase, eng::Range::between(0.0, 1.0));
});

}  // namespace

void LevelMover::start() {
  origin_ = transform().position().xy();
  elapsed_ = phase * period;
}

void LevelMover::fixedUpdate() {
  eng::RigidBody* body = entity().get<eng::RigidBody>();
  if (!body) return;
  elapsed_ = std::fmod(elapsed_ + world().clock().fixedDeltaTime(), period);
  const float share = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * elapsed_ / period);
  body->movePosition(origin_ + offset * share);
}

}  // namespace ff
