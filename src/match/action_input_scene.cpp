// A scene played on the action-based input path.

#include "match/action_input_scene.h"

#include "control/input_system_switcher.h"
#include "engine/core/registry.h"

namespace ff {

namespace {

const eng::ComponentRegistration<ActionInputScene> registration("ActionInputScene", nullptr);

}  // namespace

void ActionInputScene::awake() {
  before_ = InputSystemSwitcher::UseNewInputSystem(world());
  InputSystemSwitcher::SetUseNewInputSystem(world(), true);
}

void ActionInputScene::onDestroy() { InputSystemSwitcher::SetUseNewInputSystem(world(), before_); }

}  // namespace ff
