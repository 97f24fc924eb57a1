/*
 * Gives a computer fighter one weapon and one remembered enemy. start makes the choice of weapon
 * once. After that, EnemyInAttackRange filters the colliders around the entity through IsMe and
 * IsTeam, and leaves the root of the one that passes in enemy for its caller to use.
 */
#include "control/ai_controller.h"

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "control/interact.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<AIController> registration("AIController", [](eng::TypeBuilder<AIController>& type) {
  type.field("AIName", &AIController::AIName)
      .field("attackRange", &AIController::attackRange, eng::Range::atLeast(0.0))
      .field("interact", &AIController::interact)
      .field("weapons", &AIController::weapons);
});

}  // namespace

void AIController::start() {
  const int index = world().random().range(0, AI_WEAPON_PICKS);
  // An index past the end of a shorter list leaves the hand as it was, and weaponSelected then
  // activates nothing.
  if (interact && index < static_cast<int>(weapons.size())) interact->currentInteractable = weapons[index];
  weaponSelected(index);
}

void AIController::weaponSelected(int index) {
  for (const auto& weapon : weapons)
    if (weapon) weapon->setActive(false);
  if (index >= 0 && index < static_cast<int>(weapons.size()) && weapons[index]) weapons[index]->setActive(true);
}

bool AIController::EnemyInAttackRange() {
  enemy.reset();
  const eng::Vec2 centre = transform().position().xy();
  for (eng::Collider* hit : world().physics().overlapCircle(centre, attackRange, eng::ALL_LAYERS)) {
    eng::Entity& obj = hit->entity();
    if (IsMe(obj) || IsTeam(obj) || !obj.get<RagdollLimb>()) continue;
    enemy.reset(&obj.rootEntity());
    return true;
  }
  return false;
}

// Without a parent only this very entity counts as itself. A deeper part of the fighter passes as
// foreign here, but IsTeam still rejects it when its root is computer controlled.
bool AIController::IsMe(eng::Entity& obj) const {
  const eng::Transform* parent = transform().parent();
  if (!parent) return &obj == &entity();
  return obj.transform().parent() == parent;
}

bool AIController::IsTeam(eng::Entity& obj) const {
  const RagdollCreature* creature = obj.rootEntity().get<RagdollCreature>();
  return !creature || creature->aiCont;
}

}  // namespace ff
