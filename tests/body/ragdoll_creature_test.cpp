// The creature: which limb stands for the body, the relays of limb events and re-initialisation, air
// limpness, the walk animation and what it reports.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "body_fixture.h"
#include "engine/render/animator.h"

namespace fftest {
namespace {

using eng::Vec2;
using ff::RagdollCreature;
using ff::RagdollLimb;

// Builds a three-limb figure, drives it by calling limb callbacks directly or by running frames,
// and checks the creature's public fields, its relayed events and its report. The builder keeps
// the root inactive until the limbs are in place, so a test's settings must go in through its hook
// if initialisation is to see them. GoogleTest makes a new fixture, and so a new world, for every
// test, but cases looped inside a test share that world unless they build their own scene. Such
// loops either destroy their fighter and run a frame before the next case, or reuse one fighter on
// purpose.
class BodyCreature : public BodyTest {
 protected:
  /// A fighter made while its root is inactive, so the creature initialises when it is switched on:
  /// root -> torso -> arm, root -> leg; hierarchy order torso, arm, leg, creation order torso, leg, arm.
  struct Fighter {
    RagdollCreature* creature = nullptr;
    RagdollLimb* torso = nullptr;
    RagdollLimb* arm = nullptr;
    RagdollLimb* leg = nullptr;
  };
  // `before` runs when all three limbs exist but the creature has not initialised yet. It is the
  // place for marks, a preset centre limb or listeners that must already be there at that moment;
  // changes made after the return come too late for the first initialisation.
  Fighter fighter(float torsoMass, float armMass, float legMass, const std::function<void(Fighter&)>& before = {}) {
    Fighter f;
    eng::Entity& root = make("fighter");
    root.setActive(false);
    f.creature = &root.add<RagdollCreature>();
    f.torso = &limb("torso", {0.0f, 1.0f}, &root, {1.0f, 1.0f}, torsoMass);
    f.leg = &limb("leg", {0.0f, -1.0f}, &root, {1.0f, 1.0f}, legMass);
    // Created last but parented to the torso, so the arm comes second in the hierarchy and third
    // in creation. Creating it before the leg would make the two orders equal, and the order test
    // could no longer tell them apart.
    f.arm = &limb("arm", {1.5f, 1.0f}, &f.torso->entity(), {1.0f, 1.0f}, armMass);
    if (before) before(f);
    root.setActive(true);
    return f;
  }
};

TEST_F(BodyCreature, LimbsAreFoundInHierarchyOrder) {
  Fighter f = fighter(1, 1, 1);
  ASSERT_EQ(f.creature->ragdollLimbs.size(), 3u);
  EXPECT_EQ(f.creature->ragdollLimbs[0].get(), f.torso);
  EXPECT_EQ(f.creature->ragdollLimbs[1].get(), f.arm);
  EXPECT_EQ(f.creature->ragdollLimbs[2].get(), f.leg);
}

// Masses matter only when no limb is marked and no centre was set beforehand. With masses 1, 3, 3
// the arm beats the torso, and the leg, merely equal, does not replace it, so the arm is expected.
// Among marked limbs the rule is reversed: the later one wins.
TEST_F(BodyCreature, CentreLimbIsTheLastMarkedElseTheFirstHeaviest) {
  struct Case {
    const char* name;
    float masses[3];  // torso, arm, leg
    bool marked[3];
    bool sceneSetsArm;
    const char* expected;
  };
  const Case cases[] = {
      {"two marked: the later in hierarchy order wins", {1, 1, 1}, {false, true, true}, false, "leg"},
      {"one marked, lighter than the others", {5, 5, 1}, {false, false, true}, false, "leg"},
      {"none marked: the heaviest", {1, 1, 4}, {false, false, false}, false, "leg"},
      {"none marked, a tie: the earlier in hierarchy order", {1, 3, 3}, {false, false, false}, false, "arm"},
      {"none marked, all equal: the first", {2, 2, 2}, {false, false, false}, false, "torso"},
      {"none marked, set in the scene: kept", {1, 1, 9}, {false, false, false}, true, "arm"},
      {"marked beats the scene's choice", {1, 1, 1}, {true, false, false}, true, "torso"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fighter f = fighter(c.masses[0], c.masses[1], c.masses[2], [&](Fighter& g) {
      g.torso->isCenterOfRagdoll = c.marked[0];
      g.arm->isCenterOfRagdoll = c.marked[1];
      g.leg->isCenterOfRagdoll = c.marked[2];
      // Fills the field before initialisation, as a scene would. In the "kept" case the leg weighs
      // 9 against the arm's 1, so an expected arm shows that the mass search did not run over the
      // preset value.
      if (c.sceneSetsArm) g.creature->centerOfMass.reset(g.arm);
    });
    ASSERT_TRUE(f.creature->centerOfMass);
    EXPECT_EQ(f.creature->centerOfMass->entity().name(), c.expected);
    // Destruction takes effect at the end of a frame, so the step below is needed before the next
    // case puts a new fighter in the same place.
    world.destroy(f.creature->entity());
    step();
  }
}

// Calls the limb callbacks by hand without running a frame, so physics adds no events of its own.
// The whole list is compared, which makes a relay wired to the wrong event, a doubled call or
// swapped listeners show up as a difference.
TEST_F(BodyCreature, EachLimbEventReachesOnlyItsOwnRelayInOrder) {
  Fighter f = fighter(1, 1, 1);
  eng::BoxCollider& other = block("other", {10.0f, 0.0f}, {1.0f, 1.0f});
  std::vector<std::string> heard;
  RagdollCreature& c = *f.creature;
  c.OnRagdollLimbCollisionEnter2D.addListener(
      [&](RagdollLimb& l, const eng::Contact&) { heard.push_back("enter-1:" + l.entity().name()); });
  c.OnRagdollLimbCollisionEnter2D.addListener(
      [&](RagdollLimb& l, const eng::Contact&) { heard.push_back("enter-2:" + l.entity().name()); });
  c.OnRagdollLimbCollisionExit2D.addListener(
      [&](RagdollLimb& l, const eng::Contact&) { heard.push_back("exit:" + l.entity().name()); });
  c.OnRagdollLimbTriggerEnter2D.addListener([&](RagdollLimb& l, eng::Collider& o) {
    heard.push_back("trigger-enter:" + l.entity().name() + ">" + o.entity().name());
  });
  c.OnRagdollLimbTriggerExit2D.addListener([&](RagdollLimb& l, eng::Collider& o) {
    heard.push_back("trigger-exit:" + l.entity().name() + ">" + o.entity().name());
  });

  eng::Contact contact;
  contact.other = &other;
  contact.otherEntity = &other.entity();
  f.arm->onContactEnter(contact);
  f.leg->onContactExit(contact);
  f.torso->onTriggerExit(other);
  f.arm->onTriggerEnter(other);
  EXPECT_EQ(heard, (std::vector<std::string>{"enter-1:arm", "enter-2:arm", "exit:leg", "trigger-exit:torso>other",
                                             "trigger-enter:arm>other"}));
}

// The leg's underside starts at -1.5 and the floor's top is at -2.0, while torso and arm end at
// 0.5, so the leg must land first. Later contacts are left open; just the first entry is checked.
TEST_F(BodyCreature, RealContactsOfALimbAreRelayed) {
  world.physics().setGravity({0.0f, -9.81f});
  Fighter f = fighter(1, 1, 1);
  block("floor", {0.0f, -2.5f}, {20.0f, 1.0f});
  std::vector<std::string> touched;
  f.creature->OnRagdollLimbCollisionEnter2D.addListener([&](RagdollLimb& l, const eng::Contact& contact) {
    touched.push_back(l.entity().name() + ">" + contact.otherEntity->name());
  });
  step(80);  // the stand-up damping of the first frame slows the start of the fall
  ASSERT_FALSE(touched.empty());
  EXPECT_EQ(touched.front(), "leg>floor");
}

// Two counters separate the paths: `direct` listens on the arm itself, `relayed` on the creature.
// Marking the leg as centre makes its loss force a new initialisation, while the arm survives to
// be inspected.
TEST_F(BodyCreature, ReinitialisingReplacesOnlyItsOwnRelaysAndLeavesOthersListenersOnTheLimbs) {
  for (bool wholeEntity : {true, false}) {
    SCOPED_TRACE(wholeEntity ? "the centre limb's entity goes" : "the centre limb's component goes");
    Fighter f = fighter(1, 1, 1, [](Fighter& g) { g.leg->isCenterOfRagdoll = true; });
    // A listener of the limb's own (as a hand's grab adds one) is its adder's to remove.
    int direct = 0, relayed = 0;
    f.arm->OnRagdollLimbCollisionEnter2D.addListener([&](RagdollLimb&, const eng::Contact&) { ++direct; });
    f.creature->OnRagdollLimbCollisionEnter2D.addListener([&](RagdollLimb&, const eng::Contact&) { ++relayed; });
    eng::Contact contact;
    f.arm->onContactEnter(contact);
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(relayed, 1);

    if (wholeEntity)
      world.destroy(f.leg->entity());
    else
      world.destroy(*f.leg);
    // Two frames are needed because the leg is still there until the end of the first one.
    step(2);  // the next frame finds no centre limb and initialises again
    ASSERT_TRUE(f.creature->centerOfMass);
    EXPECT_EQ(f.creature->ragdollLimbs.size(), 2u);
    EXPECT_EQ(f.arm->OnRagdollLimbCollisionEnter2D.listenerCount(), 2u) << "the limb's own and one relay";
    EXPECT_EQ(f.arm->OnRagdollLimbTriggerExit2D.listenerCount(), 1u);
    // Had the old relay survived next to the new one, this single contact would take `relayed`
    // from 1 to 3 instead of 2.
    f.arm->onContactEnter(contact);
    EXPECT_EQ(direct, 2) << "the other listener still hears";
    EXPECT_EQ(relayed, 2) << "the relay is there once";

    // Destroying the creature takes its relays and nothing else.
    eng::Entity& root = f.creature->entity();
    // Removes the component and not its entity, so the arm below it lives on and its listener
    // counts can still be read: 1 for the direct listener, 0 where there was nothing but a relay.
    world.destroy(*f.creature);
    step();
    EXPECT_EQ(f.arm->OnRagdollLimbCollisionEnter2D.listenerCount(), 1u);
    EXPECT_EQ(f.arm->OnRagdollLimbTriggerExit2D.listenerCount(), 0u);
    world.destroy(root);  // the next case's fighter stands in the same place
    step();
  }
}

TEST_F(BodyCreature, AirLimpnessComesAtTheFirstFixedStepAtOrAfterTheDelay) {
  // Fixed steps of binary fractions of a second keep the clock exact, so "at" can be tested.
  struct Case {
    float fixedStep;
    float delay;
    int limpAtStep;  // fixed steps counted from the last grounded one
  };
  const Case cases[] = {
      {1.0f / 16.0f, 0.2f, 4},   // 0.1875 is short of 0.2, 0.25 is after it
      {1.0f / 16.0f, 0.25f, 4},  // exactly at
      {1.0f / 32.0f, 0.25f, 8},
      {1.0f / 64.0f, 0.25f, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.fixedStep << " delay " << c.delay);
    // A scene per case gives each its own clock, on which the fixed step is set before any frame
    // runs. `step` takes its frame length from that clock, so one frame is still one fixed step.
    BodyScene s;
    s.world.clock().setFixedDeltaTime(c.fixedStep);
    s.block("floor", {0.0f, -0.5f}, {10.0f, 1.0f});
    eng::Entity& root = s.make("fighter");
    root.setActive(false);
    auto& creature = root.add<RagdollCreature>();
    creature.deactivateMusclesInAirDelay = c.delay;
    // The sensing circle sits one unit below the limb's centre, at y = 0, which is the floor's
    // top. The box itself ends at 0.5, so the foot is grounded without touching, and with gravity
    // off nothing moves.
    RagdollLimb& foot = s.limb("foot", {0.0f, 1.0f}, &root);
    RagdollLimb& hand = s.limb("hand", {2.0f, 1.0f}, &root);
    foot.isActiveGroundDetection = true;
    foot.groundLayer = GROUND_MASK;
    root.setActive(true);
    s.step(3);
    ASSERT_TRUE(creature.isGrounded);

    foot.isActiveGroundDetection = false;  // the body leaves the ground
    // The creature reads what its limbs found at their last update, which may be a frame old.
    for (int i = 0; i < 3 && creature.isGrounded; ++i) s.step();
    ASSERT_FALSE(creature.isGrounded);
    // The loop stops in the frame that cleared `isGrounded`, whose fixed step still counted as
    // grounded and stamped the time. That frame is therefore step zero of the count below.
    float lastGrounded = creature.lastGroundedTime;
    EXPECT_FLOAT_EQ(lastGrounded, s.world.clock().time());  // the fixed step of that frame
    // Covers the steps before the limit: with `limpAtStep` 4, steps 1 to 3 must leave the muscles
    // on, and the separate step after the loop is the fourth, which turns them off.
    for (int i = 1; i < c.limpAtStep; ++i) {
      s.step();
      EXPECT_TRUE(foot.isMuscleActive && hand.isMuscleActive) << "step " << i;
    }
    s.step();
    EXPECT_FALSE(foot.isMuscleActive);
    EXPECT_FALSE(hand.isMuscleActive);
    EXPECT_FLOAT_EQ(creature.lastGroundedTime, lastGrounded);

    foot.isActiveGroundDetection = true;  // landed: one grounded step restores every muscle
    for (int i = 0; i < 3 && !creature.isGrounded; ++i) s.step();
    ASSERT_TRUE(creature.isGrounded);
    // The frame that sets `isGrounded` leaves the muscles limp; it is the following step that
    // switches them on and moves `lastGroundedTime` forward again.
    EXPECT_FALSE(foot.isMuscleActive);
    s.step();
    EXPECT_TRUE(foot.isMuscleActive);
    EXPECT_TRUE(hand.isMuscleActive);
    EXPECT_FLOAT_EQ(creature.lastGroundedTime, s.world.clock().time());
  }
}

// The leg is at y = -1, so its sensing circle meets the floor's top at -2 and it counts as
// grounded without falling. Turning detection off later puts the fighter "in the air" without
// moving it.
TEST_F(BodyCreature, WithoutAirLimpnessTheMusclesKeepTheirState) {
  block("floor", {0.0f, -2.5f}, {20.0f, 1.0f});
  Fighter f = fighter(1, 1, 1, [](Fighter& g) {
    g.leg->isActiveGroundDetection = true;
    g.leg->groundLayer = GROUND_MASK;
  });
  f.creature->deactivateMusclesInAir = false;
  f.creature->DeactivateAllMuscles();
  step(5);
  ASSERT_TRUE(f.creature->isGrounded);
  EXPECT_FALSE(f.arm->isMuscleActive);  // grounded, but nothing switches them back on
  // With the feature off the time is not stamped even while grounded, so it keeps its starting
  // value.
  EXPECT_EQ(f.creature->lastGroundedTime, 0.0f);

  f.creature->ActivateAllMuscles();
  f.leg->isActiveGroundDetection = false;
  step(20);  // 0.4 s in the air
  EXPECT_FALSE(f.creature->isGrounded);
  EXPECT_TRUE(f.arm->isMuscleActive);
  EXPECT_TRUE(f.leg->isMuscleActive);
}

TEST_F(BodyCreature, WalkAnimationSetsTheTwoBooleans) {
  struct Case {
    Vec2 move;
    bool walkR;
    bool walkL;
  };
  const Case cases[] = {{{1.0f, 0.0f}, true, false}, {{-0.2f, 5.0f}, false, true}, {{0.0f, 1.0f}, false, false}};
  // One fighter serves all cases, so their order matters: the second must clear the `WalkR` left
  // by the first, and the third, with no sideways movement, must clear `WalkL`.
  Fighter f = fighter(1, 1, 1);
  auto& animator = f.creature->entity().add<eng::Animator>();
  f.creature->animator.reset(&animator);
  f.creature->useAnimation = true;
  for (const auto& c : cases) {
    f.creature->PlayWalkAnimation(c.move);
    EXPECT_EQ(animator.getBool("WalkR"), c.walkR) << c.move.x << ", " << c.move.y;
    EXPECT_EQ(animator.getBool("WalkL"), c.walkL) << c.move.x << ", " << c.move.y;
  }
  f.creature->PlayWalkAnimation({1.0f, 0.0f});
  f.creature->useAnimation = false;
  // With `useAnimation` off the call must change nothing: a leftward move would otherwise set
  // `WalkL` and clear `WalkR`, so both keep the values of the rightward call.
  f.creature->PlayWalkAnimation({-1.0f, 0.0f});
  EXPECT_TRUE(animator.getBool("WalkR"));
  EXPECT_FALSE(animator.getBool("WalkL"));
}

TEST_F(BodyCreature, ReportsTheCentreLimbAndTheMuscleState) {
  // The arm's mass of 5 makes it the centre limb, and it alone is given a speed, so a report taken
  // from another limb would miss the expected 2.0.
  Fighter f = fighter(1, 5, 1);
  f.arm->rigidbody->setVelocity({2.0f, 0.0f});
  step();
  nlohmann::json entry;
  f.creature->report(entry);
  const nlohmann::json& r = entry["fighter"];
  eng::Vec3 p = f.arm->transform().position();
  EXPECT_FLOAT_EQ(r["position"][0].get<float>(), p.x);
  EXPECT_FLOAT_EQ(r["position"][1].get<float>(), p.y);
  EXPECT_NEAR(r["velocity"][0].get<float>(), 2.0f, 1e-3f);
  EXPECT_EQ(r["isGrounded"], false);
  EXPECT_EQ(r["isDead"], false);
  EXPECT_EQ(r["musclesActive"], "all");

  struct Case {
    int activeLimbs;
    // Held as JSON because the reported value changes type: a string for none or all of the limbs,
    // a number for a count in between.
    nlohmann::json expected;
  };
  const Case cases[] = {{0, "none"}, {2, 2}, {3, "all"}};
  for (const auto& c : cases) {
    RagdollLimb* limbs[] = {f.torso, f.arm, f.leg};
    // Switches on the first `activeLimbs` limbs and the rest off; for 2 that is torso and arm. No
    // frame runs before the report, so the creature cannot alter the flags in between.
    for (int i = 0; i < 3; ++i) limbs[i]->isMuscleActive = i < c.activeLimbs;
    f.creature->report(entry);
    EXPECT_EQ(entry["fighter"]["musclesActive"], c.expected);
  }
}

}  // namespace
}  // namespace fftest
