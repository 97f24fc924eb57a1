#include "control/input_system_switcher.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "platform/i_input_system.h"

namespace ff {

namespace {

const eng::ComponentRegistration<InputSystemSwitcher> registration("InputSystemSwitcher", nullptr);

}  // namespace

bool InputSystemSwitcher::UseNewInputSystem(eng::World& world) { return usesActionInput(world); }

void InputSystemSwitcher::SetUseNewInputSystem(eng::World& world, bool useNewInputSystem) {
  world.ensureSystem<InputPathFlag>().useNewInputSystem = useNewInputSystem;
}

void InputSystemSwitcher::awake() {
  eng::World& w = world();
  if (UseNewInputSystem(w)) return;
  // Our input system always answers the classic queries unless a platform switches them off; the
  // probe keeps the move to the action-based path for such a platform.
  std::string error;
  w.input().probeKeyDown(eng::keys::letter('t'), error);
  if (error.empty()) return;
  eng::log::error(error);
  eng::log::info(
      "The old input system is not activated, so the InputSystemSwitcher switches all assets to the new system");
  SetUseNewInputSystem(w, true);
  SwitchInputSystem();
}

void InputSystemSwitcher::update() { SwitchInputSystem(); }

void InputSystemSwitcher::SwitchInputSystem() {
  bool flag = UseNewInputSystem(world());
  if (actualUseNewInputSystem == flag) return;
  // With nothing found yet the flag stays unpushed, so the search runs again next frame.
  for (IInputSystem* component : Find<IInputSystem>(world())) {
    component->SetUseNewInputSystem(flag);
    actualUseNewInputSystem = flag;
  }
}

}  // namespace ff
