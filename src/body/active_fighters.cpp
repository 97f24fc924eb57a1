// The world's active fighters by their registered type.

#include "body/active_fighters.h"

#include <typeindex>

#include "body/ragdoll_creature.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

std::vector<RagdollCreature*> activeFighters(const eng::World& world) {
  // No type derives from RagdollCreature, so its registered type is every fighter's.
  static const eng::ComponentType* const fighter =
      eng::ComponentRegistry::program().find(std::type_index(typeid(RagdollCreature)));
  if (!fighter) return world.findAll<RagdollCreature>();
  std::vector<RagdollCreature*> out;
  // Every component, then only the fighters asked whether they are active (a walk up the tree each).
  for (eng::Component* c : world.findAll<eng::Component>(eng::Inactive::Include))
    if (c->type() == fighter && c->isActiveAndEnabled()) out.push_back(static_cast<RagdollCreature*>(c));
  return out;
}

}  // namespace ff
