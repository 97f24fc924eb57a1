#pragma once
// A stamped colour splat: a flat stain lying along the surface it landed on (its entity's x axis is the
// surface, its y axis the surface's outward normal), that fades out over its last seconds. Its look
// follows from the game clock when it is drawn, so it costs nothing per frame; the burst that stamped it
// removes it once it has faded (ColorSplatParticles).

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace ff {

class ColorSplatStain final : public eng::Component, public eng::Drawable {
 public:
  /// Set by the burst that stamps it: the hit limb's colour.
  eng::Color color;
  /// Length along the surface and thickness across it, world units.
  eng::Vec2 size{0.3f, 0.06f};
  /// Seconds of game time from stamping until it is gone, the last `fadeTime` of them fading.
  float lifetime = 14.0f;
  float fadeTime = 4.0f;
  int sortingOrder = -5;

  /// Share of its colour's alpha shown at game time `now` (seconds): 1 until it fades, 0 once gone.
  float opacity(double now) const;
  /// Whether it has faded away by game time `now`.
  bool expired(double now) const { return now >= born_ + static_cast<double>(lifetime); }

  void draw(eng::DrawList& list) const override;

 protected:
  void awake() override;

 private:
  double born_ = 0.0;
};

}  // namespace ff
