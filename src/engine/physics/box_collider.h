#pragma once
// A box collider: a rectangle of `size` centred on the offset.

#include "engine/physics/collider.h"

namespace eng {

class BoxCollider final : public Collider {
 public:
  /// Width and height, local units (1 x 1 by default). A zero side makes no shape.
  Vec2 size() const { return size_; }
  void setSize(Vec2 size);

 protected:
  void localShapes(std::vector<ColliderShape>& out) const override;

 private:
  friend struct PhysicsFields;
  Vec2 size_{1.0f, 1.0f};
};

}  // namespace eng
