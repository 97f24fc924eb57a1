// Rigid bodies: rotation and position moves, mass and inertia, gravity scale, forces, kinds and syncing
// with the entity's transform.

#include <cmath>
#include <functional>

#include "engine/core/log.h"
#include "engine/physics/circle_collider.h"
#include "physics_fixture.h"

namespace fftest {
namespace {

using eng::BodyType;
using eng::ForceMode;
using eng::RigidBody;
using eng::Vec2;

// Wrapping the difference before taking its size lets angles on either side of the half-turn seam
// count as close: 179 and -179 differ by 358, which wraps to -2 and gives a gap of 2.
float angleGap(float a, float b) { return std::fabs(eng::wrapAngle(a - b)); }

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PhysicsRigidBody : public PhysicsTest {};

// Angles are in degrees. The turn is written out by hand instead of being worked out from the
// other two, so a move that goes the long way round fails: 170 to -170 must come out as +20, not
// -340.
struct RotationCase {
  const char* name;
  float start;
  float target;
  float turn;  // the shortest signed turn from start to target
};

// Checks where the turn ends, its sign and its speed. The speed is expected in degrees per second,
// the turn divided by the step length, so a quarter turn in 0.02 s reads as 4500.
TEST_F(PhysicsRigidBody, RotationMoveReachesItsAngleInOneStepTheShortestWay) {
  const RotationCase cases[] = {
      {"quarter", 0.0f, 90.0f, 90.0f},
      {"across the seam upwards", 170.0f, -170.0f, 20.0f},
      {"across the seam downwards", -170.0f, 170.0f, -20.0f},
      {"near half turn", 0.0f, 179.0f, 179.0f},
      {"near half turn the other way", 0.0f, -179.0f, -179.0f},
      {"target given past a full turn", 10.0f, 380.0f, 10.0f},
      {"small", 45.0f, 46.0f, 1.0f},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    x += 10.0f;  // apart, so that bodies of earlier cases (destroyed at the end of the frame) stay clear
    RigidBody& rb = box(c.name, {x, 0.0f}, {2.0f, 0.5f}, BodyType::Dynamic, c.start);
    rb.moveRotation(c.target);
    // Read after the move was asked for but before the step. The difference taken below comes out
    // right only because the request leaves the body alone until the step runs.
    float before = rb.angle();
    step();
    EXPECT_LT(angleGap(rb.transform().angle(), c.target), 0.01f);
    // No wrapping here, on purpose: the body's own angle has to run on past the seam. Starting at
    // 170 and turning by 20 it must read 190; a reading of -170 would give a difference of -340.
    EXPECT_NEAR(rb.angle() - before, c.turn, 0.01f);
    // The move is a velocity: the body turned in the direction of the move, at the move's speed.
    EXPECT_NEAR(rb.angularVelocity(), c.turn / STEP, std::fabs(c.turn) * 0.01f + 0.01f);
    world.destroy(rb.entity());
  }
}

TEST_F(PhysicsRigidBody, ARotationMoveStillArrivesWhenItsBodyIsTurnedAfterTheMoveWasAsked) {
  // Asked from 0, the move to 10 degrees is small; the teleport to -150 makes it a turn of 160 degrees,
  // more than Box2D turns a body in one step.
  RigidBody& rb = box("b", {0.0f, 0.0f}, {2.0f, 0.5f});
  // The order matters: the request comes first and the teleport second, so a turn worked out at
  // the time of asking (10 degrees) would end at -140. The target is absolute, and the turn has to
  // be taken from the pose the step finds.
  rb.moveRotation(10.0f);
  rb.transform().setAngle(-150.0f);
  step();
  EXPECT_LT(angleGap(rb.transform().angle(), 10.0f), 0.01f);
}

TEST_F(PhysicsRigidBody, RotationMoveOfAKinematicBodyKeepsItsOwnAngularVelocity) {
  RigidBody& rb = box("k", {0.0f, 0.0f}, {1.0f, 1.0f}, BodyType::Kinematic);
  rb.moveRotation(120.0f);
  step();
  EXPECT_LT(angleGap(rb.transform().angle(), 120.0f), 0.01f);
  EXPECT_FLOAT_EQ(rb.angularVelocity(), 0.0f);
  // A second step shows that nothing of the move is left over. Turning 120 degrees in 0.02 s takes
  // 6000 degrees per second; if that speed stayed on the body, this step would carry it another
  // 120 degrees on.
  step();
  EXPECT_LT(angleGap(rb.transform().angle(), 120.0f), 0.01f);
}

TEST_F(PhysicsRigidBody, RotationMovePushesWhatItSweepsThrough) {
  // Without gravity, whatever speed the pebble has at the end came from the plank.
  physics->setGravity({0.0f, 0.0f});
  RigidBody& plank = box("plank", {0.0f, 0.0f}, {4.0f, 0.2f});
  RigidBody& pebble = ball("pebble", {1.5f, 0.3f}, 0.2f);  // resting on the plank
  // A large inertia keeps the pebble's contact from noticeably slowing the plank's turn.
  plank.setInertia(1000.0f);
  // 30 degrees in 0.02 s is about 26 rad/s, so the plank's surface 1.5 units from its centre moves
  // at roughly 39 units per second. The threshold of 1 below is far under that and leaves room for
  // how the contact is solved.
  plank.moveRotation(30.0f);
  step();
  // A teleport would only shove the pebble out of the plank; a move hands it momentum.
  EXPECT_GT(pebble.velocity().length(), 1.0f);
}

// Gravity stays on, so the dynamic cases also show that the step's fall is not added on top of the
// move.
TEST_F(PhysicsRigidBody, PositionMoveReachesItsTargetInOneStep) {
  struct Case {
    const char* name;
    BodyType type;
    // An offset from the body's starting place, not a world position; the loop adds the case's own
    // x to it.
    Vec2 target;
  };
  const Case cases[] = {
      {"dynamic under gravity", BodyType::Dynamic, {1.0f, 0.5f}},
      {"dynamic, farther than one Box2D step allows", BodyType::Dynamic, {5.0f, -3.0f}},
      {"kinematic", BodyType::Kinematic, {-2.0f, 1.0f}},
      {"static", BodyType::Static, {0.5f, 0.5f}},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The spacing is well beyond the largest offset of 5, so a body cannot reach the one of the
    // case before, which is still there until the end of the next frame.
    x += 20.0f;
    RigidBody& rb = box(c.name, {x, 0.0f}, {1.0f, 1.0f}, c.type);
    rb.movePosition(Vec2{x, 0.0f} + c.target);
    step();
    EXPECT_NEAR(rb.transform().position().x, x + c.target.x, 1e-3f);
    EXPECT_NEAR(rb.transform().position().y, c.target.y, 1e-3f);
    // The move must not show up as the body's own velocity afterwards, or a kinematic body, which
    // nothing slows down, would drift on in later steps.
    if (c.type == BodyType::Kinematic) {
      EXPECT_EQ(rb.velocity(), (Vec2{0.0f, 0.0f}));
    }
    world.destroy(rb.entity());
  }
}

TEST_F(PhysicsRigidBody, InertiaAndCentreOfMassReadBackAsSetAndActAsSet) {
  physics->setGravity({0.0f, 0.0f});
  RigidBody& rb = box("b", {0.0f, 0.0f});
  // Damping would eat into the spin during the step below, so it is switched off.
  rb.setAngularDamping(0.0f);
  // Mass 1 over a unit square.
  EXPECT_FLOAT_EQ(rb.mass(), 1.0f);
  // A solid box has inertia m(w² + h²) / 12 about its centre, here 1 · (1 + 1) / 12.
  EXPECT_NEAR(rb.inertia(), 1.0f / 6.0f, 1e-5f);

  rb.setInertia(0.5f);
  rb.setCentreOfMass({0.3f, 0.0f});
  // The set inertia counts about the centre of mass, wherever that is. Shifting the centre by 0.3
  // must not add a mass times distance squared term, which would make this 0.59.
  EXPECT_FLOAT_EQ(rb.inertia(), 0.5f);
  EXPECT_EQ(rb.centreOfMass(), (Vec2{0.3f, 0.0f}));
  EXPECT_NEAR(rb.worldCentreOfMass().x, 0.3f, 1e-6f);

  // An angular impulse of 1 about a centre with inertia 0.5 spins at 2 rad/s.
  rb.addTorque(1.0f, ForceMode::Impulse);
  // Checked before any step, since an impulse acts at once. Velocities are read in degrees, so 2
  // rad/s is about 114.6.
  EXPECT_NEAR(rb.angularVelocity(), 2.0f * eng::RAD_TO_DEG, 0.01f);
  step();
  // The body turned about the set centre: the centre stayed where it was.
  EXPECT_NEAR(rb.worldCentreOfMass().x, 0.3f, 1e-4f);
  // In one step the body turns 0.04 rad. Had it turned about the entity's origin instead, the
  // centre would have risen by about 0.3 · 0.04 = 0.012, far outside this tolerance.
  EXPECT_NEAR(rb.worldCentreOfMass().y, 0.0f, 1e-4f);

  // A set inertia survives a change of colliders; the centre moves back with reset.
  rb.entity().add<eng::CircleCollider>().setOffset({2.0f, 0.0f});
  EXPECT_FLOAT_EQ(rb.inertia(), 0.5f);
  EXPECT_EQ(rb.centreOfMass(), (Vec2{0.3f, 0.0f}));
  rb.resetCentreOfMass();
  EXPECT_GT(rb.centreOfMass().x, 0.3f);  // the circle pulls it toward x = 2
  // Drops the set value, so inertia is computed from the colliders again; the circle far out at x
  // = 2 takes it above the 0.5 that was set.
  rb.resetInertia();
  EXPECT_GT(rb.inertia(), 0.5f);
}

TEST_F(PhysicsRigidBody, InertiaCanBeSetEveryStepAndTinyValuesWork) {
  RigidBody& rb = box("limb", {0.0f, 0.0f});
  float base = rb.inertia();
  for (int i = 0; i < 5; ++i) {
    // Alternates between the two extremes: rounds 0, 2 and 4 set twice the base and rounds 1 and 3
    // set 0.001. The last round is an even one, which is why twice the base is expected after the
    // loop.
    rb.setInertia(i % 2 ? 0.001f : base * 2.0f);
    step();
  }
  EXPECT_FLOAT_EQ(rb.inertia(), base * 2.0f);
  rb.setInertia(0.001f);
  EXPECT_FLOAT_EQ(rb.inertia(), 0.001f);
}

TEST_F(PhysicsRigidBody, NonPositiveMassOrInertiaIsLoggedAndIgnored) {
  RigidBody& rb = box("b", {0.0f, 0.0f});
  float inertia = rb.inertia();
  // Has to exist before the bad calls, because it is what the log messages are looked up in
  // afterwards.
  eng::log::Capture capture;
  rb.setInertia(0.0f);
  rb.setInertia(-1.0f);
  rb.setMass(0.0f);
  EXPECT_FLOAT_EQ(rb.inertia(), inertia);
  EXPECT_FLOAT_EQ(rb.mass(), 1.0f);
  EXPECT_TRUE(capture.contains("inertia must be positive"));
  EXPECT_TRUE(capture.contains("mass must be positive"));
}

TEST_F(PhysicsRigidBody, AutoMassComesFromDensityAndExplicitMassScalesTheInertia) {
  RigidBody& rb = box("b", {0.0f, 0.0f}, {1.0f, 2.0f});
  rb.entity().get<eng::BoxCollider>()->setDensity(2.0f);
  rb.setUseAutoMass(true);
  // Area 1 · 2 times density 2 gives 4.
  EXPECT_NEAR(rb.mass(), 4.0f, 1e-5f);
  EXPECT_NEAR(rb.inertia(), 4.0f * (1.0f + 4.0f) / 12.0f, 1e-4f);
  // Setting a mass by hand switches automatic mass off, and the inertia follows in proportion:
  // half the mass takes it from 4 · 5 / 12 = 1.667 to 0.833.
  rb.setMass(2.0f);
  EXPECT_FALSE(rb.useAutoMass());
  EXPECT_NEAR(rb.inertia(), 2.0f * (1.0f + 4.0f) / 12.0f, 1e-4f);
}

TEST_F(PhysicsRigidBody, GravityScaleOnASleepingBodyTakesEffect) {
  ground();
  RigidBody& rb = box("resting", {0.0f, 0.5f});
  // Steps until the body falls asleep, giving up after 200 steps (4 s). The assertion after it
  // stops the test if the body never slept, as the rest would then prove nothing.
  for (int i = 0; i < 200 && rb.isAwake(); ++i) step();
  ASSERT_FALSE(rb.isAwake());
  float y = rb.transform().position().y;
  // Box2D does not integrate sleeping bodies, so the new scale shows only if setting it also wakes
  // the body. At -1 gravity pulls upwards, away from the ground.
  rb.setGravityScale(-1.0f);
  step(5);
  EXPECT_TRUE(rb.isAwake());
  EXPECT_GT(rb.transform().position().y, y + 0.01f);
}

TEST_F(PhysicsRigidBody, ForcesActOneStepAndImpulsesAtOnce) {
  physics->setGravity({0.0f, 0.0f});
  physics->setSubSteps(2);  // forces must still be counted once over the whole step
  RigidBody& rb = box("b", {0.0f, 0.0f});
  rb.setAngularDamping(0.0f);
  rb.addForce({10.0f, 0.0f});
  // A plain force is held back until the step, unlike the impulse further down.
  EXPECT_EQ(rb.velocity(), (Vec2{0.0f, 0.0f}));
  step();
  // 10 · 0.02 = 0.2 for a mass of 1. Applied in only one of the two sub-steps it would give 0.1,
  // and with a full step's worth in each it would give 0.4.
  EXPECT_NEAR(rb.velocity().x, 10.0f * STEP, 1e-5f);
  step();
  // Unchanged after another step: the force was used up by the first one and has to be added again
  // to keep pushing.
  EXPECT_NEAR(rb.velocity().x, 10.0f * STEP, 1e-5f);

  rb.addForce({0.0f, 3.0f}, ForceMode::Impulse);
  EXPECT_NEAR(rb.velocity().y, 3.0f, 1e-5f);

  rb.addForceAtPosition({0.0f, 1.0f}, rb.worldCentreOfMass() + Vec2{0.5f, 0.0f}, ForceMode::Impulse);
  EXPECT_GT(rb.angularVelocity(), 0.0f);  // pushed up on the right: counter-clockwise
}

TEST_F(PhysicsRigidBody, KindsMoveAsTheyShould) {
  RigidBody& dynamic = box("dynamic", {0.0f, 5.0f});
  RigidBody& kinematic = box("kinematic", {3.0f, 5.0f}, {1.0f, 1.0f}, BodyType::Kinematic);
  RigidBody& fixed = box("static", {6.0f, 5.0f}, {1.0f, 1.0f}, BodyType::Static);
  kinematic.setVelocity({1.0f, 0.0f});
  step(10);
  EXPECT_LT(dynamic.transform().position().y, 5.0f);
  // Ten steps are 0.2 s, so at 1 unit per second it gets from 3 to 3.2.
  EXPECT_NEAR(kinematic.transform().position().x, 3.2f, 1e-4f);
  EXPECT_FLOAT_EQ(kinematic.transform().position().y, 5.0f);
  EXPECT_EQ(fixed.transform().position(), (eng::Vec3{6.0f, 5.0f, 0.0f}));

  // Switching kinematic off makes the body dynamic, so gravity takes hold of it from the next
  // step.
  kinematic.setKinematic(false);
  step(5);
  EXPECT_LT(kinematic.transform().position().y, 5.0f);
}

TEST_F(PhysicsRigidBody, TransformChangesByGameCodeAreTeleports) {
  RigidBody& rb = box("b", {0.0f, 0.0f});
  // Lets the body take part in one step first, so the writes below change the pose of a body
  // already in motion.
  step();
  rb.transform().setPosition({10.0f, 10.0f, 2.0f});
  rb.transform().setAngle(30.0f);
  step();
  EXPECT_NEAR(rb.position().x, 10.0f, 1e-4f);
  EXPECT_LT(rb.position().y, 10.0f);  // and it falls on from there
  EXPECT_NEAR(rb.angle(), 30.0f, 1e-3f);
  EXPECT_FLOAT_EQ(rb.transform().position().z, 2.0f);  // depth is the entity's own
}

TEST_F(PhysicsRigidBody, GameCodeMovingAnAncestorCarriesTheBodiesBelowIt) {
  // A body one unit right of its parent, which sits under a grandparent; gravity is off.
  struct Case {
    const char* name;
    std::function<void(eng::Entity& grandparent, eng::Entity& parent, eng::Entity& child)> change;
    // World position expected of the body after the change, not its place relative to the parent.
    Vec2 position;
    float angle;
  };
  const Case cases[] = {
      {"nothing", [](eng::Entity&, eng::Entity&, eng::Entity&) {}, {1.0f, 0.0f}, 0.0f},
      {"parent moved",
       [](eng::Entity&, eng::Entity& p, eng::Entity&) {
         p.transform().setPosition({0.0f, 2.0f, 0.0f});
       },
       {1.0f, 2.0f},
       0.0f},
      {"parent turned",
       [](eng::Entity&, eng::Entity& p, eng::Entity&) { p.transform().setAngle(90.0f); },
       {0.0f, 1.0f},
       90.0f},
      {"parent scaled",
       [](eng::Entity&, eng::Entity& p, eng::Entity&) {
         // The child's local offset of 1 is scaled along with the parent and becomes 2 in the
         // world.
         p.transform().setLocalScale({2.0f, 2.0f, 1.0f});
       },
       {2.0f, 0.0f},
       0.0f},
      {"grandparent moved",
       [](eng::Entity& g, eng::Entity&, eng::Entity&) {
         g.transform().setPosition({-3.0f, 0.0f, 0.0f});
       },
       {-2.0f, 0.0f},
       0.0f},
      {"body re-parented where it is",
       [](eng::Entity&, eng::Entity&, eng::Entity& c) { c.transform().setParent(nullptr); },
       {1.0f, 0.0f},
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A world for each case, so that nothing a change leaves behind reaches the next one.
    eng::World w;
    w.physics().setGravity({0.0f, 0.0f});
    eng::Entity& grandparent = w.create("grandparent");
    eng::Entity& parent = w.create("parent", &grandparent);
    eng::Entity& child = w.create("child", &parent);
    child.transform().setLocalPosition({1.0f, 0.0f, 0.0f});
    auto& rb = child.add<RigidBody>();
    child.add<eng::CircleCollider>().setRadius(0.1f);
    // Settles the body at (1, 0) before the change. The second frame then has to notice that an
    // ancestor moved, instead of merely placing a new body.
    w.frame(STEP);
    c.change(grandparent, parent, child);
    w.frame(STEP);
    EXPECT_NEAR(rb.position().x, c.position.x, 1e-4f);
    EXPECT_NEAR(rb.position().y, c.position.y, 1e-4f);
    EXPECT_NEAR(angleGap(rb.angle(), c.angle), 0.0f, 1e-3f);
    EXPECT_NEAR(child.transform().position().x, c.position.x, 1e-4f) << "the entity stays on its body";
  }
}

/// A body one unit right of its parent, a root, in a world without gravity, after one step.
struct BodyUnderRoot {
  // Works on a world owned by the caller; the references kept here are valid only as long as that
  // world and its entities are.
  explicit BodyUnderRoot(eng::World& w)
      : parent(w.create("parent")), child(w.create("child", &parent)), body(child.add<RigidBody>()) {
    w.physics().setGravity({0.0f, 0.0f});
    child.transform().setLocalPosition({1.0f, 0.0f, 0.0f});
    child.add<eng::CircleCollider>().setRadius(0.1f);
    w.frame(STEP);
  }
  // The declaration order matters: members are initialised in it, the child is created under the
  // parent, and the body is added to the child.
  eng::Entity& parent;
  eng::Entity& child;
  RigidBody& body;
};

TEST_F(PhysicsRigidBody, EveryWriteOfABodysTransformOrItsRootParentIsSeenByTheNextStep) {
  // A body one unit right of its parent, a root; gravity is off. Each way of writing either counts.
  struct Case {
    const char* name;
    std::function<void(eng::World& w, eng::Transform& parent, eng::Transform& child)> change;
    Vec2 position;
    float angle;
  };
  const Case cases[] = {
      {"child setLocalPosition",
       [](eng::World&, eng::Transform&, eng::Transform& c) {
         c.setLocalPosition({2, 0, 0});
       },
       {2.0f, 0.0f},
       0.0f},
      {"child setLocalAngle",
       [](eng::World&, eng::Transform&, eng::Transform& c) { c.setLocalAngle(45.0f); },
       {1.0f, 0.0f},
       45.0f},
      {"child setLocalRotation",
       [](eng::World&, eng::Transform&, eng::Transform& c) { c.setLocalRotation(eng::Quat::fromZ(45.0f)); },
       {1.0f, 0.0f},
       45.0f},
      {"child setPosition",
       [](eng::World&, eng::Transform&, eng::Transform& c) {
         c.setPosition({0, 3, 0});
       },
       {0.0f, 3.0f},
       0.0f},
      {"child setAngle",
       [](eng::World&, eng::Transform&, eng::Transform& c) { c.setAngle(30.0f); },
       {1.0f, 0.0f},
       30.0f},
      {"child translate",
       [](eng::World&, eng::Transform&, eng::Transform& c) {
         c.translate({0, 1, 0});
       },
       {1.0f, 1.0f},
       0.0f},
      {"child rotate", [](eng::World&, eng::Transform&, eng::Transform& c) { c.rotate(20.0f); }, {1.0f, 0.0f}, 20.0f},
      {"child setRight",
       [](eng::World&, eng::Transform&, eng::Transform& c) {
         // Turning the entity until its right side points along +y is a quarter turn
         // counter-clockwise, hence 90 degrees with the position unchanged.
         c.setRight({0, 1});
       },
       {1.0f, 0.0f},
       90.0f},
      {"parent setLocalPosition",
       [](eng::World&, eng::Transform& p, eng::Transform&) {
         p.setLocalPosition({0, 2, 0});
       },
       {1.0f, 2.0f},
       0.0f},
      {"parent rotate", [](eng::World&, eng::Transform& p, eng::Transform&) { p.rotate(90.0f); }, {0.0f, 1.0f}, 90.0f},
      {"parent setLocalScale",
       [](eng::World&, eng::Transform& p, eng::Transform&) {
         p.setLocalScale({3, 3, 1});
       },
       {3.0f, 0.0f},
       0.0f},
      {"parent put under a moved root",
       [](eng::World& w, eng::Transform& p, eng::Transform&) {
         eng::Transform& root = w.create("root").transform();
         root.setLocalPosition({0, -4, 0});
         // With false the parent keeps its local values, so it takes on the root's offset: the
         // body goes from (1, 0) to (1, -4).
         p.setParent(&root, false);
       },
       {1.0f, -4.0f},
       0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World w;
    BodyUnderRoot f(w);
    eng::Entity& parent = f.parent;
    eng::Entity& child = f.child;
    RigidBody& rb = f.body;
    c.change(w, parent.transform(), child.transform());
    w.frame(STEP);
    EXPECT_NEAR(rb.position().x, c.position.x, 1e-4f);
    EXPECT_NEAR(rb.position().y, c.position.y, 1e-4f);
    EXPECT_NEAR(angleGap(rb.angle(), c.angle), 0.0f, 1e-3f);
  }
}

TEST_F(PhysicsRigidBody, AParentGainedAfterTheBodyWasMadeCarriesItWhenMovedLater) {
  // The re-parenting and the later move are a step apart: the step between them sees nothing to do.
  struct Case {
    const char* name;
    bool bodyMoves;  // the body's own entity is re-parented (where it is), not its parent
  };
  for (const Case& c : {Case{"the body's parent re-parented", false}, Case{"the body re-parented", true}}) {
    SCOPED_TRACE(c.name);
    eng::World w;
    BodyUnderRoot f(w);
    // The new root sits at the origin, so keeping local values while re-parenting moves nothing.
    // In both cases the body stays at (1, 0), and only the chain of ancestors above it differs.
    eng::Entity& root = w.create("root");
    (c.bodyMoves ? f.child : f.parent).transform().setParent(&root.transform(), false);
    w.frame(STEP);
    w.frame(STEP);
    // Only the root is written, not the body's entity or, in the first case, its direct parent.
    // The body arrives at (1, 5) only if the ancestor gained since its creation is being watched.
    root.transform().setLocalPosition({0.0f, 5.0f, 0.0f});
    w.frame(STEP);
    EXPECT_NEAR(f.body.position().x, 1.0f, 1e-4f);
    EXPECT_NEAR(f.body.position().y, 5.0f, 1e-4f);
  }
}

TEST_F(PhysicsRigidBody, AKinematicChildFollowsItsMovingParent) {
  RigidBody& hand = box("hand", {0.0f, 0.0f});
  eng::Entity& item = make("item", {1.0f, 0.0f}, 0.0f, &hand.entity());
  auto& itemBody = item.add<RigidBody>();
  itemBody.setKinematic(true);
  // The item spans 0.9 to 1.1 and the hand ends at 0.5, so the two do not touch and no contact
  // disturbs the hand's speed.
  item.add<eng::BoxCollider>().setSize({0.2f, 0.2f});
  physics->setGravity({0.0f, 0.0f});
  hand.setVelocity({2.0f, 0.0f});
  step(10);
  EXPECT_NEAR(hand.transform().position().x, 0.4f, 1e-4f);
  // The item kept its place relative to the hand; its body follows one step behind the transform.
  EXPECT_NEAR(item.transform().position().x, 1.4f, 1e-4f);
  // The hand covers 2 · 0.02 = 0.04 per step, so one step behind 1.4 is 1.36.
  EXPECT_NEAR(itemBody.position().x, 1.36f, 1e-3f);
}

TEST_F(PhysicsRigidBody, DeactivationDisablesTheBodyAndReactivationRestoresIt) {
  RigidBody& rb = box("b", {0.0f, 0.0f});
  step();
  rb.entity().setActive(false);
  // Holds straight after the call, without a step in between; the same goes for reactivation
  // below.
  EXPECT_FALSE(rb.isSimulated());
  float y = rb.transform().position().y;
  step(5);
  EXPECT_FLOAT_EQ(rb.transform().position().y, y);
  rb.entity().setActive(true);
  EXPECT_TRUE(rb.isSimulated());
  step(5);
  EXPECT_LT(rb.transform().position().y, y);
}

TEST_F(PhysicsRigidBody, OnlyBodiesThatAskForContinuousCollisionAreSweptThroughAStep) {
  // A small ball crosses four units in one step; the wall is a tenth of a unit thick.
  struct Case {
    const char* name;
    bool asks;
    bool clearedAgain;
    bool stopsAtTheWall;
  };
  const Case cases[] = {
      {"asks for continuous collision", true, false, true},
      {"does not ask: slow bodies are stepped discretely", false, false, false},
      {"asked, then cleared", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World w;
    w.physics().setGravity({0.0f, 0.0f});
    eng::Entity& wall = w.create("wall");
    wall.transform().setPosition({2.0f, 0.0f, 0.0f});
    // Having no rigid body makes the wall static. Its faces are at 1.95 and 2.05, and the ball
    // overlaps it neither at the start nor at the end of a full 4 unit step, so a test of end
    // positions alone misses it.
    wall.add<eng::BoxCollider>().setSize({0.1f, 10.0f});
    eng::Entity& shot = w.create("shot");
    auto& rb = shot.add<RigidBody>();
    shot.add<eng::CircleCollider>().setRadius(0.05f);
    rb.setContinuousDetection(c.asks);
    // Clearing has to undo the earlier request completely, so this case must end like the one that
    // never asked.
    if (c.clearedAgain) rb.setContinuousDetection(false);
    rb.setVelocity({200.0f, 0.0f});
    w.frame(STEP);
    // Being left of the wall's centre line counts as stopped. The position is printed on failure,
    // since comparing two booleans would not tell where the ball ended up.
    EXPECT_EQ(rb.position().x < 2.0f, c.stopsAtTheWall) << rb.position().x;
  }
}

}  // namespace
}  // namespace fftest
