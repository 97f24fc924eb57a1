/*
 * Fills the process-wide component registry, taking the engine's types first and then the body,
 * limb walk, control and sandbox groups, each through its own registration function.
 */
#include "app/game_registry.h"

#include "app/sandbox_dropper.h"
#include "body/body_components.h"
#include "body/limb_walk_cycle.h"
#include "control/control_components.h"
#include "engine/core/engine_systems.h"
#include "engine/core/registry.h"

namespace ff {

void registerAllComponents() {
  auto& registry = eng::ComponentRegistry::global();
  eng::registerEngineComponents(registry);
  registerBodyComponents(registry);
  registerLimbWalkCycle(registry);
  registerControlComponents(registry);
  registerSandboxComponents(registry);
}

}  // namespace ff
