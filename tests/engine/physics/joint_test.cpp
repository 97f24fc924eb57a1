// Hinge, fixed and spring joints: made at run time and from data, their limits and springs, and their
// safe end when bodies go away.

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/loader.h"
#include "engine/core/registry.h"
#include "engine/internal/world_internals.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/spring_joint.h"
#include "physics_fixture.h"

namespace fftest {
namespace {

using eng::HingeJoint;
using eng::RigidBody;
using eng::Vec2;

class PhysicsJoints : public PhysicsTest {
 protected:
  /// A 2 x 0.2 bar from x = 0 to x = 2, hinged to the world at (0, 0).
  HingeJoint& pendulum(const std::string& name) {
    // The bar's centre is at x = 1, so its local point (-1, 0) is the world origin. With no
    // connected body the hinge pins that point to the world.
    RigidBody& bar = box(name, {1.0f, 0.0f}, {2.0f, 0.2f});
    auto& hinge = bar.entity().add<HingeJoint>();
    hinge.setAnchor({-1.0f, 0.0f});
    return hinge;
  }
};

TEST_F(PhysicsJoints, HingeLimitsHoldAndTheAnchorStays) {
  struct Case {
    const char* name;
    bool limits;
    float lowest;  // expected bound on the lowest joint angle reached
    bool atLeast;  // lowest >= bound (limits hold) or lowest < bound (it swings past)
  };
  // The limit is -30, and the bound of -32.5 leaves room for the solver to overshoot a little.
  // Unlimited, the bar falls from level towards -90 and must get past -80.
  const Case cases[] = {{"limited", true, -32.5f, true}, {"free", false, -80.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HingeJoint& hinge = pendulum(c.name);
    // Limits are set in both cases, so only the setUseLimits flag decides whether they act.
    hinge.setLimits(-30.0f, 30.0f);
    hinge.setUseLimits(c.limits);
    ASSERT_TRUE(hinge.isCreated());
    float lowest = 0.0f;
    for (int i = 0; i < 100; ++i) {
      step();
      lowest = std::min(lowest, hinge.jointAngle());
      // The pin is at the origin, so the length of this world point is the joint's drift. It is
      // checked after each step because a brief separation could be gone by the end.
      Vec2 anchor = hinge.transform().toWorld({-1.0f, 0.0f});
      ASSERT_LT(anchor.length(), 0.02f) << "step " << i;
    }
    if (c.atLeast)
      EXPECT_GE(lowest, c.lowest);
    else
      EXPECT_LT(lowest, c.lowest);
    // The next case builds its bar in the same place, so this one has to be gone first; the step
    // carries the destroy out.
    world.destroy(hinge.entity());
    step();
  }
}

// A joint angle counts on through zero while the transform reads -45 as 315. Adding one degree
// gives 316, which must reach the body as -44: taken literally, it would put the joint a full turn
// beyond its limits.
TEST_F(PhysicsJoints, TurningAHingedBodysTransformKeepsTheJointAngleContinuous) {
  HingeJoint& hinge = pendulum("bar");
  hinge.setLimits(-45.0f, 45.0f);
  hinge.setUseLimits(true);
  step(100);
  ASSERT_LT(hinge.jointAngle(), -40.0f);  // hanging on its lower limit; the entity reads about 315
  // Game code turns it by one degree: the body must turn one degree, not a full turn the other way.
  hinge.transform().setAngle(hinge.transform().angle() + 1.0f);
  step();
  // The window covers both the turned angle, about -44, and a fall back onto the limit at -45,
  // with some slack on either side.
  EXPECT_GT(hinge.jointAngle(), -48.0f);
  EXPECT_LT(hinge.jointAngle(), -40.0f);
}

TEST_F(PhysicsJoints, HingeMadeAtRunTimeThenConnected) {
  RigidBody& post = box("post", {0.0f, 0.0f}, {0.2f, 0.2f}, eng::BodyType::Static);
  RigidBody& arm = box("arm", {1.0f, 0.0f}, {2.0f, 0.2f});
  auto& hinge = arm.entity().add<HingeJoint>();
  EXPECT_TRUE(hinge.isCreated());  // pinned to the world for now
  hinge.setAnchor({-1.0f, 0.0f});
  hinge.setConnectedBody(&post);
  ASSERT_TRUE(hinge.isCreated());
  EXPECT_EQ(hinge.connectedBody(), &post);
  // The arm's anchor lies at the world origin, which is also the post's centre, so in the post's
  // own space it is (0, 0).
  EXPECT_NEAR(hinge.connectedAnchor().x, 0.0f, 1e-5f);  // worked out from the anchor
  hinge.setUseMotor(true);
  hinge.setMotorSpeed(90.0f);
  step(10);
  // Speeds are in degrees per second. A positive speed lifts the arm against gravity, so the motor
  // must have enough torque by default to hold 90.
  EXPECT_NEAR(hinge.jointSpeed(), 90.0f, 1.0f);
  EXPECT_GT(hinge.jointAngle(), 10.0f);
}

TEST_F(PhysicsJoints, FixedJointKeepsTheBodiesTogether) {
  physics->setGravity({0.0f, 0.0f});
  RigidBody& a = box("a", {0.0f, 0.0f});
  RigidBody& b = box("b", {1.5f, 0.0f}, {0.5f, 0.5f});
  b.entity().add<eng::FixedJoint>().setConnectedBody(&a);
  // Only a is set moving; b can follow only through the joint.
  a.setAngularVelocity(360.0f);
  a.setVelocity({1.0f, 0.0f});
  step(50);
  float angle = a.transform().angle();
  // Guards the checks below: without a real turn, b could be in the right place with its rotation
  // never tested.
  EXPECT_GT(std::fabs(eng::wrapAngle(angle)), 20.0f);  // it did turn
  Vec2 expected = a.transform().toWorld({1.5f, 0.0f});
  EXPECT_LT(eng::distance(b.transform().position().xy(), expected), 0.02f);
  // The difference is wrapped because the two angles can lie on either side of a full turn: 359.9
  // and 0.1 are 0.2 apart, not 359.8.
  EXPECT_LT(std::fabs(eng::wrapAngle(b.transform().angle() - angle)), 0.5f);
}

TEST_F(PhysicsJoints, SpringJointHangsAtItsStretchedLengthAndARigidOneDoesNot) {
  struct Case {
    const char* name;
    float frequency;
    // The mass cancels out, leaving g / (2 pi f)^2. At 2 Hz that is 9.81 / 157.9, about 0.062, so
    // the spring hangs at 1.062. The formula has no value at frequency 0, where the joint is a
    // rigid rod and stays at 1.
    float expected;  // rest length 1 plus the sag m g / k, k = m (2 pi f)^2
  };
  const float twoPi = 2.0f * eng::PI;
  const Case cases[] = {
      {"spring", 2.0f, 1.0f + 9.81f / (twoPi * 2.0f * twoPi * 2.0f)},
      {"rod", 0.0f, 1.0f},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier weights stay in the world, so each case gets its own column, at x = 5 and x = 10.
    x += 5.0f;
    RigidBody& weight = ball(c.name, {x, -1.0f}, 0.1f);
    auto& spring = weight.entity().add<eng::SpringJoint>();
    spring.setFrequency(c.frequency);
    // Critical damping lets the weight settle without bouncing, so 150 steps are enough to read a
    // resting length.
    spring.setDampingRatio(1.0f);
    spring.setConnectedAnchor({x, 0.0f});  // a point of the world
    // The rest length is never set here; it has to match the gap between the weight's centre at y
    // = -1 and the anchor at y = 0.
    EXPECT_NEAR(spring.distance(), 1.0f, 1e-5f);
    step(150);
    EXPECT_NEAR(spring.currentDistance(), c.expected, 0.01f);
  }
}

TEST_F(PhysicsJoints, DestroyingEitherBodyEndsTheJointSafely) {
  struct Case {
    const char* name;
    bool destroyConnected;
  };
  const Case cases[] = {{"connected body destroyed", true}, {"own body destroyed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RigidBody& a = box("a", {0.0f, 0.0f});
    RigidBody& b = box("b", {1.0f, 0.0f});
    auto& hinge = b.entity().add<HingeJoint>();
    hinge.setConnectedBody(&a);
    ASSERT_TRUE(hinge.isCreated());
    // The hinge belongs to b's entity and dies with it. The Ref tells whether it still exists, so
    // the plain reference is used only in the branch where it does.
    eng::Ref<HingeJoint> ref(&hinge);
    world.destroy(c.destroyConnected ? a.entity() : b.entity());
    step(3);
    if (c.destroyConnected) {
      ASSERT_TRUE(ref);
      // Losing the connected body leaves the component alive but without a joint; it does not fall
      // back to being pinned to the world.
      EXPECT_FALSE(hinge.isCreated());
      EXPECT_EQ(hinge.connectedBody(), nullptr);
      world.destroy(b.entity());
    } else {
      EXPECT_FALSE(ref);
      world.destroy(a.entity());
    }
    step();
    // Both bodies must be gone, which also gives the next case an empty world.
    EXPECT_EQ(physics->bodyCount(), 0);
  }
}

TEST_F(PhysicsJoints, DeactivatingAJointsBodyLeavesTheJointInPlace) {
  RigidBody& a = box("a", {0.0f, 0.0f}, {1.0f, 1.0f}, eng::BodyType::Static);
  RigidBody& b = box("b", {1.0f, 0.0f});
  auto& hinge = b.entity().add<HingeJoint>();
  hinge.setConnectedBody(&a);
  b.entity().setActive(false);
  EXPECT_TRUE(hinge.isCreated());
  // Steps run while b is inactive, so the joint has to last through simulation and not just
  // through the two setActive calls.
  step(5);
  b.entity().setActive(true);
  step(20);
  EXPECT_TRUE(hinge.isCreated());
  // There is no ground here, so without the hinge b would have fallen well away from (1, 0) in 20
  // steps.
  EXPECT_LT(eng::distance(b.transform().position().xy(), {1.0f, 0.0f}), 0.02f);  // still hinged there
  // Unlike deactivating the entity, disabling the hinge itself does end the joint.
  hinge.setEnabled(false);
  EXPECT_FALSE(hinge.isCreated());
}

TEST_F(PhysicsJoints, ConnectedBodiesCollideOnlyWhenAsked) {
  physics->setGravity({0.0f, 0.0f});
  RigidBody& a = box("a", {0.0f, 0.0f});
  RigidBody& b = box("b", {0.5f, 0.0f});  // overlapping a
  listen(b.entity());
  auto& hinge = b.entity().add<HingeJoint>();
  hinge.setConnectedBody(&a);
  // The boxes overlap from the start, so silence here comes from the joint keeping them apart, not
  // from distance.
  step(3);
  EXPECT_TRUE(heard.empty());
  // Changed on a live joint: the pair already overlaps, so the contact must appear without either
  // body being moved there.
  hinge.setEnableCollision(true);
  step(3);
  EXPECT_EQ(kindsHeardBy("b"), (std::vector<std::string>{"enter"}));
}

TEST_F(PhysicsJoints, JointsLoadFromDataWithTheirConnectedBody) {
  // Arm lists its hinge before its own RigidBody and names the other body by path, so loading must
  // not depend on component order. The anchor falls at (0.75 - 0.5, 2) = (0.25, 2), on the right
  // edge of the 0.5 wide Torso.
  auto data = nlohmann::json::parse(R"([
    {"name": "Fighter", "children": [
      {"name": "Torso", "position": [0, 2], "components": [
        {"type": "RigidBody", "bodyType": "Static"},
        {"type": "BoxCollider", "size": [0.5, 1]}]},
      {"name": "Arm", "position": [0.75, 2], "components": [
        {"type": "HingeJoint", "connectedBody": "Fighter/Torso", "anchor": [-0.5, 0],
         "useLimits": true, "lowerAngle": -10, "upperAngle": 10},
        {"type": "RigidBody", "mass": 2, "gravityScale": 0.5},
        {"type": "CapsuleCollider", "size": [0.2, 1], "direction": "Horizontal", "isTrigger": false}]}]}
  ])");
  eng::BuildResult built = eng::buildEntities(world, data, "test.json", "/entities", nullptr);
  ASSERT_TRUE(built.ok()) << built.error;
  // The joint is looked at only after the tree is activated, once all the entities and components
  // from the data exist.
  eng::WorldInternals::activateTree(world, *built.roots.front());
  eng::Entity* arm = world.findByName("Fighter/Arm");
  ASSERT_TRUE(arm);
  auto* hinge = arm->get<HingeJoint>();
  ASSERT_TRUE(hinge && hinge->isCreated());
  EXPECT_EQ(hinge->connectedBody(), world.findByName("Fighter/Torso")->get<RigidBody>());
  EXPECT_FLOAT_EQ(arm->get<RigidBody>()->mass(), 2.0f);
  EXPECT_FLOAT_EQ(arm->get<RigidBody>()->gravityScale(), 0.5f);
  step(100);
  EXPECT_GE(hinge->jointAngle(), -12.5f);  // Box2D lets a limit give by up to its angular slop (2 degrees)
}

}  // namespace
}  // namespace fftest
