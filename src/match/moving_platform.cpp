// A platform shuttling between two points.

#include "match/moving_platform.h"

#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace ff {

namespace {

/// The arena is about 50 units wide; an end farther out than this is a mistake in the data.
constexpr double MAX_PLATFORM_COORDINATE = 1000.0;
/// Faster than this a platform would pass through a fighter within one frame.
constexpr double MAX_PLATFORM_SPEED = 100.0;

const eng::ComponentRegistration<MovingPlatform> registration(
    "MovingPlatform", [](eng::TypeBuilder<MovingPlatform>& type) {
      type.field("targetPosition", &MovingPlatform::targetPosition,
                 eng::Range::between(-MAX_PLATFORM_COORDINATE, MAX_PLATFORM_COORDINATE))
          .field("speed", &MovingPlatform::speed, eng::Range::between(0.0, MAX_PLATFORM_SPEED));
    });

float squaredDistance(eng::Vec3 a, eng::Vec3 b) {
  const eng::Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

void MovingPlatform::awake() { startPosition = transform().position(); }

void MovingPlatform::update() {
  const eng::Vec3 p = transform().position();
  if (squaredDistance(p, startPosition) < PLATFORM_AT_END_SQUARED) nextPosition = targetPosition;
  if (squaredDistance(p, targetPosition) < PLATFORM_AT_END_SQUARED) nextPosition = startPosition;
  const float step = speed * world().clock().deltaTime();
  const eng::Vec3 way = nextPosition - p;
  const float remaining = way.length();
  if (remaining == 0.0f || remaining <= step) {
    transform().setPosition(nextPosition);
    return;
  }
  transform().setPosition(p + way * (step / remaining));
}

}  // namespace ff
