/*
 * Binds text names to member pointers for the five render components in the registry it is given.
 * The string and the C++ member name are independent, so renaming one doesn't rename the other.
 * Only the members listed are exposed; run-time state such as a particle system's cycle time or a
 * renderer's resolved material is not.
 */
#include "engine/render/render_components.h"

#include "engine/core/registry.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace eng {

void registerRenderComponents(ComponentRegistry& registry) {
  // Several cameras may set isMain; RenderState::mainCamera() then takes the enabled one with the
  // lowest serial.
  registry.add<Camera>("Camera")
      .field("orthographicSize", &Camera::orthographicSize)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("isMain", &Camera::isMain);

  registry.add<SpriteRenderer>("SpriteRenderer")
      .field("color", &SpriteRenderer::color)
      .field("sortingOrder", &SpriteRenderer::sortingOrder)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY)
      .field("shape", &SpriteRenderer::shape)
      .field("texture", &SpriteRenderer::texture)
      .field("size", &SpriteRenderer::size)
      .field("radius", &SpriteRenderer::radius)
      .field("points", &SpriteRenderer::points)
      .field("offset", &SpriteRenderer::offset)
      .field("followCollider", &SpriteRenderer::followCollider);

  // "material" binds the name, not the Material object. The name is read when sharedMaterial()
  // first resolves, so changing it afterwards doesn't switch materials; setSharedMaterial() does.
  registry.add<MeshRenderer>("MeshRenderer")
      .field("material", &MeshRenderer::materialName)
      .field("texture", &MeshRenderer::texture)
      .field("color", &MeshRenderer::color)
      .field("size", &MeshRenderer::size)
      .field("offset", &MeshRenderer::offset)
      .field("sortingOrder", &MeshRenderer::sortingOrder);

  registry.add<Animator>("Animator")
      .field("parameters", &Animator::parameters)
      .field("states", &Animator::states)
      .field("defaultTexture", &Animator::defaultTexture);

  // The start values are copied into each particle at emission, so changing them affects new
  // particles only, while gravityModifier, bounce, lifetimeLoss and fadeOut act on those already
  // in flight. A member pointer carries no default arguments, so "Stop" is bound as a method
  // taking a bool.
  registry.add<ParticleSystem>("ParticleSystem")
      .field("startColor", &ParticleSystem::startColor)
      .field("startSize", &ParticleSystem::startSize)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("speedRandomness", &ParticleSystem::speedRandomness)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("lifetimeRandomness", &ParticleSystem::lifetimeRandomness)
      .field("burstCount", &ParticleSystem::burstCount)
      .field("rateOverTime", &ParticleSystem::rateOverTime)
      .field("duration", &ParticleSystem::duration)
      .field("looping", &ParticleSystem::looping)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("spreadAngle", &ParticleSystem::spreadAngle)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("fadeOut", &ParticleSystem::fadeOut)
      .field("sortingOrder", &ParticleSystem::sortingOrder)
      .field("collision", &ParticleSystem::collision)
      .field("collisionMask", &ParticleSystem::collisionMask)
      .field("bounce", &ParticleSystem::bounce)
      .field("lifetimeLoss", &ParticleSystem::lifetimeLoss)
      .op("Play", &ParticleSystem::play)
      .op("Stop", &ParticleSystem::stop)
      .op("Clear", &ParticleSystem::clear);
}

}  // namespace eng
