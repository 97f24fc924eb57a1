#include "control/camera_follow.h"

#include "engine/core/entity.h"

namespace ff {

void CameraFollow::fixedUpdate() {
  if (!followTransform) return;
  const eng::Vec3 target = followTransform->transform().position();
  transform().setPosition({target.x, target.y, transform().position().z});
}

}  // namespace ff
