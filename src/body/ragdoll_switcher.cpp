#include "body/ragdoll_switcher.h"

#include "body/ragdoll_creature.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/action.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "platform/action_hook.h"
#include "platform/input_path.h"

namespace ff {

namespace {

const eng::ComponentRegistration<RagdollSwitcher> registration("RagdollSwitcher",
                                                               [](eng::TypeBuilder<RagdollSwitcher>& type) {
                                                                 type.op("switchRagdollState",
                                                                         &RagdollSwitcher::switchRagdollState);
                                                               });

}  // namespace

void RagdollSwitcher::awake() { useNewInputSystem = usesActionInput(world()); }

void RagdollSwitcher::start() {
  hookAction(*this, ACTION_NAME, [this](const eng::ActionContext& context) { OnRagdollSwitch(context); });
}

void RagdollSwitcher::update() {
  if (useNewInputSystem) return;
  const eng::Input& input = world().input();
  bool pressed = input.keyDown(eng::keys::letter('r'));
  // A gamepad has no R key: its north button stands in for it, as the action map binds both.
  for (int pad : input.gamepads()) pressed = pressed || input.gamepadButtonDown(pad, eng::GamepadButton::North);
  if (pressed) switchRagdollState();
}

void RagdollSwitcher::OnRagdollSwitch(const eng::ActionContext& context) {
  // The action hears its keys on both paths; on the touch path the per-frame step has the key already.
  if (useNewInputSystem && context.started()) switchRagdollState();
}

void RagdollSwitcher::switchRagdollState() {
  for (RagdollCreature* creature : findOnActiveEntities<RagdollCreature>(world())) {
    if (switcher)
      creature->ActivateAllMuscles();
    else
      creature->DeactivateAllMuscles();
  }
  switcher = !switcher;
}

}  // namespace ff
