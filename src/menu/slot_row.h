#pragma once
// Lays the shown children of its entity out in a centred row, in sibling order: the crate opening
// panel's item slots, of which only the drawn ones show. A child shows when it is active and one of its
// own children is; the others take no place.

#include "engine/core/component.h"

namespace ff {

class SlotRow final : public eng::Component {
 public:
  /// Distance between the centres of neighbouring slots, the row's own units.
  float spacing = 300.0f;

 protected:
  void lateUpdate() override;
};

}  // namespace ff
