/*
 * Builds a CameraView snapshot from the entity's transform and the camera's fields, and keeps the
 * camera registered with the world's RenderState between enable and disable.
 */
#include "engine/render/camera.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/render_state.h"

namespace eng {

namespace {

const ComponentRegistration<Camera> registration("Camera", [](TypeBuilder<Camera>& type) {
  // Half the view's height in world units: a view of no height (or upside down) shows nothing.
  type.field("orthographicSize", &Camera::orthographicSize, Range::above(0.0))
      .field("backgroundColor", &Camera::backgroundColor)
      .field("isMain", &Camera::isMain)
      .field("minAspect", &Camera::minAspect, Range::between(0.0, 10.0));
});

}  // namespace

CameraView Camera::view(Vec2 screenSize) const {
  CameraView v;
  const Transform& t = transform();
  v.position = t.position().xy();
  v.angle = t.angle();
  // The field is public, so code can set zero, a negative or NaN; each fails this test and becomes
  // 1e-4.
  v.orthographicSize = orthographicSize > 1e-4f ? orthographicSize : 1e-4f;
  if (minAspect > 0.0f && screenSize.x > 0.0f && screenSize.y > 0.0f) {
    const float aspect = screenSize.x / screenSize.y;
    // With minAspect 1 and size 5, a 500 by 1000 screen has aspect 0.5, so the half height becomes
    // 10 and the width shown stays 10 units.
    if (aspect < minAspect) v.orthographicSize *= minAspect / aspect;
  }
  v.screenSize = screenSize;
  v.background = backgroundColor;
  return v;
}

CameraView Camera::view() const {
  RenderState* rs = world().findSystem<RenderState>();
  return view(rs ? rs->screenSize() : CameraView{}.screenSize);
}

void Camera::onEnable() {
  if (RenderState* rs = world().findSystem<RenderState>()) rs->addCamera(*this);
}

void Camera::onDisable() {
  if (RenderState* rs = world().findSystem<RenderState>()) rs->removeCamera(*this);
}

}  // namespace eng
