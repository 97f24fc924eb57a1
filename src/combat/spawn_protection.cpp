// A fighter's spawn protection and its blinking.

#include "combat/spawn_protection.h"

#include <cmath>

#include "body/ragdoll_limb.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/sprite_renderer.h"

namespace ff {

namespace {

const eng::ComponentRegistration<SpawnProtection> registration(
    "SpawnProtection", [](eng::TypeBuilder<SpawnProtection>& type) {
      type.field("seconds", &SpawnProtection::seconds, eng::Range::between(0.0, 60.0))
          .field("blinkRate", &SpawnProtection::blinkRate, eng::Range::above(0.0, 60.0))
          .field("dimAlpha", &SpawnProtection::dimAlpha, eng::Range::between(0.0, 1.0));
    });

}  // namespace

// Set at creation, not at the first frame: a fighter can be touched in the step it appears in.
void SpawnProtection::awake() {
  from_ = world().clock().time();
  until_ = from_ + seconds;
}

void SpawnProtection::start() {
  // `seconds` may have been set after creation (data of a variant, a test).
  until_ = from_ + seconds;
  for (eng::SpriteRenderer* sprite : entity().findAllInDescendants<eng::SpriteRenderer>())
    if (sprite->entity().get<RagdollLimb>())
      sprites_.push_back({eng::Ref<eng::SpriteRenderer>(sprite), sprite->color.a});
}

bool SpawnProtection::active() const { return world().clock().time() < until_; }

void SpawnProtection::update() {
  if (!active()) {
    finish();
    return;
  }
  const float elapsed = world().clock().time() - from_;
  const bool dim = static_cast<long>(std::floor(elapsed * blinkRate * 2.0f)) % 2 == 1;
  for (const Blinking& each : sprites_)
    if (eng::SpriteRenderer* sprite = each.sprite.get()) sprite->color.a = dim ? each.alpha * dimAlpha : each.alpha;
}

void SpawnProtection::finish() {
  for (const Blinking& each : sprites_)
    if (eng::SpriteRenderer* sprite = each.sprite.get()) sprite->color.a = each.alpha;
  sprites_.clear();
  // Nothing is left to do each frame; active() still answers from the clock.
  setEnabled(false);
}

bool spawnProtected(const eng::Entity& root) {
  const SpawnProtection* protection = root.get<SpawnProtection>();
  return protection && protection->active();
}

}  // namespace ff
