#include "hud/animated_texture.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

namespace ff {

namespace {

/// Highest frame rate: the scheduler runs at most one repeat per due check, so faster rates would only
/// lag behind.
constexpr double MAX_FPS = 1000.0;

const eng::ComponentRegistration<AnimatedTexture> registration(
    "AnimatedTexture", [](eng::TypeBuilder<AnimatedTexture>& type) {
      type.field("fps", &AnimatedTexture::fps, eng::Range::above(0.0, MAX_FPS))
          .field("frames", &AnimatedTexture::frames)
          .field("frameIndex", &AnimatedTexture::frameIndex, eng::Range::atLeast(0.0))
          .op("NextFrame", &AnimatedTexture::NextFrame);
    });

}  // namespace

void AnimatedTexture::awake() {
  rendererMy.reset(entity().get<eng::MeshRenderer>());
  NextFrame();
  if (entity().isDestroying()) return;
  const float period = 1.0f / fps;
  callRepeating("NextFrame", period, period);
}

void AnimatedTexture::NextFrame() {
  // Once the last frame is set the entity only waits for the end of the frame to go.
  if (entity().isDestroying()) return;
  const auto count = static_cast<std::int32_t>(frames.size());
  if (count == 0 || frameIndex < 0 || frameIndex >= count) {
    world().destroy(entity());
    return;
  }
  if (eng::MeshRenderer* renderer = rendererMy.get())
    renderer->sharedMaterial()->mainTexture = frames[static_cast<std::size_t>(frameIndex)];
  if (frameIndex == count - 1) world().destroy(entity());
  frameIndex = (frameIndex + 1) % count;
}

}  // namespace ff
