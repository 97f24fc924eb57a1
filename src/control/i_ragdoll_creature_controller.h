#pragma once
// What a fighter's locomotion controller offers: a per-frame and a per-fixed-step step, the move
// action's callback and limb event handlers. Implemented by the component RagdollCreatureController and
// by the object that does the work, AbstractRagdollCreatureController.

#include "platform/i_input_system.h"

namespace eng {
class Collider;
struct ActionContext;
struct Contact;
}  // namespace eng

namespace ff {

class RagdollLimb;

class IRagdollCreatureController : public IInputSystem {
 public:
  /// Once per rendered frame.
  virtual void frameStep() = 0;
  /// Once per fixed physics step, before the physics step.
  virtual void fixedStep() = 0;
  /// Callback of the move action (action-based path).
  virtual void OnMove(const eng::ActionContext& context) = 0;
  virtual void OnRagdollLimbCollisionEnter2D(RagdollLimb& sender, const eng::Contact& contact) = 0;
  virtual void OnRagdollLimbCollisionExit2D(RagdollLimb& sender, const eng::Contact& contact) = 0;
  virtual void OnRagdollLimbTriggerEnter2D(RagdollLimb& sender, eng::Collider& other) = 0;
  virtual void OnRagdollLimbTriggerExit2D(RagdollLimb& sender, eng::Collider& other) = 0;
};

}  // namespace ff
