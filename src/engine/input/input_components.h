#pragma once

namespace eng {

class ComponentRegistry;

/// Registers PlayerActions and PlayerJoins with their data fields. Call once at start-up.
void registerInputComponents(ComponentRegistry& registry);

}  // namespace eng
