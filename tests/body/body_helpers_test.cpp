// The facing and collider helpers: when a held item is mirrored and how, which collider pairs ignore
// each other, and the switch that makes every fighter limp and back.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "body/disable_collider2d.h"
#include "body/ragdoll_switcher.h"
#include "body/rotation_flipper.h"
#include "body_fixture.h"
#include "control/input_system_switcher.h"
#include "engine/assets/resources.h"
#include "engine/input/action.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"

namespace fftest {
namespace {

using eng::Vec3;
using ff::FlipMode;
using ff::Target;

// Drives the flipper, the collider pairs and the limp switch in small worlds and compares the
// state they leave. Flipper tests set angles, step, and read local scale and position. Collider
// tests build one tree, let DisableCollider2D act on activation or in a later step, and ask
// physics which pairs are ignored. Switch tests build fighters, trigger the switch by direct call,
// fed input or action callback, and read the muscle flag of each limb. Components act when
// activated or during a frame, so the order of setup, activation and steps matters throughout.
class BodyFlipper : public BodyTest {};

// The turn is measured from pointing right, whichever way round is shorter: 265 degrees is 360 -
// 265 = 95 away and stays plain, while 264.9 is 95.1 away and is mirrored. The limit itself does
// not mirror.
TEST_F(BodyFlipper, AnItemTurnedPast95DegreesIsMirroredAboutItsModesAxis) {
  struct Case {
    const char* name;
    FlipMode mode;
    const char* tag;
    float itemAngle;
    float aimAngle;  // the aim point's angle (only read for swords and tyre irons)
    Vec3 scale;
    Vec3 position;
  };
  const Vec3 rest{0.5f, 0.3f, 0.0f};
  const Vec3 plain{1.0f, 1.0f, 1.0f};
  // The cases never set offsetX, so this is the shift of an untouched flipper: 0.5 - 0.2 = 0.3.
  // Only mode X moves the item; mirrored items in modes Y and Z are expected at rest.
  const Vec3 shifted{0.3f, 0.3f, 0.0f};  // 0.2 to the left of rest
  // In the tagged rows the item's own angle does not decide. The sword at 0 is mirrored because
  // the aim point, turned by -90, has its up to the right, and the tyre iron at 180 stays plain
  // because up is to the left. With the aim point at 0, up is 90 degrees off, inside the limit of
  // 95.
  const Case cases[] = {
      {"95 degrees: not mirrored", FlipMode::X, "Untagged", 95.0f, 0.0f, plain, rest},
      {"95.1 degrees: mirrored", FlipMode::X, "Untagged", 95.1f, 0.0f, {1.0f, -1.0f, 1.0f}, shifted},
      {"265 degrees is 95 from right", FlipMode::X, "Untagged", 265.0f, 0.0f, plain, rest},
      {"264.9 degrees", FlipMode::X, "Untagged", 264.9f, 0.0f, {1.0f, -1.0f, 1.0f}, shifted},
      {"pointing left, mode Y", FlipMode::Y, "Untagged", 180.0f, 0.0f, {-1.0f, 1.0f, 1.0f}, rest},
      {"pointing left, mode Z", FlipMode::Z, "Untagged", 180.0f, 0.0f, {1.0f, 1.0f, -1.0f}, rest},
      {"sword, aim point upright: 90, not mirrored", FlipMode::X, "sword", 180.0f, 0.0f, plain, rest},
      {"sword, aim point's up to the right: mirrored",
       FlipMode::X,
       "sword",
       0.0f,
       -90.0f,
       {1.0f, -1.0f, 1.0f},
       shifted},
      {"tyre iron, aim point's up to the left", FlipMode::X, "tyre", 180.0f, 90.0f, plain, rest},
  };
  eng::Entity& hand = make("hand");
  eng::Entity& aimPoint = make("aim");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own item, so its flipper starts anew and takes a new resting position;
    // the hand and the aim point are shared.
    eng::Entity& item = make("item", {}, 0.0f, &hand);
    item.transform().setLocalPosition(rest);
    item.setTag(c.tag);
    auto& flipper = item.add<ff::RotationFlipper>();
    flipper.flipMode = c.mode;
    flipper.fMouse.reset(&aimPoint);
    flipper.activeRotationFlip = true;
    step();  // start takes the resting position
    item.transform().setAngle(c.itemAngle);
    aimPoint.transform().setAngle(c.aimAngle);
    step();
    EXPECT_EQ(item.transform().localScale(), c.scale);
    Vec3 p = item.transform().localPosition();
    // x may come from a float subtraction and gets a tolerance; y is not shifted and must match
    // exactly.
    EXPECT_NEAR(p.x, c.position.x, 1e-6f);
    EXPECT_EQ(p.y, c.position.y);

    // Back to pointing right: unmirrored at the resting position.
    item.transform().setAngle(0.0f);
    // Tagged items follow the aim point, so turning only the item back would leave the sword
    // mirrored.
    aimPoint.transform().setAngle(0.0f);
    step();
    EXPECT_EQ(item.transform().localScale(), plain);
    EXPECT_EQ(item.transform().localPosition(), rest);
    world.destroy(item);
  }
}

// The scale field gives the size on all three axes and mirroring only the sign, here on y. Once
// switched off, the flipper writes nothing: at angle 0 an active one would bring y back to 2, yet
// -2 stays. No aim point is set, as an untagged item does not need one.
TEST_F(BodyFlipper, SwitchedOffItLeavesTheItemAloneAndScaleSetsTheMagnitude) {
  eng::Entity& item = make("item");
  auto& flipper = item.add<ff::RotationFlipper>();
  flipper.scale = 2.0f;
  flipper.activeRotationFlip = true;
  item.transform().setAngle(180.0f);
  step();
  EXPECT_EQ(item.transform().localScale(), (Vec3{2.0f, -2.0f, 2.0f}));
  flipper.activeRotationFlip = false;
  item.transform().setAngle(0.0f);
  step();
  EXPECT_EQ(item.transform().localScale(), (Vec3{2.0f, -2.0f, 2.0f}));
}

/// root (own collider) -> a, b -> c, and an inactive child d.
struct ColliderTree : BodyScene {
  ColliderTree() {
    root = &make("root");
    colliders["root"] = &root->add<eng::BoxCollider>();
    // Parents must come before their children: c looks up b in the map, and operator[] on a name
    // not made yet would insert a null pointer, which is then dereferenced.
    for (auto [name, parent] : {std::pair{"a", "root"}, {"b", "root"}, {"c", "b"}, {"d", "root"}}) {
      eng::Entity* p = parent == std::string("root") ? root : &colliders[parent]->entity();
      colliders[name] = &make(name, {}, 0.0f, p).add<eng::BoxCollider>();
    }
    // d keeps its collider and is still asked about in ignoredPairs, yet no expected list contains
    // it, because inactive children are not gathered.
    colliders["d"]->entity().setActive(false);
  }
  /// The distinct pairs (no collider with itself) that ignore each other, as "ab".
  std::vector<std::string> ignoredPairs() const {
    std::vector<std::string> out;
    const char* names[] = {"root", "a", "b", "c", "d"};
    // Visits the 5 * 4 / 2 = 10 pairs in the fixed order of names, so a pair has one spelling (bc,
    // not cb) and the result can be compared with a literal list.
    for (int i = 0; i < 5; ++i)
      for (int j = i + 1; j < 5; ++j)
        if (physicsWorld().isIgnoring(*colliders.at(names[i]), *colliders.at(names[j])))
          out.push_back(std::string(names[i] == std::string("root") ? "r" : names[i]) + names[j]);
    return out;
  }
  // ignoredPairs is const and sees a const world. The cast reaches physics(), and the const return
  // type leaves callers only queries.
  const eng::PhysicsWorld& physicsWorld() const { return const_cast<eng::World&>(world).physics(); }

  eng::Entity* root = nullptr;
  // Pointers into this scene's world, valid only as long as it and the entities live.
  std::map<std::string, eng::BoxCollider*> colliders;
};

class BodyColliderPairs : public ::testing::Test, public ColliderTree {};

TEST_F(BodyColliderPairs, TargetsChooseWhichCollidersIgnoreEachOther) {
  struct Case {
    const char* name;
    Target t1;
    Target t2;
    std::vector<std::string> pairs;
  };
  // The pairs are each collider of the first target set against each of the second, without a
  // collider paired with itself: r against a, b, c gives ra, rb, rc, while r against r gives none.
  const Case cases[] = {
      {"defaults: children ignore each other, the object's own keep colliding",
       Target::ChildrenColliders,
       Target::ChildrenColliders,
       {"ab", "ac", "bc"}},
      {"own against children", Target::ThisColliders, Target::ChildrenColliders, {"ra", "rb", "rc"}},
      {"own only", Target::ThisColliders, Target::ThisColliders, {}},
      {"everything",
       Target::ThisAndChildrenColliders,
       Target::ThisAndChildrenColliders,
       {"ra", "rb", "rc", "ab", "ac", "bc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Ignored pairs outlive a change of targets, so a tree shared between cases would carry over
    // the pairs of earlier ones.
    ColliderTree fresh;
    // On an active object the component applies its targets as soon as it is added. Keeping the
    // root off lets both targets be set first; activation then applies them without a step.
    fresh.root->setActive(false);
    auto& disable = fresh.root->add<ff::DisableCollider2D>();
    disable.target1 = c.t1;
    disable.target2 = c.t2;
    fresh.root->setActive(true);
    EXPECT_EQ(fresh.ignoredPairs(), c.pairs);
    EXPECT_EQ(disable.currentTarget1, c.t1);
    EXPECT_EQ(disable.currentTarget2, c.t2);
  }
}

TEST_F(BodyColliderPairs, ChangedTargetsAddPairsAndKeepTheOldOnes) {
  auto& disable = root->add<ff::DisableCollider2D>();
  EXPECT_EQ(ignoredPairs(), (std::vector<std::string>{"ab", "ac", "bc"}));
  // The three are a, b and the grandchild c; the inactive d is left out.
  EXPECT_EQ(disable.getColliders(Target::ChildrenColliders).size(), 3u);
  EXPECT_EQ(disable.getColliders(Target::ThisAndChildrenColliders).front(), colliders["root"]);
  disable.target1 = Target::ThisColliders;
  // The new target is taken up in this frame. It adds ra, rb and rc, and the pairs from the
  // earlier targets stay ignored.
  step();
  EXPECT_EQ(ignoredPairs(), (std::vector<std::string>{"ra", "rb", "rc", "ab", "ac", "bc"}));
  EXPECT_EQ(disable.currentTarget1, Target::ThisColliders);
}

// The shelf's top is at 0.1 and half a limb is 0.5, so both limbs come to rest at 0.6. If they
// still collided, the upper one would stop on the lower, near 1.6.
TEST_F(BodyColliderPairs, IgnoredLimbsPassThroughEachOtherButNotTheirRoot) {
  world.physics().setGravity({0.0f, -9.81f});
  eng::Entity& fighter = make("fighter", {10.0f, 0.0f});  // away from the fixture's tree
  fighter.add<eng::BoxCollider>().setSize({4.0f, 0.2f});  // the root's own static shelf at y = 0
  ff::RagdollLimb& upper = limb("upper", {10.0f, 3.0f}, &fighter);
  ff::RagdollLimb& lower = limb("lower", {10.0f, 1.0f}, &fighter);
  upper.isMuscleActive = lower.isMuscleActive = false;
  // Added after both limbs so that their colliders are there to be gathered.
  fighter.add<ff::DisableCollider2D>();
  step(100);
  // upper fell through lower and both rest on the shelf
  EXPECT_NEAR(upper.transform().position().y, 0.6f, 0.05f);
  EXPECT_NEAR(lower.transform().position().y, 0.6f, 0.05f);
}

// Kept apart from testing::Test so that table tests can build a new scene for each case;
// BodySwitcher joins the two for TEST_F.
class BodySwitchScene : public BodyScene {
 public:
  /// Two unjointed limbs floating in a world without gravity; with `standing` the leg senses a block
  /// just below it and the creature goes limp in the air as a new creature does.
  ff::RagdollCreature& fighter(const std::string& name, float x, bool active = true, bool standing = false) {
    eng::Entity& root = make(name, {x, 0.0f});
    // The root stays off until the limbs and ground settings are in place, so the creature finds
    // them all when it is activated.
    root.setActive(false);
    auto& creature = root.add<ff::RagdollCreature>();
    creature.deactivateMusclesInAir = standing;
    limb(name + "Torso", {x, 1.0f}, &root);
    ff::RagdollLimb& leg = limb(name + "Leg", {x, -1.0f}, &root);
    if (standing) {
      // The floor's top, -2 + 0.5, meets the underside of the leg's box, -1 - 0.5: both are at
      // -1.5.
      block(name + "Floor", {x, -2.0f}, {4.0f, 1.0f});
      leg.isActiveGroundDetection = true;
      leg.groundLayer = GROUND_MASK;
    }
    root.setActive(true);
    // Even a fighter wanted inactive is activated once first, so that its limb list is filled and
    // muscles() has something to report.
    if (!active) root.setActive(false);
    return creature;
  }
  static std::vector<bool> muscles(const ff::RagdollCreature& c) {
    std::vector<bool> out;
    for (const auto& l : c.ragdollLimbs) out.push_back(l->isMuscleActive);
    return out;
  }
  void press(char key) {
    eng::InputEvent down;
    down.kind = eng::InputEvent::Kind::KeyDown;
    down.key = key;
    pressAndRelease(down, eng::InputEvent::Kind::KeyUp);
  }
  void pressPad(eng::GamepadButton button) {
    eng::InputEvent added;
    added.kind = eng::InputEvent::Kind::GamepadAdded;
    world.input().feed(added);
    eng::InputEvent down;
    down.kind = eng::InputEvent::Kind::GamepadButtonDown;
    down.gamepadButton = button;
    pressAndRelease(down, eng::InputEvent::Kind::GamepadButtonUp);
  }
  /// The shipped action map in the world's shared set; components hear it from their start.
  void loadShippedActions() {
    auto file = world.resources().filePath("input", "actions", ".json");
    // A failed ASSERT marks the test as failed but returns only from this helper, not from the
    // test that called it.
    ASSERT_TRUE(file && world.input().loadActions(*file));
  }

 private:
  // The frame after the press lets components see it, and the frame after the release leaves the
  // key or button up, so the next call counts as a new press.
  void pressAndRelease(eng::InputEvent down, eng::InputEvent::Kind upKind) {
    world.input().feed(down);
    step();
    eng::InputEvent up = down;
    up.kind = upKind;
    world.input().feed(up);
    step();
  }
};

class BodySwitcher : public ::testing::Test, public BodySwitchScene {};

// One flag serves all fighters and earlier states are not remembered: b was limp before the first
// switch and still ends active after the second.
TEST_F(BodySwitcher, TwoSwitchesLeaveEveryFighterActiveAlsoThoseLimpBefore) {
  ff::RagdollCreature& a = fighter("a", 0.0f);
  ff::RagdollCreature& b = fighter("b", 5.0f);
  ff::RagdollCreature& hidden = fighter("hidden", 10.0f, false);
  b.DeactivateAllMuscles();
  hidden.DeactivateAllMuscles();
  auto& switcher = make("switcher").add<ff::RagdollSwitcher>();
  EXPECT_FALSE(switcher.switcher);

  switcher.switchRagdollState();
  EXPECT_EQ(muscles(a), (std::vector<bool>{false, false}));
  EXPECT_EQ(muscles(b), (std::vector<bool>{false, false}));
  EXPECT_TRUE(switcher.switcher);
  switcher.switchRagdollState();
  EXPECT_EQ(muscles(a), (std::vector<bool>{true, true}));
  EXPECT_EQ(muscles(b), (std::vector<bool>{true, true}));
  EXPECT_EQ(muscles(hidden), (std::vector<bool>{false, false}));  // not on an active object
  EXPECT_FALSE(switcher.switcher);
}

TEST_F(BodySwitcher, TheRKeySwitchesOnTheTouchPathAndTheActionOnTheActionPath) {
  ff::RagdollCreature& a = fighter("a", 0.0f);
  auto& switcher = make("switcher").add<ff::RagdollSwitcher>();
  press('e');
  EXPECT_TRUE(a.ragdollLimbs[0]->isMuscleActive);
  press('r');
  EXPECT_FALSE(a.ragdollLimbs[0]->isMuscleActive);

  // From here the switcher ignores the R key and only OnRagdollSwitch changes the muscles.
  switcher.SetUseNewInputSystem(true);
  press('r');
  EXPECT_FALSE(a.ragdollLimbs[0]->isMuscleActive);
  eng::ActionContext context;
  // Only Started may switch. If Performed did so too, a press reporting both phases would undo
  // itself.
  context.phase = eng::ActionPhase::Performed;
  switcher.OnRagdollSwitch(context);
  EXPECT_FALSE(a.ragdollLimbs[0]->isMuscleActive);
  context.phase = eng::ActionPhase::Started;
  switcher.OnRagdollSwitch(context);
  EXPECT_TRUE(a.ragdollLimbs[0]->isMuscleActive);
}

// The shipped actions are loaded in all four cases, so the key or button could reach the switcher
// by both paths. A press handled twice would leave the muscles on, which the first check catches.
TEST(BodySwitcherInput, OnePressIsOneSwitchOnEitherPathWithTheShippedActionMap) {
  struct Case {
    const char* name;
    bool actionPath;
    bool pad;  // the gamepad's north button instead of the R key
  };
  const Case cases[] = {
      {"R key, touch path", false, false},
      {"north button, touch path", false, true},
      {"R key, action path", true, false},
      {"north button, action path", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BodySwitchScene scene;
    scene.loadShippedActions();
    // Has to come before the switcher is added, since the switcher takes its path from the world's
    // flag when it is created.
    ff::InputSystemSwitcher::SetUseNewInputSystem(scene.world, c.actionPath);
    ff::RagdollCreature& a = scene.fighter("a", 0.0f);
    scene.make("switcher").add<ff::RagdollSwitcher>();
    scene.step();  // the switcher hears its action from its start
    auto press = [&] {
      if (c.pad)
        scene.pressPad(eng::GamepadButton::North);
      else
        scene.press('r');
    };
    press();
    EXPECT_EQ(scene.muscles(a), (std::vector<bool>{false, false}));
    press();
    EXPECT_EQ(scene.muscles(a), (std::vector<bool>{true, true}));
  }
}

// While grounded, a creature with deactivateMusclesInAir set turns its muscles back on in its
// fixed step and so overrules the switch. The other two have the flag off and stay limp, although
// kept is grounded as well.
TEST(BodySwitcherInput, AGroundedFighterThatGoesLimpInTheAirGetsItsMusclesBackAtItsNextFixedStep) {
  BodySwitchScene scene;
  ff::RagdollCreature& standing = scene.fighter("standing", 0.0f, true, true);
  ff::RagdollCreature& kept = scene.fighter("kept", 10.0f, true, true);
  kept.deactivateMusclesInAir = false;  // as after a jump
  ff::RagdollCreature& floating = scene.fighter("floating", 20.0f);
  auto& switcher = scene.make("switcher").add<ff::RagdollSwitcher>();
  // The ground checks need fixed steps before isGrounded can be true, and the switch must come
  // after that.
  scene.step(2);
  ASSERT_TRUE(standing.isGrounded);
  ASSERT_TRUE(kept.isGrounded);

  switcher.switchRagdollState();
  scene.frameWithSteps(0);  // no fixed step: the switch holds
  EXPECT_EQ(scene.muscles(standing), (std::vector<bool>{false, false}));
  scene.frameWithSteps(1);
  EXPECT_EQ(scene.muscles(standing), (std::vector<bool>{true, true}));
  EXPECT_EQ(scene.muscles(kept), (std::vector<bool>{false, false}));
  EXPECT_EQ(scene.muscles(floating), (std::vector<bool>{false, false}));
  // Twenty more steps show that kept stays limp for good and is not merely slower to recover.
  scene.step(20);
  EXPECT_EQ(scene.muscles(kept), (std::vector<bool>{false, false}));
}

TEST_F(BodySwitcher, TheInputPathComesFromTheWorldsFlagAtCreation) {
  ff::InputSystemSwitcher::SetUseNewInputSystem(world, true);
  auto& switcher = make("switcher").add<ff::RagdollSwitcher>();
  EXPECT_TRUE(switcher.UseNewInputSystem());
}

}  // namespace
}  // namespace fftest
