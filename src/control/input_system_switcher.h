#pragma once
// Keeps every input-reading component on the same input path. The path flag is per world (a small world
// system); the switcher pushes each change of it to every IInputSystem of the active scene. At its
// creation it probes the classic key and pointer queries once; on a platform where they are switched off
// it moves everything to the action-based path.

#include <vector>

#include "engine/core/component.h"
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

class InputSystemSwitcher : public eng::Component {
 public:
  /// The global flag of `world`: true for the action-based path.
  static bool UseNewInputSystem(eng::World& world);
  static void SetUseNewInputSystem(eng::World& world, bool useNewInputSystem);

  /// Every component of type T on the active entities of the world: for each root in order, its
  /// components and those of its active descendants, depth first, parent before children. Components
  /// that are switched off are included; inactive entities are not.
  template <class T>
  static std::vector<T*> Find(eng::World& world) {
    std::vector<T*> out;
    for (eng::Entity* root : world.roots()) {
      root->walk(eng::Inactive::Skip, [&](const eng::Entity& e) {
        for (T* t : e.getAll<T>()) out.push_back(t);
        return true;
      });
    }
    return out;
  }

  /// The flag value last pushed to the components.
  bool actualUseNewInputSystem = false;

 protected:
  void awake() override;
  void update() override;

 private:
  void SwitchInputSystem();
};

}  // namespace ff
