/*
 * Supplies a component registration function whose body registers nothing.
 */
#include "engine/core/registry.h"
#include "app/game_registry.h"
namespace ff {
void registerSandboxComponents(eng::ComponentRegistry&) {}
}
