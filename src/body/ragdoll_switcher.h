#pragma once
// Switches the muscles of every fighter in the scene off, and on again at the next switch, from the
// R key or a gamepad's north button (touch path) or the "RagdollSwitch" action (action path). One
// press is one switch on either path.

#include "engine/core/component.h"
#include "platform/i_input_system.h"

namespace eng {
struct ActionContext;
}

namespace ff {

class RagdollSwitcher final : public eng::Component, public IInputSystem {
 public:
  /// Follow the action path; taken from the world's input switch at creation.
  bool useNewInputSystem = false;
  /// The next switch activates all muscles when true, deactivates them when false.
  bool switcher = false;

  /// The name of the action that switches on the action path.
  static constexpr const char* ACTION_NAME = "RagdollSwitch";

  bool UseNewInputSystem() const override { return useNewInputSystem; }
  void SetUseNewInputSystem(bool flag) override { useNewInputSystem = flag; }

  /// Every creature on an active object: ActivateAllMuscles when switcher is set, else
  /// DeactivateAllMuscles; then switcher flips.
  void switchRagdollState();
  /// Action callback: on the action path, switches when the action has just started.
  void OnRagdollSwitch(const eng::ActionContext& context);

 protected:
  void awake() override;
  void start() override;
  void update() override;
};

}  // namespace ff
