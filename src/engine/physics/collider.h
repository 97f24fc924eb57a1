#pragma once
// The base of every collider: a shape carried by the nearest RigidBody on its entity or an ancestor, or,
// with no rigid body above it, by a static body of its own entity. Fixtures are made when the collider is
// active and enabled; a field changed later rebuilds them at once. The shape follows the transform of its
// entity (scale included) as it is when the fixtures are built; a collider on a child entity that moves
// relative to its body needs refresh().

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

class b2Fixture;

namespace eng {

class PhysicsWorld;
class RigidBody;
struct BodyLink;

/// A convex piece of a collider, in world units: a circle, or a counter-clockwise convex polygon of at
/// most eight points.
struct ColliderShape {
  enum class Kind : std::uint8_t { Circle, Polygon };
  Kind kind = Kind::Circle;
  Vec2 centre;
  float radius = 0.0f;
  std::vector<Vec2> points;
};

class Collider : public Component {
 public:
  ~Collider() override;

  /// Shift of the shape from the entity's origin, local units.
  Vec2 offset() const { return offset_; }
  void setOffset(Vec2 offset);
  /// Mass per unit area (0 adds no mass).
  float density() const { return density_; }
  void setDensity(float density);
  /// Coulomb friction, usually 0 to 1; two colliders mix theirs as the square root of the product.
  float friction() const { return friction_; }
  void setFriction(float friction);
  /// Restitution, 0 (no bounce) to 1; the larger of two colliders' applies.
  float bounciness() const { return bounciness_; }
  void setBounciness(float bounciness);
  /// A trigger (sensor) reports overlaps and does not push.
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);

  /// The axis-aligned world box around the shape, from the entity's current transform.
  Bounds bounds() const;
  /// The shape's convex pieces in world units, from the entity's current transform.
  std::vector<ColliderShape> worldShapes() const;
  /// The rigid body carrying this collider, or nullptr (static, or not simulated now).
  RigidBody* attachedBody() const;
  /// Has fixtures in the simulation now.
  bool isSimulated() const { return !fixtures_.empty(); }
  /// Rebuilds the fixtures from the current fields and transforms (after moving a child collider
  /// relative to its body, re-parenting it, or scaling it).
  void refresh();

 protected:
  Collider() = default;
  /// Appends the shape's convex pieces in the entity's local units (offset applied, unscaled).
  virtual void localShapes(std::vector<ColliderShape>& out) const = 0;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class RigidBody;
  friend struct PhysicsFields;

  PhysicsWorld* physics() const;
  void applyMaterial();

  Vec2 offset_;
  float density_ = 1.0f;
  float friction_ = 0.4f;
  float bounciness_ = 0.0f;
  bool isTrigger_ = false;

  mutable PhysicsWorld* physics_ = nullptr;
  BodyLink* link_ = nullptr;
  std::vector<b2Fixture*> fixtures_;
  int filterLayer_ = 0;
  // The physics world's query index: proxies in its static tree, or the layer it is counted on as a
  // collider of a moving body (-1: not counted).
  std::vector<int> staticProxies_;
  int countedLayer_ = -1;
  int clique_ = 0;  // the physics world's clique of colliders that ignore one another (0: none)
  // Serials of the colliders it ignores (some possibly gone: serials are never reused).
  std::vector<std::uint64_t> ignoredPartners_;
};

}  // namespace eng
