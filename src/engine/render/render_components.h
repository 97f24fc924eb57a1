#pragma once

namespace eng {

class ComponentRegistry;

/// Registers Camera, SpriteRenderer, MeshRenderer, Animator and ParticleSystem with their data fields
/// and operations. Call once at start-up.
void registerRenderComponents(ComponentRegistry& registry);

}  // namespace eng
