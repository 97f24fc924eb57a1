#include "body/rotation_flipper.h"

#include <cmath>
#include <optional>

#include "engine/assets/loader.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"

namespace ff {
namespace {

const eng::ComponentRegistration<RotationFlipper> registration(
    "RotationFlipper", [](eng::TypeBuilder<RotationFlipper>& type) {
      type.field("scale", &RotationFlipper::scale, eng::Range::between(eng::MIN_ENTITY_SCALE, eng::MAX_ENTITY_SCALE))
          .field("offsetX", &RotationFlipper::offsetX)
          .field("fMouse", &RotationFlipper::fMouse)
          .field("activeRotationFlip", &RotationFlipper::activeRotationFlip)
          .field("flipMode", &RotationFlipper::flipMode);
    });

}  // namespace

namespace {

/// The unsigned angle in degrees between `v` and world right, or nothing when `v` is (nearly) zero.
std::optional<float> angleFromRight(eng::Vec2 v) {
  float lengths = v.length();  // times |(1, 0)|
  if (lengths < 1e-15f) return std::nullopt;
  float cosine = eng::clampf(v.x / lengths, -1.0f, 1.0f);
  return std::acos(cosine) * eng::RAD_TO_DEG;
}

}  // namespace

void RotationFlipper::start() { pos0 = transform().localPosition(); }

void RotationFlipper::update() {
  if (!activeRotationFlip) return;
  std::optional<float> theta;
  if (entity().hasTag("sword") || entity().hasTag("tyre")) {
    // A melee weapon follows the aim point rather than its own spin, which a swing throws around.
    eng::Entity* aim = fMouse.get();
    if (!aim) return;
    theta = angleFromRight(-aim->transform().up());
  } else {
    theta = angleFromRight(transform().right());
  }

  eng::Transform& t = transform();
  if (theta && *theta > MIRROR_ANGLE) {
    switch (flipMode) {
      case FlipMode::X:
        t.setLocalScale({scale, -scale, scale});
        t.setLocalPosition({pos0.x - offsetX, pos0.y, pos0.z});
        break;
      case FlipMode::Y:
        t.setLocalScale({-scale, scale, scale});
        break;
      case FlipMode::Z:
        t.setLocalScale({scale, scale, -scale});
        break;
    }
    return;
  }
  t.setLocalScale({scale, scale, scale});
  t.setLocalPosition(pos0);
}

}  // namespace ff
