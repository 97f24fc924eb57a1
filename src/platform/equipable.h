#pragma once
// Marks an item that a fighter can pick up, with how it sits in the hand: the hand turns the held item
// by rotationOffset on top of the hand's own angle.

#include "engine/core/component.h"

namespace ff {

class Equipable final : public eng::Component {
 public:
  /// Extra turn of the item in the hand, degrees.
  float rotationOffset = 0.0f;
};

}  // namespace ff
