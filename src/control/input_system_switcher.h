#pragma once
// Keeps every input-reading component on the same input path. The path flag is per world (InputPathFlag
// in platform/); the switcher pushes each change of it to every IInputSystem of the active scene. At its
// creation it probes the classic key and pointer queries once; on a platform where they are switched off
// it moves everything to the action-based path.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "platform/input_path.h"

namespace ff {

class InputSystemSwitcher final : public eng::Component {
 public:
  /// The global flag of `world`: true for the action-based path.
  static bool UseNewInputSystem(eng::World& world);
  static void SetUseNewInputSystem(eng::World& world, bool useNewInputSystem);

  /// Every component of type T on the active entities of the world (see findOnActiveEntities).
  template <class T>
  static std::vector<T*> Find(eng::World& world) {
    return findOnActiveEntities<T>(world);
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
