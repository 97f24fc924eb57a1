#pragma once
// A short-lived effect (a blast, a muzzle flash) that removes its entity 0.5 s of game time after its
// creation.

#include "engine/core/component.h"

namespace ff {

/// Seconds of game time an ExplodeEffect lives.
inline constexpr float EXPLODE_EFFECT_LIFETIME = 0.5f;

class ExplodeEffect final : public eng::Component {
 public:
  /// Destroys the entity (the delayed call's target).
  void Dis_Exp();

 protected:
  void awake() override;
};

}  // namespace ff
