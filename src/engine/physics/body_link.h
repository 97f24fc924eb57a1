#pragma once
// Engine-internal: ties one Box2D body to the entity whose transform it follows. A RigidBody owns one;
// the physics world owns the static ones made for colliders that have no rigid body above them.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

class b2Body;

namespace eng {

class Collider;
class Entity;
class RigidBody;
class Transform;

/// What of a parent's transform places its children: world position, angle and scale.
struct ParentPose {
  Vec2 position;
  float angle = 0.0f;
  Vec2 scale{1.0f, 1.0f};
  bool operator==(const ParentPose&) const = default;
};

struct BodyLink {
  b2Body* body = nullptr;
  Entity* entity = nullptr;
  /// nullptr for the static body of an entity's colliders.
  RigidBody* rigidBody = nullptr;
  /// Colliders whose fixtures sit on this body, in the order they were attached.
  std::vector<Collider*> colliders;
  /// The entity's transform as the last exchange with Box2D left it: its local position and angle and
  /// its parent's pose. A different reading before a step means game code moved the entity or a parent
  /// (read without any arithmetic, so that an unmoved body costs next to nothing).
  Vec2 syncedLocalPosition;
  float syncedLocalAngle = 0.0f;
  const Transform* syncedParent = nullptr;
  ParentPose syncedParentPose;
  /// The write counts (Transform::writeCount) of the entity's transform and of its parent, then: while
  /// both read the same and the parent is a root, the pose is surely as stamped, with nothing compared.
  std::uint64_t syncedWrites = 0;
  std::uint64_t syncedParentWrites = 0;
  /// Hierarchy depth and creation order: poses are written back parents first.
  int depth = 0;
  std::uint64_t order = 0;
  bool awakeAtLastPull = true;
  /// A kinematic body moved by velocity this step (its pose is then read back).
  bool movedThisStep = false;
  /// Box2D's pose of the body after the last step that left it finite (angle in radians): where a body
  /// whose state turned into NaN or infinity is put back.
  Vec2 lastFinitePosition;
  float lastFiniteAngle = 0.0f;
  /// A non-finite state or pose was reported for this body already (one log line per body).
  bool reportedNonFinite = false;
};

}  // namespace eng
