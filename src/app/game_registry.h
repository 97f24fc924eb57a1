#pragma once

namespace eng {
class ComponentRegistry;
}

namespace ff {

/// Registers every component type, engine and game, that scenes and templates may name. Call once at
/// start-up before the first world loads a scene.
void registerAllComponents();

}  // namespace ff
