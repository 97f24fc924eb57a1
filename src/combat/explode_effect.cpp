/*
 * Schedules the entity's removal as it is created and, in the same step, passes the blast's jolt
 * on: first to the camera, then to the gamepads, scaled by what the camera reports it felt.
 */
#include "combat/explode_effect.h"

#include "control/camera_follow.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace ff {

namespace {

/// Longest life data may give an effect, seconds.
constexpr double MAX_EFFECT_LIFETIME = 60.0;

const eng::ComponentRegistration<ExplodeEffect> registration(
    "ExplodeEffect", [](eng::TypeBuilder<ExplodeEffect>& type) {
      type.field("lifetime", &ExplodeEffect::lifetime, eng::Range::between(0.0, MAX_EFFECT_LIFETIME))
          .field("cameraShake", &ExplodeEffect::cameraShake, eng::Range::between(0.0, 1.0))
          .field("rumble", &ExplodeEffect::rumble, eng::Range::between(0.0, 1.0))
          .op("Dis_Exp", &ExplodeEffect::Dis_Exp);
    });

}  // namespace

void ExplodeEffect::awake() {
  // The delayed call is found by name, so this string must match the op registered above.
  callLater("Dis_Exp", lifetime);
  jolt();
}

void ExplodeEffect::jolt() {
  if (cameraShake <= 0.0f && rumble <= 0.0f) return;
  CameraFollow* camera = CameraFollow::of(world());
  if (!camera) return;
  // What the camera does not feel, the player's hands do not either.
  const float felt = camera->addShakeAt(transform().position().xy(), cameraShake);
  // Both strengths shrink with distance: a rumble of 0.8 with 0.5 felt gives 0.4 and 0.28.
  if (felt > 0.0f && rumble > 0.0f)
    world().input().rumbleAll(rumble * felt, rumble * felt * 0.7f, BLAST_RUMBLE_SECONDS);
}

void ExplodeEffect::Dis_Exp() { world().destroy(entity()); }

}  // namespace ff
