/*
 * Spawns copies of a template at random places and switches the gravity of the whole physics
 * world. Both actions are published as named operations next to the fields they read, so data can
 * set the fields and trigger the actions by name. The fields are read at each call, and a changed
 * value counts from the next call on.
 */
#include "app/sandbox_dropper.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<SandboxDropper> registration("SandboxDropper",
                                                              [](eng::TypeBuilder<SandboxDropper>& type) {
                                                                type.field("bodyTemplate",
                                                                           &SandboxDropper::bodyTemplate)
                                                                    .field("count", &SandboxDropper::count)
                                                                    .field("areaMin", &SandboxDropper::areaMin)
                                                                    .field("areaMax", &SandboxDropper::areaMax)
                                                                    .field("gravity", &SandboxDropper::gravity)
                                                                    .op("DropBodies", &SandboxDropper::dropBodies)
                                                                    .op("SetGravity", &SandboxDropper::setGravity);
                                                              });

}  // namespace

// A count of zero or less drops nothing. Only spawns that succeed add to dropped_.
void SandboxDropper::dropBodies() {
  if (!bodyTemplate) {
    eng::log::warning("SandboxDropper on \"" + entity().path() + "\": no body template to drop");
    return;
  }
  eng::Random& random = world().random();
  for (int i = 0; i < count; ++i) {
    // Braces fix the order of the draws: x, then y, then the angle below. A drop of 5 bodies makes
    // 15 draws from the world's shared random source, so another order or number of draws changes
    // what a given seed produces afterwards.
    eng::Vec3 at{random.range(areaMin.x, areaMax.x), random.range(areaMin.y, areaMax.y), 0.0f};
    if (world().spawn(*bodyTemplate, at, random.range(0.0f, 360.0f))) ++dropped_;
  }
}

// Switching off leaves the `gravity` field alone, so switching on again brings the same value
// back.
void SandboxDropper::setGravity(bool on) { world().physics().setGravity(on ? gravity : eng::Vec2{}); }

}  // namespace ff
