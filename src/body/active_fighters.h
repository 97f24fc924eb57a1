#pragma once
// The world's active fighters, found every frame by several systems (the damage, the colour splats, the
// bot): the same fighters in the same order as World::findAll<RagdollCreature>() gives, told apart from
// the other components by their registered type, one compare of pointers each, rather than by a cast of
// every component.

#include <vector>

namespace eng {
class World;
}  // namespace eng

namespace ff {

class RagdollCreature;

/// Every active and enabled fighter of `world`, in creation order.
std::vector<RagdollCreature*> activeFighters(const eng::World& world);

}  // namespace ff
