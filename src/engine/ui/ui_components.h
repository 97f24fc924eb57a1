#pragma once

namespace eng {

class ComponentRegistry;

/// Registers Canvas, UiRect, Image, Text, Button, Toggle, ToggleGroup, ScrollView and PointerBindings
/// with their data fields and operations. Call once at start-up, before loading data that binds to
/// them.
void registerUiComponents(ComponentRegistry& registry);

}  // namespace eng
