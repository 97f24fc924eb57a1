#pragma once
// Mirrors a held item while it points to the left, so that its sprite is never drawn upside down. The
// hand switches it on when the item is picked up and off when it is dropped.

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
}

namespace ff {

/// The axis the mirroring turns about.
enum class FlipMode { X = 0, Y = 1, Z = 2 };

class RotationFlipper final : public eng::Component {
 public:
  /// The item's scale magnitude on all three axes.
  float scale = 1.0f;
  /// Shift to the left of the local x position while mirrored in mode X, local units.
  float offsetX = 0.2f;
  /// The resting local position, taken at start.
  eng::Vec3 pos0;
  /// The fighter's aim point; its reversed up axis decides for items tagged "sword" or "tyre".
  eng::Ref<eng::Entity> fMouse;
  /// The flipper works (set and cleared by the hand).
  bool activeRotationFlip = false;
  FlipMode flipMode = FlipMode::X;

  /// Items turned more than this from world right (degrees) are mirrored.
  static constexpr float MIRROR_ANGLE = 95.0f;

 protected:
  void start() override;
  void update() override;
};

}  // namespace ff

template <>
struct eng::EnumNames<ff::FlipMode> {
  static constexpr std::pair<const char*, ff::FlipMode> values[] = {
      {"X", ff::FlipMode::X},
      {"Y", ff::FlipMode::Y},
      {"Z", ff::FlipMode::Z},
  };
};
