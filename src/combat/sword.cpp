/*
 * Pushes the holder's arm with a force and starts a routine that turns the blade from Meele to
 * Harmless, while lastHitTime holds back the next swing until hitDelay has passed.
 */
#include "combat/sword.h"

#include <cmath>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"

namespace ff {

namespace {

const eng::ComponentRegistration<Sword> registration("Sword", [](eng::TypeBuilder<Sword>& type) {
  type.field("damage", &Sword::damage, eng::Range::atLeast(0.0))
      .field("hitForce", &Sword::hitForce, eng::Range::atLeast(0.0))
      .field("hitDelay", &Sword::hitDelay, eng::Range::atLeast(0.0))
      .field("lastHitTime", &Sword::lastHitTime, eng::Range::atLeast(0.0))
      .field("weaponType", &Sword::weaponType)
      .field("_parent", &Sword::_parent)
      .field("soundSwing", &Sword::soundSwing);
});

}  // namespace

void Sword::interact(eng::Entity& parent, eng::Vec2 /*_dir*/) {
  const float now = world().clock().time();
  if (now < lastHitTime + hitDelay) return;
  if (eng::RigidBody* body = parent.get<eng::RigidBody>()) {
    // An angle of 0 gives (0, -1) and one of 90 degrees gives (1, 0), so the push turns with the
    // arm.
    const float theta = body->angle() * eng::DEG_TO_RAD;
    body->addForce(eng::Vec2{std::sin(theta), -std::cos(theta)} * hitForce, eng::ForceMode::Force);
  }
  startRoutine(Hit());
  if (auto* source = entity().get<eng::AudioSource>(); source && soundSwing) source->playOneShot(soundSwing);
  lastHitTime = now;
}

// Every swing's routine writes the same weaponType: with a hitDelay below SWORD_HIT_WINDOW, the
// end of one swing would cut the next one's window short.
eng::Routine Sword::Hit() {
  weaponType = WeaponType::Meele;
  co_await eng::seconds(SWORD_HIT_WINDOW);
  weaponType = WeaponType::Harmless;
}

}  // namespace ff
