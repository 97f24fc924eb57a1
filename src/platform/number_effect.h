#pragma once
// The counting number label: shows `mark` and runs it up to `num`, one unit at a time.

#include <cstdint>

#include "engine/core/component.h"

namespace ff {

class NumberEffect : public eng::Component {
 public:
  /// The value to count up to.
  std::int32_t num = 30;
  /// The value shown.
  std::int32_t mark = 1;
};

}  // namespace ff
