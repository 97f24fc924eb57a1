// Grab joints: the kind of joint a grip makes, the layer test, release by the input, and the limb's
// gravity scale, which a grip raises and its release gives back exactly (left alone while nothing is held).

#include "control/grab.h"
#include "body/ragdoll_creature.h"
#include "control_fixture.h"
#include "engine/input/input.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/spring_joint.h"

namespace fftest {
namespace {

using eng::Vec2;
using ff::GrabMode;

// Drives a Grab on a lone hand limb, mostly by handing the limb's collision event a contact built
// by hand, which makes the joint at once without a physics collision. A step then lets the grab
// react to isGrabbing: it keeps the joint while the flag is set and drops it otherwise, so tests
// that need a lasting grip set the flag before they step. The hand's gravity scale is the shared
// state that shows whether a body is held. The last test repeats the contact on a limb that
// belongs to a whole creature.
inline constexpr int GRAB_LAYER = 5;

/// A hand limb (gravity scale 0.7) with a Grab on its own layer, a crate with a body and a static wall.
class GrabScene : public ControlScene {
 public:
  GrabScene() {
    hand = &limb("Hand", {0.0f, 5.0f}, nullptr);
    hand->entity().setLayer(GRAB_LAYER);
    // Anything but 1 will do: a release that merely reset the scale to 1 would then be told apart
    // from one that restores it.
    hand->rigidbody->setGravityScale(0.7f);
    grab = &hand->entity().add<ff::Grab>();
    grab->grabLayer = 1u << GRAB_LAYER;
    crate = &make("Crate", {1.5f, 5.0f}).add<eng::RigidBody>();
    crateCollider = &crate->entity().add<eng::BoxCollider>();
    wall = &make("Wall", {-1.0f, 5.0f}).add<eng::BoxCollider>();
    step();  // the grab starts and listens to its limb
  }

  /// A contact of the hand with `other` as the limb reports it.
  void touch(eng::Collider& other) {
    eng::Contact contact;
    contact.own = hand->collider.get();
    contact.other = &other;
    contact.otherEntity = &other.entity();
    contact.otherBody = other.attachedBody();
    hand->OnRagdollLimbCollisionEnter2D.invoke(*hand, contact);
  }
  float gravity() const { return hand->rigidbody->gravityScale(); }

  ff::RagdollLimb* hand = nullptr;
  ff::Grab* grab = nullptr;
  eng::RigidBody* crate = nullptr;
  eng::BoxCollider* crateCollider = nullptr;
  eng::BoxCollider* wall = nullptr;
};

// The fixture is itself a scene; table tests build another GrabScene for each case, so no joint or
// scale carries over.
class ControlGrab : public ::testing::Test, public GrabScene {};

TEST_F(ControlGrab, GripMakesTheJointOfItsMode) {
  struct Case {
    const char* name;
    GrabMode mode;
    bool withGrabPoint;
  };
  const Case cases[] = {
      {"hinge at the grab point", GrabMode::Hinge, true},
      {"hinge at the origin", GrabMode::Hinge, false},
      {"fixed", GrabMode::Fixed, false},
      {"spring", GrabMode::Spring, false},
      {"value outside the enumeration welds", static_cast<GrabMode>(7), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GrabScene scene;
    scene.grab->grabMode = c.mode;
    scene.grab->springfrequency = 4.5f;
    if (c.withGrabPoint) {
      // The point is a child of the hand, so its local position (0.2, -0.3) is directly the anchor
      // expected in the hand's space.
      eng::Entity& point = scene.make("GrabPoint", {}, &scene.hand->entity());
      point.transform().setLocalPosition({0.2f, -0.3f, 0.0f});
      scene.grab->grabPoint.reset(&point);
    }
    // Must be set before the step below, which would otherwise release the joint just made.
    scene.grab->isGrabbing = true;
    scene.touch(*scene.crateCollider);
    eng::Joint* joint = scene.grab->joint.get();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(&joint->entity(), &scene.hand->entity());
    EXPECT_EQ(joint->connectedBody(), scene.crate);
    // The joint component is there straight after the contact, but its physics counterpart is only
    // checked once a step has run.
    scene.step();
    EXPECT_TRUE(joint->isCreated());
    switch (c.mode) {
      case GrabMode::Hinge: {
        auto* hinge = dynamic_cast<eng::HingeJoint*>(joint);
        ASSERT_NE(hinge, nullptr);
        const Vec2 anchor = c.withGrabPoint ? Vec2{0.2f, -0.3f} : Vec2{};
        EXPECT_NEAR(hinge->anchor().x, anchor.x, 1e-5f);
        EXPECT_NEAR(hinge->anchor().y, anchor.y, 1e-5f);
        if (c.withGrabPoint) {
          // The crate's side gets the same local numbers as the hand's, (0.2, -0.3), not the grab
          // point converted into the crate's space. The automatic anchor has to be off for them to
          // stand.
          EXPECT_NEAR(hinge->connectedAnchor().x, anchor.x, 1e-5f);
          EXPECT_NEAR(hinge->connectedAnchor().y, anchor.y, 1e-5f);
          EXPECT_FALSE(hinge->autoConnectedAnchor());
        }
        break;
      }
      case GrabMode::Spring: {
        auto* spring = dynamic_cast<eng::SpringJoint*>(joint);
        ASSERT_NE(spring, nullptr);
        EXPECT_FLOAT_EQ(spring->frequency(), 4.5f);
        break;
      }
      default:
        // Takes both Fixed and the value 7, which matches no case label, so an unknown mode is
        // expected to weld.
        EXPECT_NE(dynamic_cast<eng::FixedJoint*>(joint), nullptr);
    }
  }
}

TEST_F(ControlGrab, OnlyTheLimbsOwnLayerCounts) {
  struct Case {
    int limbLayer;
    std::uint32_t mask;
    bool grips;
  };
  const Case cases[] = {
      {GRAB_LAYER, 1u << GRAB_LAYER, true},
      {GRAB_LAYER, 0u, false},
      {GRAB_LAYER, ~(1u << GRAB_LAYER), false},
      {31, 0xFFFFFFFFu, false},  // the sign bit never qualifies
      {30, 0xFFFFFFFFu, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limbLayer);
    GrabScene scene;
    scene.hand->entity().setLayer(c.limbLayer);
    // Layer 6 is outside the mask 1u << 5, yet the first case grips; it is inside ~(1u << 5), yet
    // the third does not.
    scene.crate->entity().setLayer(GRAB_LAYER + 1);  // the touched side's layer is not looked at
    scene.grab->grabLayer = c.mask;
    scene.grab->isGrabbing = true;
    scene.touch(*scene.crateCollider);
    EXPECT_EQ(scene.grab->joint.get() != nullptr, c.grips);
    EXPECT_FLOAT_EQ(scene.gravity(), c.grips ? ff::GRAB_GRAVITY_SCALE : 0.7f);
  }
}

TEST_F(ControlGrab, IdleLimbKeepsItsOwnGravityScale) {
  // Several idle steps, so that a release running on every frame without a grip would show up as a
  // changed scale.
  step(5);
  EXPECT_FLOAT_EQ(gravity(), 0.7f);
  EXPECT_FALSE(grab->holdsBody());
}

TEST_F(ControlGrab, ReleaseGivesBackExactlyTheScaleCapturedBeforeTheGrip) {
  grab->isGrabbing = true;
  touch(*crateCollider);
  EXPECT_FLOAT_EQ(gravity(), ff::GRAB_GRAVITY_SCALE);
  // Despite its name, originalMass holds the gravity scale captured when the grip began.
  EXPECT_FLOAT_EQ(grab->originalMass, 0.7f);
  touch(*crateCollider);  // a new grip replaces the old one; the old one's release came first
  // Had the second grip captured before the first was released, this would be GRAB_GRAVITY_SCALE,
  // and the limb could not get back to 0.7.
  EXPECT_FLOAT_EQ(grab->originalMass, 0.7f);
  step();
  EXPECT_FLOAT_EQ(gravity(), ff::GRAB_GRAVITY_SCALE);

  grab->isGrabbing = false;
  step();
  EXPECT_EQ(grab->joint.get(), nullptr);
  EXPECT_FLOAT_EQ(gravity(), 0.7f);
  hand->rigidbody->setGravityScale(1.25f);  // someone else's change while idle stays
  // An idle grab that kept writing its captured value would pull the scale back to 0.7 here.
  step(3);
  EXPECT_FLOAT_EQ(gravity(), 1.25f);
}

TEST_F(ControlGrab, GripOnAStaticWallPinsTheLimbAndLeavesItsScale) {
  grab->isGrabbing = true;
  // The wall has a collider but no rigid body, so the joint has nothing to connect to and holds
  // the hand to the world. With no body held, the gravity scale is not raised either.
  touch(*wall);
  ASSERT_NE(grab->joint.get(), nullptr);
  EXPECT_EQ(grab->joint->connectedBody(), nullptr);
  step();
  EXPECT_TRUE(grab->joint->isCreated());
  EXPECT_FLOAT_EQ(gravity(), 0.7f);
  grab->isGrabbing = false;
  step();
  EXPECT_EQ(grab->joint.get(), nullptr);
  EXPECT_FLOAT_EQ(gravity(), 0.7f);
}

TEST_F(ControlGrab, ContactWhileNotHeldMakesAJointForAtMostOneFrame) {
  // isGrabbing is false here: the contact makes a joint without asking for it, and only the next
  // step finds the input released and removes the joint.
  touch(*crateCollider);
  EXPECT_NE(grab->joint.get(), nullptr);
  step();
  EXPECT_EQ(grab->joint.get(), nullptr);
  EXPECT_FLOAT_EQ(gravity(), 0.7f);
}

TEST_F(ControlGrab, SecondaryButtonHoldsTheGripOnTheTouchPath) {
  eng::InputEvent press;
  press.kind = eng::InputEvent::Kind::PointerDown;
  press.button = 2;
  // Feeding only queues the input for the grab to see; isGrabbing changes in the step that
  // follows.
  world.input().feed(press);
  step();
  EXPECT_TRUE(grab->isGrabbing);
  press.kind = eng::InputEvent::Kind::PointerUp;
  world.input().feed(press);
  step();
  EXPECT_FALSE(grab->isGrabbing);

  // The action callback is heard only on the action path.
  eng::ActionContext started;
  started.phase = eng::ActionPhase::Started;
  grab->OnGrab(started);
  EXPECT_FALSE(grab->isGrabbing);
  // The same Started context was ignored a moment ago, so this switch alone makes the callback
  // count.
  grab->SetUseNewInputSystem(true);
  grab->OnGrab(started);
  EXPECT_TRUE(grab->isGrabbing);
  eng::ActionContext canceled;
  canceled.phase = eng::ActionPhase::Canceled;
  grab->OnGrab(canceled);
  EXPECT_FALSE(grab->isGrabbing);
}

TEST_F(ControlGrab, RealContactWeldsTheTouchedBodyToTheLimb) {
  grab->grabMode = GrabMode::Fixed;
  grab->isGrabbing = true;
  // From x = 3 at 10 units a second the crate needs under 0.3 s to reach the hand at x = 0; thirty
  // steps of 0.02 s give it 0.6 s. The loop stops at the first joint.
  crate->entity().transform().setPosition({3.0f, 5.0f, 0.0f});
  crate->setVelocity({-10.0f, 0.0f});
  for (int i = 0; i < 30 && !grab->joint; ++i) step();
  ASSERT_NE(grab->joint.get(), nullptr);
  EXPECT_EQ(grab->joint->connectedBody(), crate);
  // Lets the joint take hold before the distance is measured as the reference.
  step();
  // Welded: pulling the hand drags the crate along at the same distance.
  auto gap = [&] { return eng::distance(crate->position(), hand->rigidbody->position()); };
  const float welded = gap();
  for (int i = 0; i < 10; ++i) {
    // Set anew on each step so that gravity and the crate's weight cannot slow the hand. Ten steps
    // of 0.02 s at 4 units a second lift it by about 0.8, which is why the crate, starting near 5,
    // should pass 5.5.
    hand->rigidbody->setVelocity({0.0f, 4.0f});
    step();
  }
  EXPECT_NEAR(gap(), welded, 0.05f);
  EXPECT_GT(crate->position().y, 5.5f);
  grab->isGrabbing = false;
  step();
  EXPECT_EQ(grab->joint.get(), nullptr);
}

TEST(ControlGrabOnACreature, TheGripStillHearsItsHandAfterTheCreaturePicksANewCentreLimb) {
  ControlScene scene;
  eng::Entity& root = scene.make("Fighter");
  ff::RagdollLimb& torso = scene.limb("Torso", {0.0f, 2.0f}, &root);
  torso.isCenterOfRagdoll = true;
  ff::RagdollLimb& hand = scene.limb("Hand", {1.0f, 2.0f}, &root);
  hand.entity().setLayer(GRAB_LAYER);
  auto& grab = hand.entity().add<ff::Grab>();
  grab.grabLayer = 1u << GRAB_LAYER;
  auto& creature = root.add<ff::RagdollCreature>();
  eng::Entity& crate = scene.make("Crate", {2.0f, 2.0f});
  crate.add<eng::RigidBody>();
  auto& crateCollider = crate.add<eng::BoxCollider>();
  scene.step();

  // The centre limb's component goes: the creature initialises again from the limbs that remain.
  scene.world.destroy(torso);
  scene.step(2);
  ASSERT_EQ(creature.centerOfMass.get(), &hand);
  eng::Contact contact;
  contact.own = hand.collider.get();
  contact.other = &crateCollider;
  contact.otherEntity = &crate;
  contact.otherBody = crateCollider.attachedBody();
  // Invoked through the limb's own event, so a re-initialisation that cleared all listeners would
  // leave no joint. isGrabbing is not set, so the joint has to be checked before another step.
  hand.OnRagdollLimbCollisionEnter2D.invoke(hand, contact);
  EXPECT_NE(grab.joint.get(), nullptr) << "the grip's own listener is still on its hand";
}

}  // namespace
}  // namespace fftest
