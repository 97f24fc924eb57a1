#pragma once
// A disc or ring that grows and fades over a short life: the flash, fireball and shock ring of a blast,
// the flare of a muzzle. Its look at any moment follows from the game clock when it is drawn, so frames
// that nobody draws cost nothing.

#include <utility>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace eng {

enum class PulseShape : std::uint8_t { Disc, Ring };

template <>
struct EnumNames<PulseShape> {
  static constexpr std::pair<const char*, PulseShape> values[] = {
      {"Disc", PulseShape::Disc},
      {"Ring", PulseShape::Ring},
  };
};

/// Segments of a drawn ring: round enough at blast sizes, few enough to draw many at once.
inline constexpr int PULSE_RING_SEGMENTS = 28;

class ShapePulse final : public Component, public Drawable {
 public:
  PulseShape shape = PulseShape::Disc;
  /// Radius at the start and at the end of the life, local units (scaled by the larger of the entity's
  /// two scales). The radius eases out: fast at first, settling toward the end.
  float startRadius = 0.2f;
  float endRadius = 1.0f;
  /// Colour at the start and at the end, blended linearly.
  Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
  Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
  /// Game seconds after creation before it shows, and how long it shows.
  float delay = 0.0f;
  float lifetime = 0.3f;
  /// Width of a ring, local units, at the start and at the end (a thinning shock wave).
  float startWidth = 0.3f;
  float endWidth = 0.05f;
  int sortingOrder = 0;

  /// Share of its life passed at game time `now` (seconds): below 0 before it shows, above 1 after.
  float progress(double now) const;
  /// The radius and colour at a share `t` of its life (clamped to 0..1).
  float radiusAt(float t) const;
  Color colorAt(float t) const;

  void draw(DrawList& list) const override;

 protected:
  void awake() override;

 private:
  void drawRing(DrawList& list, Vec2 centre, float radius, float width, Color colour) const;

  double born_ = 0.0;
};

}  // namespace eng
