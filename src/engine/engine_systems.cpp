#include "engine/core/engine_systems.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace eng {

void installEngineSystems(World& /*world*/) {}

void registerEngineComponents(ComponentRegistry& /*registry*/) {}

}  // namespace eng
