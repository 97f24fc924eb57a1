/*
 * Copies a position once per fixed step and writes it back with the camera's own z, so following
 * leaves the camera's depth alone.
 */
#include "control/camera_follow.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"

namespace ff {

namespace {

const eng::ComponentRegistration<CameraFollow> registration("CameraFollow", [](eng::TypeBuilder<CameraFollow>& type) {
  type.field("followTransform", &CameraFollow::followTransform);
});

}  // namespace

void CameraFollow::fixedUpdate() {
  // With nothing to follow, the camera stays where it is.
  if (!followTransform) return;
  const eng::Vec3 target = followTransform->transform().position();
  transform().setPosition({target.x, target.y, transform().position().z});
}

}  // namespace ff
