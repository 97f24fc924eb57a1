#pragma once
// What the hand asks of the item it holds: to be used now. Implemented by a component on the item's
// entity (melee weapons and guns), found with entity.get<IInteractable>().

#include "engine/core/math.h"

namespace eng {
class Entity;
}

namespace ff {

class IInteractable {
 public:
  virtual ~IInteractable() = default;
  /// Uses the item now. `parent` is the entity of the holder's hand body (a rigid body), `_dir` the aim
  /// direction the hand keeps (only thrown grenades use it). Called on the main thread, from the hand.
  virtual void interact(eng::Entity& parent, eng::Vec2 _dir) = 0;
};

}  // namespace ff
