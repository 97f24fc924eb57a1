// Keyboard and gamepad on the touch controls (the touch path's desktop stand-in), and the shipped
// action map driving a fighter on the action-based path.

#include <string>

#include "control/desktop_stick_driver.h"
#include "control/follow_mouse.h"
#include "control/input_system_switcher.h"
#include "control_fixture.h"
#include "engine/assets/resources.h"
#include "engine/input/action_set.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"

namespace fftest {
namespace {

using eng::InputEvent;
using eng::Vec2;

// Raw keyboard and gamepad events are fed into a world, frames are run, and the effect is read
// from the sticks, the fighter or an item's use count. DriverScene adds a local fighter and a
// DesktopStickDriver to the common scene, and key() and pad() stand in for the devices. The early
// tests exercise the driver on the touch controls. The later ones load the shipped action map,
// which must happen before the first frame, and the last compares both paths with the components
// created in either order.
class DriverScene : public ControlScene {
 public:
  DriverScene() {
    f = fighter("Player");
    match().localPlayer.reset(f.player);
    driver = &make("Driver").add<ff::DesktopStickDriver>();
  }
  void key(eng::KeyCode k, bool down) {
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = k;
    world.input().feed(e);
  }
  // Fills the fields for axis and button events alike. With the defaults, a GamepadButtonDown
  // without further arguments is the south button. GamepadAdded is sent first so that device 0 is
  // known.
  void pad(InputEvent::Kind kind, eng::GamepadAxis axis = {}, float value = 0.0f,
           eng::GamepadButton button = eng::GamepadButton::South) {
    InputEvent e;
    e.kind = kind;
    e.device = 0;
    e.axis = axis;
    e.value = value;
    e.gamepadButton = button;
    world.input().feed(e);
  }
  Fighter f;
  ff::DesktopStickDriver* driver = nullptr;
};

class ControlDesktopDriver : public ::testing::Test, public DriverScene {};

TEST_F(ControlDesktopDriver, KeysDeflectTheMoveStickLikeADrag) {
  struct Case {
    char key;
    float x;
  };
  for (const Case c : {Case{'d', 1.0f}, Case{'a', -1.0f}}) {
    SCOPED_TRACE(c.key);
    // Separate from the fixture's own scene, so the second key starts with an untouched stick and
    // a fresh event record.
    DriverScene scene;
    std::vector<bool> states;
    scene.moveStick->TouchStateEvent.addListener([&](bool on) { states.push_back(on); });
    scene.key(eng::keys::letter(c.key), true);
    // Ten frames with the key held must still give a single "true" in the recorded states: the
    // drag begins once, not once per frame.
    scene.step(10);
    EXPECT_TRUE(scene.moveStick->touchPresent);
    EXPECT_EQ(scene.moveStick->movementVector, (Vec2{c.x, 0.0f}));
    // Checks the far end as well: the stick's value has to arrive in the fighter's movement
    // controller.
    EXPECT_EQ(scene.f.move().horizontalMove, (Vec2{c.x, 0.0f}));
    scene.key(eng::keys::letter(c.key), false);
    scene.step();
    EXPECT_FALSE(scene.moveStick->touchPresent);
    EXPECT_EQ(scene.moveStick->movementVector, (Vec2{}));
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
  }
}

TEST_F(ControlDesktopDriver, LeftGamepadStickDeflectsTheMoveStickOutsideItsDeadZone) {
  pad(InputEvent::Kind::GamepadAdded);
  // A value of 0.1 lies inside the driver's default dead zone, so no drag may begin.
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::LeftX, 0.1f);
  step();
  EXPECT_FALSE(moveStick->touchPresent);
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::LeftX, 0.8f);
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::LeftY, -0.5f);  // devices report y down
  step();
  // Outside the dead zone the value passes through unscaled: 0.8 stays 0.8, and the device's y of
  // -0.5 becomes 0.5 upwards.
  EXPECT_NEAR(moveStick->movementVector.x, 0.8f, 1e-5f);
  EXPECT_NEAR(moveStick->movementVector.y, 0.5f, 1e-5f);
}

TEST_F(ControlDesktopDriver, SpaceOrTheSouthButtonHoldsTheJumpButton) {
  key(eng::keys::SPACE, true);
  step();
  EXPECT_TRUE(gamePlay->jumpClicked);
  key(eng::keys::SPACE, false);
  step();
  EXPECT_FALSE(gamePlay->jumpClicked);

  pad(InputEvent::Kind::GamepadAdded);
  pad(InputEvent::Kind::GamepadButtonDown);
  // The flag alone would show after one frame; the longer run gives the fighter time to carry out
  // a jump, which lastJumpTime records.
  step(40);
  EXPECT_TRUE(gamePlay->jumpClicked);
  EXPECT_GT(f.move().lastJumpTime, 0.0f);
  pad(InputEvent::Kind::GamepadButtonUp);
  step();
  EXPECT_FALSE(gamePlay->jumpClicked);
}

TEST_F(ControlDesktopDriver, RightGamepadStickAimsAndFiresLikeAFingerOnTheAttackHandle) {
  UseCounter& gun = item("Handgun", {}, f.grip);
  f.hand->currentInteractable.reset(&gun.entity());
  pad(InputEvent::Kind::GamepadAdded);
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightX, -1.0f);
  step(4);
  EXPECT_TRUE(attackStick->touchPresent);
  EXPECT_EQ(attackStick->movementVector, (Vec2{-1.0f, 0.0f}));
  // One use per frame while the stick is held, so four frames make four uses. After the release
  // the count must stay there.
  EXPECT_EQ(gun.uses, 4);
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightX, 0.0f);
  step(2);
  EXPECT_FALSE(attackStick->touchPresent);
  EXPECT_EQ(gun.uses, 4);
}

TEST_F(ControlDesktopDriver, ReleasingTheRightStickThrowsAHeldGrenadeThatMoved) {
  UseCounter& grenade = item("Grenade", {}, f.grip);
  grenade.entity().get<eng::RigidBody>()->setKinematic(true);  // held: moved with the hand
  f.hand->currentInteractable.reset(&grenade.entity());
  pad(InputEvent::Kind::GamepadAdded);
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightX, 1.0f);
  step();
  // The shift falls between two frames of a drag already begun, so the grenade has moved by the
  // time the stick is released.
  grenade.entity().transform().translate({0.5f, 0.5f, 0.0f});
  step();
  EXPECT_EQ(grenade.uses, 0);  // never continuous fire with a grenade
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightX, 0.0f);
  step();
  EXPECT_EQ(grenade.uses, 1);
  // The throw's x matches the 0.5 shift of the grenade and not the stick, which was held at 1.
  EXPECT_NEAR(grenade.lastDir.x, 0.5f, 1e-4f);
}

TEST_F(ControlDesktopDriver, AStickDraggedByAPointerIsLeftToThePointer) {
  moveStick->BeginDrag();
  // The stick turns a scroll value p into 1 - 2p on each axis, so (0.5, 0) means (0, 1), straight
  // up.
  moveStick->OnValueChanged({0.5f, 0.0f});  // the pointer holds it up
  key(eng::keys::letter('d'), true);
  step(3);
  EXPECT_EQ(moveStick->movementVector, (Vec2{0.0f, 1.0f}));
  key(eng::keys::letter('d'), false);
  step();
  EXPECT_TRUE(moveStick->touchPresent);  // the driver never ends a drag it did not begin
}

TEST_F(ControlDesktopDriver, ShippedActionMapHasEveryActionOfBothPaths) {
  auto file = world.resources().filePath("input", "actions", ".json");
  ASSERT_TRUE(file.has_value());
  std::string error;
  auto def = eng::loadActionSet(*file, error);
  ASSERT_TRUE(def.has_value()) << error;
  eng::ActionSet set(*def);
  struct Expected {
    const char* name;
    eng::ActionKind kind;
  };
  const Expected expected[] = {
      {"Move", eng::ActionKind::Vector},          {"Aim", eng::ActionKind::Vector},
      {"Attack", eng::ActionKind::Button},        {"Jump", eng::ActionKind::Button},
      {"Grab", eng::ActionKind::Button},          {"Interact", eng::ActionKind::Button},
      {"RagdollSwitch", eng::ActionKind::Button},
  };
  for (const auto& e : expected) {
    // Actions are looked up by map and action name together, for example "Player/Move". The kind
    // is checked too, since a Button in place of a Vector would still be found by name.
    eng::Action* a = set.find(std::string("Player/") + e.name);
    ASSERT_NE(a, nullptr) << e.name;
    EXPECT_EQ(a->kind(), e.kind) << e.name;
  }
}

TEST(ControlActionPath, ShippedActionMapDrivesTheFighter) {
  DriverScene fresh;
  // Components listen from their start, which comes with the first frame: load the map before it.
  auto file = fresh.world.resources().filePath("input", "actions", ".json");
  ASSERT_TRUE(file && fresh.world.input().loadActions(*file));
  ff::InputSystemSwitcher::SetUseNewInputSystem(fresh.world, true);
  // A second fighter, built after the switch to the action path, replaces the scene's first one as
  // local player.
  Fighter f = fresh.fighter("Hero", {.x = 20.0f});
  fresh.gamePlay->localPlayer.reset(f.player);
  UseCounter& gun = fresh.item("Handgun", {}, f.grip);
  f.hand->currentInteractable.reset(&gun.entity());
  // Lets the components start and begin listening before the first key event arrives.
  fresh.step();

  fresh.key(eng::keys::letter('d'), true);
  fresh.step(2);
  EXPECT_EQ(f.move().horizontalMove, (Vec2{1.0f, 0.0f}));
  fresh.key(eng::keys::letter('d'), false);
  fresh.key(eng::keys::letter('w'), true);  // up on the move action and the jump button at once
  fresh.step(40);
  EXPECT_TRUE(fresh.gamePlay->jumpClicked);
  EXPECT_GT(f.move().lastJumpTime, 0.0f);
  fresh.key(eng::keys::letter('w'), false);
  fresh.step();
  EXPECT_FALSE(fresh.gamePlay->jumpClicked);

  fresh.key(eng::keys::LEFT, true);  // aim deflects the attack stick
  fresh.step();
  EXPECT_EQ(fresh.attackStick->movementVector, (Vec2{-1.0f, 0.0f}));
  EXPECT_EQ(gun.uses, 0);  // aiming alone does not fire on this path
  fresh.key(eng::keys::letter('f'), true);
  // The left key is still down, so this is firing while aiming: one use for each frame the attack
  // key is held.
  fresh.step(3);
  EXPECT_EQ(gun.uses, 3);
}

// Guards against a lag of one frame: the aim must see the value the driver or action set in that
// same frame, whether the driver was created before or after it.
TEST(ControlActionPath, TheAimFollowsTheDrivenStickInItsFrameWhicheverComponentCameFirst) {
  struct Case {
    const char* name;
    bool actionPath;  // the arrow keys through the "Aim" action; else the right gamepad stick
    bool driverFirst;
  };
  const Case cases[] = {
      {"action path, driver made first", true, true},
      {"action path, driver made last", true, false},
      {"touch path, driver made first", false, true},
      {"touch path, driver made last", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    auto file = scene.world.resources().filePath("input", "actions", ".json");
    ASSERT_TRUE(file && scene.world.input().loadActions(*file));
    ff::InputSystemSwitcher::SetUseNewInputSystem(scene.world, c.actionPath);
    scene.match();
    if (c.driverFirst) scene.make("Driver").add<ff::DesktopStickDriver>();
    Fighter f = scene.fighter("Hero");
    scene.gamePlay->localPlayer.reset(f.player);
    auto& aim = scene.make("AimPoint", {}, f.root).add<ff::FollowMouse>();
    if (!c.driverFirst) scene.make("Driver").add<ff::DesktopStickDriver>();
    // Everything is started before any input, so the first frame checked below is an ordinary one.
    scene.step();

    auto aimLeft = [&](bool on) {
      InputEvent e;
      if (c.actionPath) {
        e.kind = on ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.key = eng::keys::LEFT;
      } else {
        e.kind = InputEvent::Kind::GamepadAxisMotion;
        e.axis = eng::GamepadAxis::RightX;
        e.value = on ? -1.0f : 0.0f;
      }
      scene.world.input().feed(e);
    };
    if (!c.actionPath) {
      InputEvent added;
      added.kind = InputEvent::Kind::GamepadAdded;
      scene.world.input().feed(added);
    }
    // The action path aims at the stick's value, the touch path at (x - 1, y + 0.4); both times 5.
    const Vec2 held = c.actionPath ? Vec2{-5.0f, 0.0f} : Vec2{-10.0f, 2.0f};
    // The touch path remembers that the fighter last aimed left, which makes its rest x -0.05; the
    // action path returns to zero.
    const Vec2 rest = c.actionPath ? Vec2{} : Vec2{-0.05f, 2.0f};
    auto expectAim = [&](Vec2 expected, const std::string& when) {
      const Vec2 at = aim.transform().localPosition().xy();
      EXPECT_NEAR(at.x, expected.x, 1e-5f) << when;
      EXPECT_NEAR(at.y, expected.y, 1e-5f) << when;
    };
    aimLeft(true);
    // Frame 0 is the important one, as a late aim would still be at its old place there; the
    // others show that the point holds.
    for (int frame = 0; frame < 3; ++frame) {
      scene.step();
      expectAim(held, "frame " + std::to_string(frame) + " with the stick held");
    }
    aimLeft(false);
    scene.step();
    expectAim(rest, "after the release");
  }
}

}  // namespace
}  // namespace fftest
