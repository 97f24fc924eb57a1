#pragma once

namespace eng {

class ComponentRegistry;

/// Registers AudioSource with its data fields and operations. Call once at start-up.
void registerAudioComponents(ComponentRegistry& registry);

}  // namespace eng
