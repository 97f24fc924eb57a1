/*
 * Makes two groups of colliders on an entity and its children pass through each other; the
 * colliders themselves stay enabled. The groups are applied on awake, and update applies them
 * again when either target field has changed since.
 */
#include "body/disable_collider2d.h"

#include <algorithm>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<DisableCollider2D> registration(
    "DisableCollider2D", [](eng::TypeBuilder<DisableCollider2D>& type) {
      type.field("target1", &DisableCollider2D::target1).field("target2", &DisableCollider2D::target2);
    });

}  // namespace

void DisableCollider2D::awake() { disableColliders(target1, target2); }

void DisableCollider2D::update() {
  if (target1 != currentTarget1 || target2 != currentTarget2) disableColliders(target1, target2);
}

// The targets are remembered first, so update stays quiet until the next change. Every collider of
// one group is paired with every one of the other: 2 against 3 makes 6 calls.
void DisableCollider2D::disableColliders(Target t1, Target t2) {
  currentTarget1 = t1;
  currentTarget2 = t2;
  eng::PhysicsWorld& physics = world().physics();
  for (eng::Collider* a : getColliders(t1))
    for (eng::Collider* b : getColliders(t2)) physics.ignoreCollision(*a, *b);
}

// With 1 collider here and 3 on active children, ThisColliders gives 1, ChildrenColliders 3, and
// any other target all 4.
std::vector<eng::Collider*> DisableCollider2D::getColliders(Target target) const {
  std::vector<eng::Collider*> own = entity().getAll<eng::Collider>();
  if (target == Target::ThisColliders) return own;
  // Colliders on active objects count whether or not the component itself is enabled.
  std::vector<eng::Collider*> all;
  entity().walk(eng::Inactive::Skip, [&](const eng::Entity& e) {
    for (eng::Collider* c : e.getAll<eng::Collider>()) all.push_back(c);
    return true;
  });
  // Own colliders are taken out by pointer, which leaves those of the children.
  if (target == Target::ChildrenColliders)
    std::erase_if(all, [&](eng::Collider* c) { return std::find(own.begin(), own.end(), c) != own.end(); });
  return all;
}

}  // namespace ff
