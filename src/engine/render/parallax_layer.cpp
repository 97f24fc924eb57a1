/*
 * Moves its entity by a fraction of the main camera's position whenever the render state's
 * beforeCollect fires, while the component is enabled.
 */
#include "engine/render/parallax_layer.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_state.h"

namespace eng {

namespace {

const ComponentRegistration<ParallaxLayer> registration("ParallaxLayer", [](TypeBuilder<ParallaxLayer>& type) {
  type.field("follow", &ParallaxLayer::follow, Range::between(0.0, 1.0));
});

}  // namespace

void ParallaxLayer::awake() { anchor_ = transform().position().xy(); }

void ParallaxLayer::onEnable() {
  RenderState* render = world().findSystem<RenderState>();
  // A hook_ of zero or more means already listening, so no second listener is added.
  if (!render || hook_ >= 0) return;
  hook_ = render->beforeCollect.addListener([this] { place(); }, lifeToken());
}

void ParallaxLayer::onDisable() {
  RenderState* render = world().findSystem<RenderState>();
  if (render && hook_ >= 0) render->beforeCollect.removeListener(hook_);
  hook_ = -1;
}

void ParallaxLayer::place() {
  RenderState* render = world().findSystem<RenderState>();
  const Camera* camera = render ? render->mainCamera() : nullptr;
  if (!camera) return;
  // Starting from the fixed anchor keeps the shift from accumulating: anchor x 2, camera x 10 and
  // follow 0.5 give 7 on every call.
  const Vec2 at = anchor_ + camera->transform().position().xy() * follow;
  transform().setPosition({at.x, at.y, transform().position().z});
}

}  // namespace eng
