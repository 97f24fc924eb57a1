#include "control/ragdoll_creature_controller.h"

#include "body/ragdoll_creature.h"
#include "control/action_hook.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"

namespace ff {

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

bool RagdollCreatureController::UseNewInputSystem() const { return controller && controller->UseNewInputSystem(); }

void RagdollCreatureController::SetUseNewInputSystem(bool useNewInputSystem) {
  if (controller) controller->SetUseNewInputSystem(useNewInputSystem);
}

bool RagdollCreatureController::onRpc(std::string_view method, const RpcArgs& args) {
  if (method != "RPC_UpdateAnimations") return false;
  eng::Vec2 move;
  if (!rpcArg(args, 0, move)) {
    eng::log::warning("RPC_UpdateAnimations on " + entity().path() + ": expected one 2D vector argument");
    return true;
  }
  if (controller) controller->RPC_UpdateAnimations(move);
  return true;
}

}  // namespace ff
