/*
 * Reacts to limbs leaving a trigger and tests points against the zone's corners. onTriggerExit
 * goes from collider to limb to fighter and gives up when a link is missing or the fighter has no
 * aiCont, while contains depends only on the markers.
 */
#include "combat/beam_action.h"

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "control/ragdoll_creature_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace ff {

namespace {

const eng::ComponentRegistration<BeamAction> registration("BeamAction", [](eng::TypeBuilder<BeamAction>& type) {
  type.field("forceSize", &BeamAction::forceSize, eng::Range::atLeast(0.0))
      .field("LB", &BeamAction::LB)
      .field("RB", &BeamAction::RB)
      .field("LT", &BeamAction::LT)
      .field("RT", &BeamAction::RT);
});

constexpr const char* END_TAG = "end";

}  // namespace

// Three markers fix the upright box, so RT is not consulted. Positions are read on each call, and
// points on an edge are outside.
bool BeamAction::contains(eng::Vec2 p) const {
  if (!LB || !RB || !LT) return false;
  eng::Vec2 lb = LB->transform().position().xy();
  float right = RB->transform().position().x;
  float top = LT->transform().position().y;
  return lb.x < p.x && p.x < right && lb.y < p.y && p.y < top;
}

void BeamAction::onTriggerExit(eng::Collider& other) {
  RagdollLimb* limb = other.entity().get<RagdollLimb>();
  RagdollCreature* fighter = limb ? limb->GetRootParent() : nullptr;
  if (!fighter || !fighter->aiCont) return;
  RagdollLimb* centre = fighter->centerOfMass.get();
  // The impulse is added per exit call, so several limbs leaving in turn each add one. A missing
  // body skips only the lift, not the end check.
  if (eng::RigidBody* body = centre ? centre->rigidbody.get() : nullptr)
    body->addForce({0.0f, forceSize}, eng::ForceMode::Impulse);
  if (!entity().hasTag(END_TAG)) return;
  auto* locomotion = fighter->entity().get<RagdollCreatureController>();
  if (locomotion && locomotion->controller) locomotion->controller->horizontalMove = END_OF_LEVEL_WALK;
}

}  // namespace ff
