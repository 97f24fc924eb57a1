#pragma once

namespace eng {
class ComponentRegistry;
}

namespace ff {

/// Registers the control, match, combat and network view components with their data fields and their
/// operations (the sticks' and the jump button's UI bindings). Call once at start-up.
void registerControlComponents(eng::ComponentRegistry& registry);

}  // namespace ff
