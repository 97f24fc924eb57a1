/*
 * Pushes fighters away from a point, on input or for other code that calls pushCentreLimbs. awake
 * reads the input path into useNewInputSystem; update polls the pointer when it is clear, and the
 * action callback hooked in start acts when it is set. Both end in the OnExplode without
 * arguments.
 */
#include "combat/explosion.h"

#include "body/ragdoll_limb.h"
#include "control/input_system_switcher.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/action.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "platform/action_hook.h"

namespace ff {

namespace {

/// Largest explosion radius, units: far past the arena.
constexpr double MAX_EXPLOSION_RADIUS = 1000.0;

const eng::ComponentRegistration<Explosion> registration("Explosion", [](eng::TypeBuilder<Explosion>& type) {
  type.field("explosionRadius", &Explosion::explosionRadius, eng::Range::atLeast(0.0, MAX_EXPLOSION_RADIUS))
      .field("explosionForce", &Explosion::explosionForce, eng::Range::atLeast(0.0))
      .op("OnExplode", static_cast<void (Explosion::*)()>(&Explosion::OnExplode));
});

/// The primary (left) mouse button, or a touch.
constexpr int PRIMARY_POINTER_BUTTON = 0;

}  // namespace

std::vector<RagdollLimb*> pushCentreLimbs(eng::World& world, eng::Vec2 centre, float radius, float force) {
  std::vector<RagdollLimb*> pushed;
  for (eng::Collider* hit : world.physics().overlapCircle(centre, radius, eng::ALL_LAYERS)) {
    RagdollLimb* limb = hit->entity().get<RagdollLimb>();
    // Limbs other than the centre are ignored, so a fighter with only a hand inside the circle is
    // not pushed.
    if (!limb || !limb->isCenterOfRagdoll) continue;
    if (eng::RigidBody* body = limb->rigidbody.get()) {
      // Distance does not weaken the push: a body offset by (3, 4) with force 100 gets the impulse
      // (60, 80).
      const eng::Vec2 direction = (body->position() - centre).normalized();
      body->addForce(direction * force, eng::ForceMode::Impulse);
    }
    // A centre limb without a body is still returned, so callers can act on its fighter.
    pushed.push_back(limb);
  }
  return pushed;
}

void Explosion::awake() { useNewInputSystem = InputSystemSwitcher::UseNewInputSystem(world()); }

void Explosion::start() {
  hookAction(*this, "Explode", [this](const eng::ActionContext& context) { OnExplode(context); });
}

void Explosion::update() {
  if (!useNewInputSystem && world().input().pointerDown(PRIMARY_POINTER_BUTTON)) OnExplode();
}

void Explosion::OnExplode(const eng::ActionContext& context) {
  // update tests the opposite flag value, which keeps one press from exploding on both paths.
  if (context.started() && useNewInputSystem) OnExplode();
}

void Explosion::OnExplode() { pushCentreLimbs(world(), transform().position().xy(), explosionRadius, explosionForce); }

}  // namespace ff
