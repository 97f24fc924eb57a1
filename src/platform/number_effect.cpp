/*
 * Counts a displayed number up towards a target, one unit at a time. Each update advances a timer,
 * raises the count once the timer reaches the threshold, and rewrites the label. Enabling restarts
 * the timer and rearms the sound but keeps the count.
 */
#include "platform/number_effect.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"

namespace ff {

namespace {

const eng::ComponentRegistration<NumberEffect> registration("NumberEffect", [](eng::TypeBuilder<NumberEffect>& type) {
  type.field("num", &NumberEffect::num)
      .field("time", &NumberEffect::time, eng::Range::atLeast(0.0))
      .field("step", &NumberEffect::step, eng::Range::atLeast(0.0))
      .field("mark", &NumberEffect::mark)
      .field("nextString", &NumberEffect::nextString)
      .field("sounded", &NumberEffect::sounded)
      .op("PlaySound", &NumberEffect::PlaySound);
});

/// The timer runs this many times faster than game time.
constexpr float TIMER_SPEED = 3.0f;

}  // namespace

void NumberEffect::awake() { num_txt.reset(entity().get<eng::Text>()); }

void NumberEffect::onEnable() {
  time = 0.0f;
  sounded = false;
}

void NumberEffect::PlaySound() {
  if (mark < num)
    if (auto* source = entity().get<eng::AudioSource>()) source->play();
  sounded = true;
}

void NumberEffect::update() {
  time += TIMER_SPEED * world().clock().deltaTime();
  // At 60 frames a second the timer gains 0.05 a frame, so the default step of 0.07 takes two
  // frames; the excess 0.03 is dropped.
  if (time >= step && mark < num) {
    mark += 1;
    if (!sounded) PlaySound();
    time = 0.0f;
  }
  if (eng::Text* label = num_txt.get()) label->setText(std::to_string(mark) + nextString);
}

}  // namespace ff
