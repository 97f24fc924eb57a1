#include "engine/core/engine_systems.h"

#include "engine/audio/audio_components.h"
#include "engine/audio/audio_system.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_components.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_components.h"
#include "engine/render/render_state.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_components.h"

namespace eng {

void installEngineSystems(World& world) {
  // Input first: its beginFrame applies the frame's events before anything reads them, and the UI's
  // preUpdate dispatches pointer events from that state before the components' update.
  world.installSystem<Input>();
  world.installSystem<PhysicsWorld>();
  world.installSystem<Ui>();
  world.installSystem<AudioSystem>();
  world.installSystem<RenderState>();
}

void registerEngineComponents(ComponentRegistry& registry) {
  registerPhysicsComponents(registry);
  registerInputComponents(registry);
  registerUiComponents(registry);
  registerRenderComponents(registry);
  registerAudioComponents(registry);
}

}  // namespace eng
