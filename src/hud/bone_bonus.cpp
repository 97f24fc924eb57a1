/*
 * Runs a count-up popup that is shown by activating its entity. Activation resets the count and
 * clock, starts the sounds and schedules disappear; update then raises the count until targetNum
 * is reached, and the delayed call deactivates the entity, ready for another activation.
 */
#include "hud/bone_bonus.h"

#include <string>

#include "combat/health.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"

namespace ff {

namespace {

const eng::ComponentRegistration<BoneBonus> registration("BoneBonus", [](eng::TypeBuilder<BoneBonus>& type) {
  type.field("boneTxt", &BoneBonus::boneTxt)
      .field("mark", &BoneBonus::mark)
      .field("step", &BoneBonus::step, eng::Range::atLeast(0.0))
      .field("targetNum", &BoneBonus::targetNum, eng::Range::atLeast(0.0, 1000.0))
      .op("disappear", &BoneBonus::disappear);
});

}  // namespace

void BoneBonus::loadClips() { auds = world().audio().loadAudioFolder(BONE_BREAK_SOUNDS); }

void BoneBonus::awake() { loadClips(); }

void BoneBonus::onEnable() {
  mark = 0;
  time = 0.0f;
  if (auds.empty()) loadClips();
  if (eng::Text* label = boneTxt.get())
    if (auto* counter = label->entity().get<eng::AudioSource>()) counter->play();
  if (auto* own = entity().get<eng::AudioSource>(); own && !auds.empty()) {
    own->clip = auds[static_cast<std::size_t>(world().random().range(0, static_cast<int>(auds.size())))];
    own->play();
  }
  // With the defaults the showing lasts 5 × 0.2 = 1 s, while counting takes about 5 × 0.07 = 0.35
  // s. A step above 0.2 would hide the popup before the count is complete.
  callLater("disappear", targetNum * LIFETIME_PER_UNIT);
}

void BoneBonus::update() {
  time += world().clock().deltaTime();
  // One frame adds at most one mark. A fractional target rounds up: 2.5 stops at 3.
  if (time >= step && targetNum > static_cast<float>(mark)) {
    mark += 1;
    time = 0.0f;
  }
  if (eng::Text* label = boneTxt.get()) label->setText("+" + std::to_string(mark));
}

void BoneBonus::disappear() { entity().setActive(false); }

}  // namespace ff
