#pragma once
// The aim point: an entity inside a fighter whose local position the sticks move each frame, and whose
// facing `direction` the arm chain reads. A computer fighter's aim point stays at (5, 2).

#include <cstdint>

#include "body/body_links.h"
#include "engine/core/math.h"
#include "platform/i_input_system.h"

namespace eng {
struct ActionContext;
}

namespace ff {

class FollowMouse final : public AimFacing, public IInputSystem {
 public:
  /// Input path; the world's flag at creation.
  bool useNewInputSystem = false;
  /// Aim value of the action-based path: set by OnMouseMove, and from the sticks' current deflection
  /// every frame.
  eng::Vec2 position;

  /// Callback of the aim action. The context's value is not read: the aim comes from the sticks.
  void OnMouseMove(const eng::ActionContext& context);

  bool UseNewInputSystem() const override { return useNewInputSystem; }
  void SetUseNewInputSystem(bool b) override { useNewInputSystem = b; }

 protected:
  void awake() override;
  /// Subscribes OnMouseMove to the "Aim" action.
  void start() override;
  void update() override;

 private:
  eng::Vec2 GetMouseInput();
  /// The action path's aim from the sticks: the attack stick past 0.2, else the move stick pushed up
  /// past 0.2, else the attack stick for a melee weapon or grenade in hand, else (0, 0).
  eng::Vec2 actionPathAim();
};

}  // namespace ff
