#pragma once

namespace eng {

class World;
class ComponentRegistry;

/// Installs the engine's subsystems (physics, input, UI, audio, drawing) into a new world, in the
/// order their frame hooks must run. Called by the World constructor.
void installEngineSystems(World& world);

/// Registers every engine component type that data files may name. Idempotent.
void registerEngineComponents(ComponentRegistry& registry);

}  // namespace eng
