#pragma once
// The locomotion component of every fighter, next to its RagdollCreature. It owns the controller
// object that does the work and passes the frame, fixed-step and move-action calls on to it.

#include <memory>

#include "control/abstract_ragdoll_creature_controller.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "platform/network_view.h"

namespace ff {

class RagdollCreature;
struct RagdollCreatureMovement;

class RagdollCreatureController final : public eng::Component, public IRagdollCreatureController {
 public:
  /// The tuning record; set in data, may be empty.
  std::shared_ptr<RagdollCreatureMovement> movement;
  /// Made at creation and owned here; public so that other behaviours reach horizontalMove. Null until
  /// awake ran, and when the entity has no RagdollCreature (logged).
  std::unique_ptr<AbstractRagdollCreatureController> controller;
  /// The creature on the same entity, found at creation.
  eng::Ref<RagdollCreature> creature;

  void frameStep() override;
  void fixedStep() override;
  void OnMove(const eng::ActionContext& context) override;
  /// The limb handlers do nothing.
  void OnRagdollLimbCollisionEnter2D(RagdollLimb&, const eng::Contact&) override {}
  void OnRagdollLimbCollisionExit2D(RagdollLimb&, const eng::Contact&) override {}
  void OnRagdollLimbTriggerEnter2D(RagdollLimb&, eng::Collider&) override {}
  void OnRagdollLimbTriggerExit2D(RagdollLimb&, eng::Collider&) override {}
  bool UseNewInputSystem() const override;
  void SetUseNewInputSystem(bool useNewInputSystem) override;
  /// Handler of the remote call "RPC_UpdateAnimations" (one 2D vector): passed to the controller.
  void RPC_UpdateAnimations(eng::Vec2 move);

 protected:
  void awake() override;
  /// Subscribes OnMove to the "Move" action.
  void start() override;
  void update() override;
  void fixedUpdate() override;
};

}  // namespace ff
