#pragma once
// A counting number label: runs the number shown on the text label of its entity up from `mark` to
// `num`, one unit per step, at most one step per frame, with the entity's sound at the first step that
// still leaves the count below `num`. It never counts down. Its owners (the menu's coin label, the
// game-over panel) write mark, num and time.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Text;
}

namespace ff {

class NumberEffect final : public eng::Component {
 public:
  /// The value to count up to.
  std::int32_t num = 30;
  /// The text label on the same entity; looked up at creation.
  eng::Ref<eng::Text> num_txt;
  /// Step timer: runs at three times game time; 0 restarts it.
  float time = 0.0f;
  /// Timer threshold of one step.
  float step = 0.07f;
  /// The value shown.
  std::int32_t mark = 1;
  /// Written after the number.
  std::string nextString;
  /// The sound has played since the counter was last enabled.
  bool sounded = false;

  /// Plays the entity's sound when the count is still below num; marks the sound as played.
  void PlaySound();

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;
};

}  // namespace ff
