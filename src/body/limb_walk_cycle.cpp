#include "body/limb_walk_cycle.h"

#include <algorithm>
#include <cmath>

#include "body/ragdoll_limb.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"

namespace ff {

namespace {

const eng::ComponentRegistration<LimbWalkCycle> registration(
    "LimbWalkCycle", [](eng::TypeBuilder<LimbWalkCycle>& type) {
      type.field("animator", &LimbWalkCycle::animator)
          .field("upperLegs", &LimbWalkCycle::upperLegs)
          .field("lowerLegs", &LimbWalkCycle::lowerLegs)
          .field("hipSwing", &LimbWalkCycle::hipSwing)
          .field("kneeBend", &LimbWalkCycle::kneeBend)
          .field("cyclesPerSecond", &LimbWalkCycle::cyclesPerSecond, eng::Range::atLeast(0.0))
          .field("settleRate", &LimbWalkCycle::settleRate, eng::Range::atLeast(0.0));
    });

}  // namespace

void LimbWalkCycle::update() {
  eng::Animator* anim = animator.get();
  bool right = anim && anim->getBool("WalkR");
  bool left = anim && anim->getBool("WalkL");
  float dt = world().clock().deltaTime();
  std::size_t legs = std::min(upperLegs.size(), lowerLegs.size());

  if (!right && !left) {
    // Settle toward standing rather than snapping, so a stop does not kick the body.
    float k = std::clamp(settleRate * dt, 0.0f, 1.0f);
    for (std::size_t i = 0; i < legs; ++i)
      for (RagdollLimb* l : {upperLegs[i].get(), lowerLegs[i].get()})
        if (l) l->muscleRotation += (0.0f - eng::wrapAngle(l->muscleRotation)) * k;
    phase_ = 0.0f;
    return;
  }

  phase_ = std::fmod(phase_ + cyclesPerSecond * dt, 1.0f);
  // Counter-clockwise turns swing a hanging leg toward +x, so facing right swings positive angles forward.
  float facing = right ? 1.0f : -1.0f;
  for (std::size_t i = 0; i < legs; ++i) {
    float a = 2.0f * eng::PI * (phase_ + static_cast<float>(i) / static_cast<float>(legs));
    float hip = facing * hipSwing * std::sin(a);
    // The knee folds back while the leg travels forward (cos > 0), and straightens for the stance.
    float fold = std::max(0.0f, std::cos(a));
    if (RagdollLimb* u = upperLegs[i].get()) u->muscleRotation = hip;
    if (RagdollLimb* l = lowerLegs[i].get()) l->muscleRotation = hip - facing * kneeBend * fold;
  }
}

}  // namespace ff
