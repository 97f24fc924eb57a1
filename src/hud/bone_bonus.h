#pragma once
// The bone-break bonus popup of the match screen. Each activation is one showing: a bone-break sound, a
// "+" count from 0 up to targetNum, and the popup hides itself targetNum × 0.2 s later.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class AudioClip;
class Text;
}  // namespace eng

namespace ff {

class BoneBonus final : public eng::Component {
 public:
  /// Seconds a showing lasts per unit of targetNum.
  static constexpr float LIFETIME_PER_UNIT = 0.2f;

  /// The label showing "+" and the count; its entity has a sound source of its own.
  eng::Ref<eng::Text> boneTxt;
  /// The count shown.
  std::int32_t mark = 0;
  /// Seconds (game time) per count step.
  float step = 0.07f;
  /// The count to reach; also sets the lifetime of a showing.
  float targetNum = 5.0f;

  /// Hides the popup; called by a delayed call at the end of a showing.
  void disappear();

 protected:
  void awake() override;
  void onEnable() override;
  void update() override;

 private:
  void loadClips();

  /// The bone-break clips.
  std::vector<std::shared_ptr<eng::AudioClip>> auds;
  /// Seconds since the last step.
  float time = 0.0f;
};

}  // namespace ff
