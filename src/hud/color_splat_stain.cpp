#include "hud/color_splat_stain.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

/// Longest a stain may stay, seconds: a splat marks a fight, not the arena for good.
constexpr double MAX_STAIN_SECONDS = 600.0;
/// Largest stain, world units.
constexpr double MAX_STAIN_SIZE = 10.0;

const eng::ComponentRegistration<ColorSplatStain> registration(
    "ColorSplatStain", [](eng::TypeBuilder<ColorSplatStain>& type) {
      type.field("color", &ColorSplatStain::color)
          .field("size", &ColorSplatStain::size, eng::Range::between(0.0, MAX_STAIN_SIZE))
          .field("lifetime", &ColorSplatStain::lifetime, eng::Range::between(0.0, MAX_STAIN_SECONDS))
          .field("fadeTime", &ColorSplatStain::fadeTime, eng::Range::between(0.0, MAX_STAIN_SECONDS))
          .field("sortingOrder", &ColorSplatStain::sortingOrder);
    });

/// An outline of a flattened drop, unit half-size: round ends and a belly a little fuller on the
/// outward side, so it reads as paint lying on the surface rather than a bead on it.
constexpr eng::Vec2 STAIN_OUTLINE[] = {{1.0f, 0.0f},    {0.8f, 0.55f}, {0.35f, 0.95f},  {-0.35f, 0.9f},
                                       {-0.8f, 0.5f},   {-1.0f, 0.0f}, {-0.8f, -0.45f}, {-0.35f, -0.7f},
                                       {0.35f, -0.75f}, {0.8f, -0.45f}};

}  // namespace

void ColorSplatStain::awake() { born_ = world().clock().preciseTime(); }

float ColorSplatStain::opacity(double now) const {
  const double left = born_ + static_cast<double>(lifetime) - now;
  if (left <= 0.0) return 0.0f;
  if (fadeTime <= 0.0f) return 1.0f;
  return static_cast<float>(std::clamp(left / static_cast<double>(fadeTime), 0.0, 1.0));
}

void ColorSplatStain::draw(eng::DrawList& list) const {
  const float shown = opacity(world().clock().preciseTime());
  if (shown <= 0.0f) return;
  eng::Color c = color;
  c.a *= shown;
  const eng::Transform& t = transform();
  const eng::Vec2 half = size * 0.5f;
  const eng::Vec3 scale = t.lossyScale();
  // The stain is sized in world units whatever the scale of what it lies on.
  const eng::Vec2 local{half.x / std::max(std::abs(scale.x), 1e-4f), half.y / std::max(std::abs(scale.y), 1e-4f)};
  std::vector<eng::Vec2> outline;
  outline.reserve(std::size(STAIN_OUTLINE));
  for (eng::Vec2 p : STAIN_OUTLINE) outline.push_back(t.toWorld({p.x * local.x, p.y * local.y}));
  list.polygon(eng::DrawSpace::World, std::move(outline), c, sortingOrder);
}

}  // namespace ff
