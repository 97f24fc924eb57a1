// Two runs of the same scene give bit-identical bodies.

#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/physics/hinge_joint.h"
#include "physics_fixture.h"

namespace fftest {
namespace {

std::uint64_t mix(std::uint64_t h, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (h ^ bits) * 0x100000001B3ull;
}

/// A hinged chain swinging over boxes that tumble onto the ground, with a limb turned by rotation moves
/// and an impulse now and then; hashes every body's pose and velocity after `steps`.
std::uint64_t run(int steps) {
  eng::World world;
  auto make = [&](const std::string& name, eng::Vec2 at, eng::Vec2 size, eng::BodyType type) -> eng::RigidBody& {
    eng::Entity& e = world.create(name);
    e.transform().setPosition({at.x, at.y, 0.0f});
    auto& rb = e.add<eng::RigidBody>();
    rb.setBodyType(type);
    e.add<eng::BoxCollider>().setSize(size);
    return rb;
  };
  make("ground", {0.0f, -0.5f}, {40.0f, 1.0f}, eng::BodyType::Static);
  eng::RigidBody* previous = &make("anchor", {0.0f, 6.0f}, {0.2f, 0.2f}, eng::BodyType::Static);
  std::vector<eng::RigidBody*> bodies;
  for (int i = 0; i < 8; ++i) {
    eng::RigidBody& link =
        make("link", {0.5f + 0.5f * static_cast<float>(i), 6.0f}, {0.5f, 0.1f}, eng::BodyType::Dynamic);
    auto& hinge = link.entity().add<eng::HingeJoint>();
    hinge.setAnchor({-0.25f, 0.0f});
    hinge.setConnectedBody(previous);
    previous = &link;
    bodies.push_back(&link);
  }
  for (int i = 0; i < 12; ++i)
    bodies.push_back(&make("crate", {-3.0f + 0.55f * static_cast<float>(i % 4), 1.0f + static_cast<float>(i / 4)},
                           {0.5f, 0.5f}, eng::BodyType::Dynamic));
  eng::RigidBody& limb = *bodies[3];
  for (int s = 0; s < steps; ++s) {
    limb.moveRotation(static_cast<float>((s * 37) % 360) - 180.0f);
    if (s % 25 == 0) bodies[10]->addForce({3.0f, 4.0f}, eng::ForceMode::Impulse);
    world.frame(STEP);
  }
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (eng::RigidBody* rb : bodies) {
    eng::Vec3 p = rb->transform().position();
    h = mix(mix(mix(h, p.x), p.y), rb->transform().angle());
    h = mix(mix(mix(h, rb->velocity().x), rb->velocity().y), rb->angularVelocity());
  }
  return h;
}

TEST(PhysicsDeterminism, TwoRunsHashTheSame) {
  std::uint64_t first = run(300);
  EXPECT_EQ(run(300), first);
  EXPECT_NE(run(299), first);  // the hash does see the motion
}

}  // namespace
}  // namespace fftest
