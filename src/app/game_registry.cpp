#include "app/game_registry.h"

#include "app/sandbox_dropper.h"
#include "engine/core/engine_systems.h"
#include "engine/core/registry.h"

namespace ff {

void registerAllComponents() {
  auto& registry = eng::ComponentRegistry::global();
  eng::registerEngineComponents(registry);
  registerSandboxComponents(registry);
}

}  // namespace ff
