#include "body/ragdoll_switcher.h"

#include "body/ragdoll_creature.h"
#include "control/action_hook.h"
#include "control/input_system_switcher.h"
#include "engine/core/world.h"
#include "engine/input/action.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"

namespace ff {

void RagdollSwitcher::awake() { useNewInputSystem = InputSystemSwitcher::UseNewInputSystem(world()); }

void RagdollSwitcher::start() {
  hookAction(*this, ACTION_NAME, [this](const eng::ActionContext& context) { OnRagdollSwitch(context); });
}

void RagdollSwitcher::update() {
  if (!useNewInputSystem && world().input().keyDown(eng::keys::letter('r'))) switchRagdollState();
}

void RagdollSwitcher::OnRagdollSwitch(const eng::ActionContext& context) {
  if (context.started()) switchRagdollState();
}

void RagdollSwitcher::switchRagdollState() {
  for (RagdollCreature* creature : InputSystemSwitcher::Find<RagdollCreature>(world())) {
    if (switcher)
      creature->ActivateAllMuscles();
    else
      creature->DeactivateAllMuscles();
  }
  switcher = !switcher;
}

}  // namespace ff
