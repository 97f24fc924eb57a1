#pragma once
// An effect that is shown by being enabled (a barrel's blast child) and removes its entity 1 s of game
// time after each enabling.

#include "engine/core/component.h"

namespace ff {

/// Seconds of game time an ExplodeDestroy lives after being enabled.
inline constexpr float EXPLODE_DESTROY_DELAY = 1.0f;

class ExplodeDestroy final : public eng::Component {
 public:
  /// Destroys the entity (the delayed call's target).
  void DestroyThis();

 protected:
  void onEnable() override;
};

}  // namespace ff
