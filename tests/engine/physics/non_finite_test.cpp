// NaN and overflow never reach Box2D's assertions: non-finite values handed to bodies are ignored, a body
// whose state overflows in a step is put back at its last finite pose, and mass data far from the body
// origin is adjusted until Box2D accepts it.

#include <cmath>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace fftest {
namespace {

bool finite(eng::Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

class NonFinite : public PhysicsTest {};

TEST_F(NonFinite, ABodyWhoseStateOverflowsIsPutBackAtRestAndReportedOnce) {
  // Without gravity the ball moves only by what the test gives it, so its position can be compared
  // closely.
  physics->setGravity({});
  eng::RigidBody& b = ball("Ball", {1.0f, 2.0f});
  step(3);
  b.setVelocity({1.0f, 0.0f});
  step();
  // Taken after the step, this is the last finite pose, the one the body must return to.
  eng::Vec2 before = b.position();
  eng::log::Capture capture;
  // Two finite forces whose sum overflows inside Box2D, in two steps running.
  for (int i = 0; i < 2; ++i) {
    // The largest float is about 3.4e38, so each force is finite and passes a check on its own,
    // while their sum of 6e38 becomes infinite.
    b.addForce({3e38f, 0.0f});
    b.addForce({3e38f, 0.0f});
    step();
  }
  EXPECT_TRUE(finite(b.position()));
  EXPECT_NEAR(b.position().x, before.x, 1e-4f);
  // Only the pose is restored. The velocity of (1, 0) from before the overflow is dropped, or the
  // body would have drifted on during the second round.
  EXPECT_EQ(b.velocity(), eng::Vec2{});
  EXPECT_EQ(b.entity().transform().position().xy(), b.position());
  // Two overflowing steps in a row must still give a single log line.
  EXPECT_EQ(capture.lineCount(), 1u) << capture.text();
  EXPECT_TRUE(capture.contains("\"Ball\" reached a position, angle or velocity that is not a finite number"))
      << capture.text();
  // It moves on normally afterwards.
  b.setVelocity({0.0f, 1.0f});
  step(5);
  // The ball was at y = 2, so it must have climbed more than 0.05 in five steps; a body left
  // frozen after the reset would fail.
  EXPECT_GT(b.position().y, 2.05f);
}

TEST_F(NonFinite, NonFiniteValuesHandedToABodyAreIgnoredWithOneWarning) {
  struct Call {
    // Also the exact wording expected in the warning, so it has to match the engine's message.
    const char* label;
    void (*call)(eng::RigidBody&);
  };
  const Call calls[] = {
      {"the velocity",
       [](eng::RigidBody& b) {
         b.setVelocity({NAN, 0.0f});
       }},
      {"the angular velocity", [](eng::RigidBody& b) { b.setAngularVelocity(INFINITY); }},
      {"a force",
       [](eng::RigidBody& b) {
         b.addForce({0.0f, -INFINITY});
       }},
      {"a force's point",
       [](eng::RigidBody& b) {
         // The force itself is finite, so the point alone must be enough to have the call
         // reported.
         b.addForceAtPosition({1.0f, 0.0f}, {NAN, NAN});
       }},
      {"a torque", [](eng::RigidBody& b) { b.addTorque(NAN, eng::ForceMode::Impulse); }},
      {"a move's position",
       [](eng::RigidBody& b) {
         b.movePosition({INFINITY, 0.0f});
       }},
      {"a move's angle", [](eng::RigidBody& b) { b.moveRotation(NAN); }},
      {"the centre of mass",
       [](eng::RigidBody& b) {
         b.setCentreOfMass({NAN, 0.0f});
       }},
      {"the gravity scale", [](eng::RigidBody& b) { b.setGravityScale(INFINITY); }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.label);
    // A new world for each case, because a warning given once for a body would otherwise hide the
    // later ones.
    eng::World fresh;
    eng::Entity& e = fresh.create("Body");
    auto& b = e.add<eng::RigidBody>();
    e.add<eng::BoxCollider>();
    eng::log::Capture capture;
    c.call(b);
    // The repeat must add nothing: the log is compared as a whole below, so a second line would
    // fail.
    c.call(b);
    for (int i = 0; i < 3; ++i) fresh.frame(STEP);
    EXPECT_TRUE(finite(b.position()) && finite(b.velocity()) && std::isfinite(b.angle()));
    EXPECT_TRUE(std::isfinite(b.gravityScale()));
    EXPECT_EQ(capture.text(), "RigidBody on \"Body\": " + std::string(c.label) + " is not a finite number; ignored\n");
  }
}

TEST_F(NonFinite, AnEntityMovedToNaNKeepsItsBodysPose) {
  // A kinematic body is not moved by gravity, so its pose can be compared exactly.
  eng::RigidBody& b = box("Crate", {2.0f, 3.0f}, {1.0f, 1.0f}, eng::BodyType::Kinematic);
  step();
  eng::log::Capture capture;
  b.entity().transform().setPosition({NAN, 1.0f, 0.0f});
  step(2);
  // Only x was NaN, yet the finite y of 1 is refused too: the move is dropped as a whole, and the
  // transform is then set back to the body's pose.
  EXPECT_EQ(b.position(), (eng::Vec2{2.0f, 3.0f}));
  EXPECT_EQ(b.entity().transform().position().xy(), (eng::Vec2{2.0f, 3.0f}));
  EXPECT_TRUE(capture.contains("\"Crate\" was moved to a position or angle that is not a finite number"))
      << capture.text();
}

TEST_F(NonFinite, MassFarFromTheBodyOriginIsSimulated) {
  // A small shape far from its body's origin: its inertia about the origin is all distance, and Box2D's
  // own subtraction of the distance would leave nothing (an assertion in Box2D).
  for (float offset : {1e2f, 1e4f, 1e6f}) {
    SCOPED_TRACE(offset);
    eng::World fresh;
    eng::Entity& e = fresh.create("Limb");
    auto& b = e.add<eng::RigidBody>();
    auto& c = e.add<eng::BoxCollider>();
    c.setSize({0.01f, 0.01f});
    c.setOffset({offset, 0.0f});
    b.setCentreOfMass({offset, offset});
    // At offset 100 the centre of mass is 20000 squared units from the origin, where neighbouring
    // floats are about 0.002 apart. An inertia of 1e-6 added to that and subtracted again would
    // come out as 0.
    b.setInertia(1e-6f);
    // An impulse of torque divides by the inertia, so a value of zero would show up in the angular
    // velocity.
    b.addTorque(1.0f, eng::ForceMode::Impulse);
    for (int i = 0; i < 3; ++i) fresh.frame(STEP);
    EXPECT_TRUE(finite(b.position()) && std::isfinite(b.angularVelocity()));
    EXPECT_GT(b.mass(), 0.0f);
  }
}

TEST_F(NonFinite, ShapesOutOfReachAreLeftOutWithAWarning) {
  struct Shape {
    const char* label;
    void (*make)(eng::Entity&);
  };
  const Shape shapes[] = {
      {"box offset not a number",
       [](eng::Entity& e) {
         e.add<eng::BoxCollider>().setOffset({0, NAN});
       }},
      {"box beyond reach",
       [](eng::Entity& e) {
         // Reach counts from the body's origin, so a centred box extends half its height: 1.5e6,
         // past the limit of 1e6.
         e.add<eng::BoxCollider>().setSize({1, 3e6f});
       }},
      {"circle offset beyond reach",
       [](eng::Entity& e) {
         e.add<eng::CircleCollider>().setOffset({-3e6f, 0});
       }},
      {"circle radius beyond reach", [](eng::Entity& e) { e.add<eng::CircleCollider>().setRadius(1e30f); }},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.label);
    eng::World fresh;
    eng::Entity& e = fresh.create("Piece");
    // Kept inactive until the shape has its final values and the capture is running, so that the
    // warning raised on activation is recorded.
    e.setActive(false);
    e.add<eng::RigidBody>();
    s.make(e);
    eng::log::Capture capture;
    e.setActive(true);
    for (int i = 0; i < 3; ++i) fresh.frame(STEP);
    // Looking up the base class finds the box or the circle, whichever the case added.
    EXPECT_FALSE(e.get<eng::Collider>()->isSimulated());
    EXPECT_TRUE(capture.contains("on \"Piece\": a shape is not finite or reaches beyond 1000000 units from its body"))
        << capture.text();
    // The body stays in the simulation without a shape and must still have a usable position.
    EXPECT_TRUE(finite(e.get<eng::RigidBody>()->position()));
  }
}

}  // namespace
}  // namespace fftest
