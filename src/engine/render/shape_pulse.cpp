/*
 * Draws a disc or ring whose radius, colour and width are computed from the time since awake. draw
 * turns the clock into a share of life through progress, feeds that to radiusAt and colorAt, and
 * adds a circle or a ring of quads to the list. Nothing is stepped per frame; the only stored
 * state besides the settings is the birth time.
 */
#include "engine/render/shape_pulse.h"

#include <algorithm>
#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace eng {

namespace {

/// Longest delay or life, seconds: a pulse is a moment's effect.
constexpr double MAX_PULSE_SECONDS = 60.0;
/// Largest radius or ring width, local units.
constexpr double MAX_PULSE_SIZE = 1000.0;

const ComponentRegistration<ShapePulse> registration("ShapePulse", [](TypeBuilder<ShapePulse>& type) {
  type.field("shape", &ShapePulse::shape)
      .field("startRadius", &ShapePulse::startRadius, Range::between(0.0, MAX_PULSE_SIZE))
      .field("endRadius", &ShapePulse::endRadius, Range::between(0.0, MAX_PULSE_SIZE))
      .field("startColor", &ShapePulse::startColor)
      .field("endColor", &ShapePulse::endColor)
      .field("delay", &ShapePulse::delay, Range::between(0.0, MAX_PULSE_SECONDS))
      .field("lifetime", &ShapePulse::lifetime, Range::above(0.0, MAX_PULSE_SECONDS))
      .field("startWidth", &ShapePulse::startWidth, Range::between(0.0, MAX_PULSE_SIZE))
      .field("endWidth", &ShapePulse::endWidth, Range::between(0.0, MAX_PULSE_SIZE))
      .field("sortingOrder", &ShapePulse::sortingOrder);
});

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

void ShapePulse::awake() { born_ = world().clock().preciseTime(); }

// Subtracts in double and narrows only the small result, so precision holds late in a long game.
// Born at 10 with delay 0.5 and lifetime 2, time 11.5 gives 0.5. The floor on life prevents
// division by zero.
float ShapePulse::progress(double now) const {
  const double life = std::max(static_cast<double>(lifetime), 1e-4);
  return static_cast<float>((now - born_ - static_cast<double>(delay)) / life);
}

float ShapePulse::radiusAt(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  // Quadratic ease-out: halfway through, eased is 0.75, so radii 0.2 to 1.0 give 0.8 rather than
  // 0.6.
  const float eased = 1.0f - (1.0f - t) * (1.0f - t);
  return lerp(startRadius, endRadius, eased);
}

Color ShapePulse::colorAt(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  return {lerp(startColor.r, endColor.r, t), lerp(startColor.g, endColor.g, t), lerp(startColor.b, endColor.b, t),
          lerp(startColor.a, endColor.a, t)};
}

void ShapePulse::draw(DrawList& list) const {
  const float t = progress(world().clock().preciseTime());
  // Tests the unclamped share, since radiusAt and colorAt would otherwise show the first look
  // during the delay and the last one for good.
  if (t < 0.0f || t > 1.0f) return;
  const Color colour = colorAt(t);
  if (colour.a <= 0.0f) return;
  const Vec3 s = transform().lossyScale();
  // Absolute values keep a mirrored entity's negative scale from giving a negative radius, and
  // using one factor for both axes keeps the shape round.
  const float scale = std::max(std::fabs(s.x), std::fabs(s.y));
  const Vec2 centre = transform().position().xy();
  const float radius = radiusAt(t) * scale;
  if (shape == PulseShape::Disc) {
    list.circle(DrawSpace::World, centre, radius, colour, sortingOrder);
    return;
  }
  drawRing(list, centre, radius, lerp(startWidth, endWidth, t) * scale, colour);
}

void ShapePulse::drawRing(DrawList& list, Vec2 centre, float radius, float width, Color colour) const {
  const float outer = radius + width * 0.5f;
  // The width straddles the radius: radius 1 and width 0.5 span 0.75 to 1.25. A young ring can be
  // wider than its radius allows, so the inner edge stops at the centre.
  const float inner = std::max(radius - width * 0.5f, 0.0f);
  constexpr float STEP = 6.2831853f / static_cast<float>(PULSE_RING_SEGMENTS);
  for (int i = 0; i < PULSE_RING_SEGMENTS; ++i) {
    const Vec2 a{std::cos(STEP * static_cast<float>(i)), std::sin(STEP * static_cast<float>(i))};
    // Computed like the next segment's a, so neighbouring quads meet without gaps.
    const Vec2 b{std::cos(STEP * static_cast<float>(i + 1)), std::sin(STEP * static_cast<float>(i + 1))};
    // Corners run around the quad, inner to outer at a and back at b; another order could make its
    // edges cross.
    list.polygon(DrawSpace::World, {centre + a * inner, centre + a * outer, centre + b * outer, centre + b * inner},
                 colour, sortingOrder);
  }
}

}  // namespace eng
