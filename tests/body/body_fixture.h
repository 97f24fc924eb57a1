#pragma once
// Small worlds for the ragdoll body tests: limbs (a dynamic body, a box collider and a RagdollLimb),
// static blocks on layers, and frames of a chosen number of fixed steps.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "support/fighters.h"

namespace fftest {

inline constexpr float FIXED_STEP = 0.02f;

/// One world with helpers to fill it. Gravity is off unless a test turns it on, so bodies stay put.
class BodyScene {
 public:
  BodyScene() {
    eng::log::setConsoleLevel(eng::log::Level::Error);  // expected warnings are asserted, not printed
    world.physics().setGravity({0.0f, 0.0f});
  }
  ~BodyScene() { eng::log::setConsoleLevel(eng::log::Level::Info); }
  BodyScene(const BodyScene&) = delete;
  BodyScene& operator=(const BodyScene&) = delete;

  /// Whole frames of one fixed step each.
  void step(int count = 1) {
    for (int i = 0; i < count; ++i) world.frame(world.clock().fixedDeltaTime());
  }
  /// One frame in which exactly `fixedSteps` fixed steps run (0 is a frame without any).
  void frameWithSteps(int fixedSteps) { world.frame(static_cast<float>(fixedSteps) * world.clock().fixedDeltaTime()); }

  eng::Entity& make(const std::string& name, eng::Vec2 at = {}, float angle = 0.0f, eng::Entity* parent = nullptr) {
    eng::Entity& e = world.create(name, parent);
    e.transform().setPosition({at.x, at.y, 0.0f});
    e.transform().setAngle(angle);
    return e;
  }

  /// A limb entity: dynamic body of `mass`, box collider of `size`, then the RagdollLimb (which reads
  /// the body's inertia when it is created).
  ff::RagdollLimb& limb(const std::string& name, eng::Vec2 at = {}, eng::Entity* parent = nullptr,
                        eng::Vec2 size = {1.0f, 1.0f}, float mass = 1.0f, float angle = 0.0f) {
    eng::Entity& e = make(name, at, angle, parent);
    auto& body = e.add<eng::RigidBody>();
    body.setMass(mass);
    e.add<eng::BoxCollider>().setSize(size);
    auto& l = e.add<ff::RagdollLimb>();
    l.muscleRotation = angle;
    return l;
  }

  /// A static block (no rigid body) centred at `at`.
  eng::BoxCollider& block(const std::string& name, eng::Vec2 at, eng::Vec2 size, int layer = GROUND_LAYER,
                          const std::string& tag = "Untagged") {
    eng::Entity& e = make(name, at);
    e.setLayer(layer);
    e.setTag(tag);
    auto& c = e.add<eng::BoxCollider>();
    c.setSize(size);
    return c;
  }

  eng::World world;
};

class BodyTest : public ::testing::Test, public BodyScene {};

}  // namespace fftest
