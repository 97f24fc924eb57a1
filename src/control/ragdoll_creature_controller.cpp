/*
 * Creates the locomotion controller for the creature on this entity and forwards calls to it.
 * Until awake has succeeded there is no controller, so each forwarding method tests for null and
 * drops the call; the input path flag is passed on as well, so a value set before then is lost.
 */
#include "control/ragdoll_creature_controller.h"

#include "body/ragdoll_creature.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "platform/action_hook.h"

namespace ff {

namespace {

const eng::ComponentRegistration<RagdollCreatureController> registration(
    "RagdollCreatureController", [](eng::TypeBuilder<RagdollCreatureController>& type) {
      type.field("movement", &RagdollCreatureController::movement)
          .rpc("RPC_UpdateAnimations", &RagdollCreatureController::RPC_UpdateAnimations);
    });

}  // namespace

void RagdollCreatureController::RPC_UpdateAnimations(eng::Vec2 move) {
  if (controller) controller->RPC_UpdateAnimations(move);
}

void RagdollCreatureController::awake() {
  creature.reset(entity().get<RagdollCreature>());
  if (!creature) {
    eng::log::warning("RagdollCreatureController on " + entity().path() + ": no RagdollCreature on the entity");
    return;
  }
  controller = std::make_unique<AbstractRagdollCreatureController>(*creature, movement);
}

void RagdollCreatureController::start() {
  hookAction(*this, "Move", [this](const eng::ActionContext& context) { OnMove(context); });
}

// The engine's callbacks go through the public steps, so calling frameStep or fixedStep from
// elsewhere as well advances the controller an extra time.
void RagdollCreatureController::update() { frameStep(); }
void RagdollCreatureController::fixedUpdate() { fixedStep(); }

void RagdollCreatureController::frameStep() {
  if (controller) controller->frameStep();
}

void RagdollCreatureController::fixedStep() {
  if (controller) controller->fixedStep();
}

void RagdollCreatureController::OnMove(const eng::ActionContext& context) {
  if (controller) controller->OnMove(context);
}

// Without a controller the answer is false, the classic path.
bool RagdollCreatureController::UseNewInputSystem() const { return controller && controller->UseNewInputSystem(); }

void RagdollCreatureController::SetUseNewInputSystem(bool useNewInputSystem) {
  if (controller) controller->SetUseNewInputSystem(useNewInputSystem);
}

}  // namespace ff
