#pragma once
// Keeps the camera over the local fighter: each fixed step the camera entity takes the followed
// entity's x and y and keeps its own z.

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
}

namespace ff {

class CameraFollow final : public eng::Component {
 public:
  /// The entity to follow (a fighter's body); set by the match when the local fighter is made.
  eng::Ref<eng::Entity> followTransform;

 protected:
  void fixedUpdate() override;
};

}  // namespace ff
