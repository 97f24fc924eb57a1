#pragma once
// Makes the physics ignore collisions between two sets of colliders of one object tree; by default
// between all the children of the object, so that the limbs of one ragdoll pass through each other.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"

namespace eng {
class Collider;
}

namespace ff {

/// A set of colliders of the component's object tree.
enum class Target {
  ThisColliders = 0,             ///< those on the component's own object
  ThisAndChildrenColliders = 1,  ///< those on the object and its active descendants
  ChildrenColliders = 2,         ///< those on the active descendants, without the object's own
};

class DisableCollider2D final : public eng::Component {
 public:
  Target target1 = Target::ChildrenColliders;
  Target target2 = Target::ChildrenColliders;
  /// The sets applied last.
  Target currentTarget1 = Target::ChildrenColliders;
  Target currentTarget2 = Target::ChildrenColliders;

  /// Every collider of `t1` ignores every collider of `t2` (pairs with itself included). Earlier
  /// ignored pairs stay ignored.
  void disableColliders(Target t1, Target t2);
  /// The colliders of a set, in hierarchy order (depth first, parent before children).
  std::vector<eng::Collider*> getColliders(Target target) const;

 protected:
  void awake() override;
  void update() override;
};

}  // namespace ff

template <>
struct eng::EnumNames<ff::Target> {
  static constexpr std::pair<const char*, ff::Target> values[] = {
      {"ThisColliders", ff::Target::ThisColliders},
      {"ThisAndChildrenColliders", ff::Target::ThisAndChildrenColliders},
      {"ChildrenColliders", ff::Target::ChildrenColliders},
  };
};
