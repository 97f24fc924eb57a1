#pragma once
// A push-only explosion at its entity's position, set off by the primary pointer button (touch path) or
// the "Explode" action (action-based path): throws every fighter whose centre limb lies within its
// radius away from its centre. No effect, no damage; the component stays.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "platform/i_input_system.h"

namespace eng {
class World;
struct ActionContext;
}  // namespace eng

namespace ff {

class RagdollLimb;

/// Below this distance from an explosion's centre a body is not pushed (no direction to push it in).
inline constexpr float EXPLOSION_MIN_DISTANCE = 1e-5f;

/// The centre limbs within `radius` of `centre`, one entry per collider found (in the query's order),
/// each pushed away from the centre with an impulse of size `force`. Shared by both explosions.
std::vector<RagdollLimb*> pushCentreLimbs(eng::World& world, eng::Vec2 centre, float radius, float force);

class Explosion final : public eng::Component, public IInputSystem {
 public:
  /// Radius of the area searched for fighters, units.
  float explosionRadius = 2.0f;
  /// Size of the impulse given to each fighter found.
  float explosionForce = 100.0f;
  /// Input path; the world's flag at creation.
  bool useNewInputSystem = false;

  /// Pushes the fighters in range.
  void OnExplode();
  /// Action callback: explodes when the action starts on the action-based path.
  void OnExplode(const eng::ActionContext& context);

  bool UseNewInputSystem() const override { return useNewInputSystem; }
  void SetUseNewInputSystem(bool b) override { useNewInputSystem = b; }

 protected:
  void awake() override;
  void start() override;
  void update() override;
};

}  // namespace ff
