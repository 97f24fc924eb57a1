#pragma once
// A capsule collider: a box with round ends, one convex piece of eight points.

#include <cstdint>

#include "engine/core/field_codec.h"
#include "engine/physics/collider.h"

namespace eng {

enum class CapsuleDirection : std::uint8_t { Vertical, Horizontal };

template <>
struct EnumNames<CapsuleDirection> {
  static constexpr std::pair<const char*, CapsuleDirection> values[] = {
      {"Vertical", CapsuleDirection::Vertical},
      {"Horizontal", CapsuleDirection::Horizontal},
  };
};

class CapsuleCollider final : public Collider {
 public:
  /// Overall width and height, local units (0.5 x 1 by default). Vertical capsules have round ends of
  /// radius width / 2 at top and bottom, horizontal ones of radius height / 2 at the sides; a capsule no
  /// longer than it is wide is a circle.
  Vec2 size() const { return size_; }
  void setSize(Vec2 size);
  CapsuleDirection direction() const { return direction_; }
  void setDirection(CapsuleDirection direction);

 protected:
  void localShapes(std::vector<ColliderShape>& out) const override;

 private:
  friend struct PhysicsFields;
  Vec2 size_{0.5f, 1.0f};
  CapsuleDirection direction_ = CapsuleDirection::Vertical;
};

}  // namespace eng
