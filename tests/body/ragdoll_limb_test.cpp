// The limb: inertia from the muscle force, the muscle's rising edge and the stand-up routines it
// starts, the stand-up damping, ground sensing, the centre of mass and the target-angle helpers.

#include <cmath>
#include <functional>
#include <string>

#include "body_fixture.h"

namespace fftest {
namespace {

using eng::Vec2;
using ff::RagdollLimb;

class BodyLimb : public BodyTest {};

TEST_F(BodyLimb, InertiaIsTheFoundInertiaTimesTheForceWithAnAbsoluteFloor) {
  // A 2 x 1 box of mass 3 has an inertia of 3 * (4 + 1) / 12 = 1.25 about its centre.
  constexpr float FOUND = 1.25f;
  struct Case {
    float muscleForce;
    bool muscleOn;
    float expected;
  };
  const Case cases[] = {
      {0.0005f, true, 0.001f},         // below the minimum: exactly 0.001, not 0.001 x found
      {0.001f, true, 0.001f * FOUND},  // at the minimum: scaled
      {2.0f, true, 2.0f * FOUND},      // doubled
      {2.0f, false, 2.0f * FOUND},     // set whether or not the muscle drives the limb
      {0.0f, false, 0.001f},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "muscleForce " << c.muscleForce << (c.muscleOn ? " on" : " off"));
    RagdollLimb& l = limb("limb", {x, 0.0f}, nullptr, {2.0f, 1.0f}, 3.0f);
    x += 5.0f;
    EXPECT_NEAR(l.currentInertia, FOUND, 1e-5f);
    l.muscleForce = c.muscleForce;
    l.isMuscleActive = c.muscleOn;
    step();
    EXPECT_NEAR(l.rigidbody->inertia(), c.expected, c.expected * 1e-4f);
    EXPECT_NEAR(l.currentInertia, FOUND, 1e-5f);  // the base never drifts
  }
}

TEST_F(BodyLimb, EachFixedStepAfterTheRisingEdgeStartsOneStandUp) {
  struct Case {
    const char* name;
    bool offForAFrame;  // false: switched off and on again with no frame in between
    int fixedStepsBeforeNextFrame;
    int expected;
  };
  const Case cases[] = {
      // At a high frame rate most frames run no fixed step; the edge waits for the next one.
      {"no fixed step between the frames: the next fixed step starts it", true, 0, 1},
      {"one fixed step", true, 1, 1},
      {"two fixed steps", true, 2, 2},
      {"off and on within one frame", false, 2, 0},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RagdollLimb& l = limb("limb", {x, 0.0f});
    x += 3.0f;
    step(3);  // a new limb sees its muscle come on in its first frame
    int before = l.standUpsStarted();

    l.isMuscleActive = false;
    if (c.offForAFrame) step();
    l.isMuscleActive = true;
    step();  // this frame's update sees the edge
    EXPECT_EQ(l.muscleActivated, c.offForAFrame);
    frameWithSteps(c.fixedStepsBeforeNextFrame);
    EXPECT_EQ(l.muscleActivated, c.offForAFrame && c.fixedStepsBeforeNextFrame == 0);
    step();
    EXPECT_FALSE(l.muscleActivated);
    step();
    EXPECT_EQ(l.standUpsStarted() - before, c.expected);
  }
}

TEST_F(BodyLimb, StandUpLastsItsTimeOfGameTimeAtAnyFrameRate) {
  struct Case {
    const char* name;
    float frame;
  };
  const Case cases[] = {{"30 Hz", 1.0f / 30.0f}, {"60 Hz", 1.0f / 60.0f}, {"240 Hz", 1.0f / 240.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodyScene scene;
    RagdollLimb& l = scene.limb("limb");
    eng::RigidBody& body = *l.rigidbody;
    scene.step(30);  // the routine of the limb's first edge is over
    l.isMuscleActive = false;
    scene.step();
    l.isMuscleActive = true;
    const int before = l.standUpsStarted();
    for (int i = 0; i < 10 && l.standUpsStarted() == before; ++i) scene.world.frame(c.frame);
    ASSERT_GT(l.standUpsStarted(), before);
    const float startedAt = scene.world.clock().time();
    // A push well inside the 0.35 s is damped in its frame; one after them is not.
    auto pushedSpeedAfterAFrame = [&](float at) {
      while (scene.world.clock().time() < startedAt + at) scene.world.frame(c.frame);
      body.setVelocity({0.0f, 5.0f});
      scene.world.frame(c.frame);
      return body.velocity().y;
    };
    EXPECT_LT(pushedSpeedAfterAFrame(0.3f), 5.0f);
    EXPECT_FLOAT_EQ(pushedSpeedAfterAFrame(0.4f), 5.0f);
  }
}

TEST_F(BodyLimb, StandUpDampsTheVerticalSpeedForItsTimeAndEndsWithTheLimb) {
  RagdollLimb& l = limb("limb");
  eng::RigidBody& body = *l.rigidbody;
  step(30);  // the routine of the limb's first edge is over
  l.isMuscleActive = false;
  step();
  l.isMuscleActive = true;
  step();
  body.setVelocity({1.0f, 5.0f});
  step();  // the routine's first step runs inside this frame's fixed step
  EXPECT_LT(body.velocity().y, 2.5f);
  EXPECT_GT(body.velocity().y, 0.0f);
  step(3);
  EXPECT_LT(std::abs(body.velocity().y), 0.05f);
  EXPECT_FLOAT_EQ(body.velocity().x, 1.0f);  // horizontal speed is left alone

  step(20);  // 0.35 s of fixed step time have passed: the routine has ended
  body.setVelocity({1.0f, 5.0f});
  step(2);
  EXPECT_FLOAT_EQ(body.velocity().y, 5.0f);

  // A routine still running stops with its limb.
  l.isMuscleActive = false;
  step();
  l.isMuscleActive = true;
  step(2);
  world.destroy(l);
  step();
  body.setVelocity({0.0f, 5.0f});
  step(3);
  EXPECT_FLOAT_EQ(body.velocity().y, 5.0f);
}

TEST_F(BodyLimb, GroundSensingSkipsOwnAndIgnoredCollidersAndFollowsTheLimbsTurn) {
  struct Case {
    const char* name;
    std::function<void(BodyScene&, RagdollLimb&)> setup;
    bool grounded;
  };
  // The limb is a unit box at (0, 1); the sensing circle sits at (0, 0) unless a case moves it.
  auto floor = [](BodyScene& s) { return std::ref(s.block("floor", {0.0f, -0.5f}, {10.0f, 1.0f})); };
  const Case cases[] = {
      {"floor below", [&](BodyScene& s, RagdollLimb&) { floor(s); }, true},
      {"floor on a layer outside the mask",
       [](BodyScene& s, RagdollLimb&) {
         s.block("floor", {0.0f, -0.5f}, {10.0f, 1.0f}, GROUND_LAYER + 1);
       },
       false},
      {"detection off",
       [&](BodyScene& s, RagdollLimb& l) {
         floor(s);
         l.isActiveGroundDetection = false;
       },
       false},
      {"ground mask 0",
       [&](BodyScene& s, RagdollLimb& l) {
         floor(s);
         l.groundLayer = 0;
       },
       false},
      {"circle inside the limb's own collider only",
       [](BodyScene&, RagdollLimb& l) {
         l.groundCheckOriginOffset = {0.0f, 0.0f};
       },
       false},
      {"floor ignored by the limb (a weapon of the same fighter)",
       [&](BodyScene& s, RagdollLimb& l) { s.world.physics().ignoreCollision(*l.collider, floor(s).get()); }, false},
      {"an ignored collider first, then the floor",
       [&](BodyScene& s, RagdollLimb& l) {
         auto& sword = s.block("sword", {0.0f, 0.0f}, {0.2f, 0.2f});
         s.world.physics().ignoreCollision(*l.collider, sword);
         floor(s);
       },
       true},
      {"limb turned a quarter: the offset points right, away from the floor",
       [&](BodyScene& s, RagdollLimb& l) {
         floor(s);
         l.transform().setAngle(90.0f);
         l.muscleRotation = 90.0f;
       },
       false},
      {"limb turned a quarter, a block on its right",
       [](BodyScene& s, RagdollLimb& l) {
         s.block("wall", {1.0f, 1.0f}, {0.2f, 0.2f});
         l.transform().setAngle(90.0f);
         l.muscleRotation = 90.0f;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodyScene s;
    RagdollLimb& l = s.limb("foot", {0.0f, 1.0f});
    l.entity().setLayer(GROUND_LAYER);
    l.isActiveGroundDetection = true;
    l.groundLayer = GROUND_MASK;
    c.setup(s, l);
    s.step(2);
    EXPECT_EQ(l.isGrounded, c.grounded);
  }
}

TEST_F(BodyLimb, CustomCentreOfMassIsEnforcedEachFrame) {
  RagdollLimb& l = limb("limb", {}, nullptr, {2.0f, 1.0f});
  step();
  EXPECT_NEAR(l.rigidbody->centreOfMass().x, 0.0f, 1e-6f);
  l.useCustomCenterOfMass = true;
  l.customCenterOfMass = {0.5f, -0.25f};
  step();
  EXPECT_NEAR(l.rigidbody->centreOfMass().x, 0.5f, 1e-6f);
  EXPECT_NEAR(l.rigidbody->centreOfMass().y, -0.25f, 1e-6f);
  l.rigidbody->resetCentreOfMass();
  step();
  EXPECT_NEAR(l.rigidbody->centreOfMass().x, 0.5f, 1e-6f);
}

TEST_F(BodyLimb, MuscleRotationHelpers) {
  struct Case {
    float localAngle;
    float synced;
  };
  const Case cases[] = {{-30.0f, 330.0f}, {30.0f, 30.0f}, {0.0f, 0.0f}, {390.0f, 30.0f}, {-390.0f, 330.0f}};
  eng::Entity& parent = make("parent", {}, 45.0f);
  RagdollLimb& l = limb("limb", {}, &parent);
  for (const auto& c : cases) {
    l.transform().setLocalAngle(c.localAngle);
    l.SyncMuscleRotationWithEntity();
    EXPECT_NEAR(l.muscleRotation, c.synced, 1e-3f) << "local angle " << c.localAngle;
  }
  l.ResetMuscleRotation();
  EXPECT_EQ(l.muscleRotation, 0.0f);
}

TEST_F(BodyLimb, MuscleTurnsTheBodyToItsTarget) {
  RagdollLimb& l = limb("limb");
  l.muscleRotation = 60.0f;
  step(3);
  EXPECT_NEAR(l.transform().angle(), 60.0f, 0.5f);
  l.isMuscleActive = false;  // left to physics: a spin carries it away from the target
  l.rigidbody->setAngularVelocity(90.0f);
  step(10);
  EXPECT_GT(l.transform().angle(), 70.0f);
}

TEST_F(BodyLimb, RootParentIsSearchedFromTheParentUp) {
  eng::Entity& root = make("root");
  auto& rootCreature = root.add<ff::RagdollCreature>();
  eng::Entity& torso = make("torso", {}, 0.0f, &root);
  RagdollLimb& arm = limb("arm", {}, &torso);
  arm.entity().add<ff::RagdollCreature>();  // a creature on the limb itself does not count
  EXPECT_EQ(arm.GetRootParent(), &rootCreature);
  RagdollLimb& loose = limb("loose");
  EXPECT_EQ(loose.GetRootParent(), nullptr);
}

}  // namespace
}  // namespace fftest
