#pragma once
// The world's input path flag (false: the touch path, true: the action-based path), which every layer's
// input-reading components follow, and the search for them. InputSystemSwitcher keeps it in step.

#include <vector>

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/core/world_system.h"

namespace ff {

/// The world's global input path flag: false (the touch path) until something sets it.
class InputPathFlag : public eng::WorldSystem {
 public:
  explicit InputPathFlag(eng::World& world) : WorldSystem(world) {}
  bool useNewInputSystem = false;
};

/// The world's flag: true for the action-based path.
inline bool usesActionInput(eng::World& world) { return world.ensureSystem<InputPathFlag>().useNewInputSystem; }

/// Every component of type T on the active entities of the world: for each root in order, its
/// components and those of its active descendants, depth first, parent before children. Components
/// that are switched off are included; inactive entities are not.
template <class T>
std::vector<T*> findOnActiveEntities(eng::World& world) {
  std::vector<T*> out;
  for (eng::Entity* root : world.roots()) {
    root->walk(eng::Inactive::Skip, [&](const eng::Entity& e) {
      for (T* t : e.getAll<T>()) out.push_back(t);
      return true;
    });
  }
  return out;
}

}  // namespace ff
