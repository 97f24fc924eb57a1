// Keyboard, mouse and gamepad on the touch controls, read directly on the touch path and through the
// shipped action map on the action-based path: walking, jumping, aiming (keys and sticks before the
// mouse), attacking off the UI's controls, and grenades thrown along the aim.

#include <functional>
#include <string>

#include "control/desktop_stick_driver.h"
#include "control/follow_mouse.h"
#include "control/input_system_switcher.h"
#include "control_fixture.h"
#include "engine/assets/resources.h"
#include "engine/input/action_set.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"

namespace fftest {
namespace {

using eng::InputEvent;
using eng::Vec2;

// A playable scene for the driver: one fighter set as the match's local player, the two touch
// sticks, and a DesktopStickDriver between raw input and those sticks. Tests feed device events,
// run frames, then read the sticks, the match flags or an item's use count. Nothing steps during
// construction, so a test can still choose the input path before the first frame.
class DriverScene : public ControlScene {
 public:
  DriverScene() {
    f = fighter("Player");
    // The call to match() also creates moveStick and attackStick, which stay null until then, so
    // it has to come before anything that touches them.
    match().localPlayer.reset(f.player);
    driver = &make("Driver").add<ff::DesktopStickDriver>();
  }
  void key(eng::KeyCode k, bool down) {
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = k;
    world.input().feed(e);
  }
  // The defaults keep calls short: a button event given by kind alone means the South button, and
  // an axis event ignores the button field. Every event comes from device 0, so a scene has a
  // single gamepad.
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
  // The position is in screen pixels with y growing downwards, as screenOf gives it. No button is
  // named, so presses use whichever one InputEvent starts with.
  void mouse(InputEvent::Kind kind, Vec2 at) {
    InputEvent e;
    e.kind = kind;
    e.position = at;
    world.input().feed(e);
  }
  /// The action-based path as a platform without direct key and pointer queries has it.
  void useActionPath() {
    // Must run before the scene's first step, because components begin listening in their first
    // frame and need the map loaded by then. A failed ASSERT only leaves this helper: it marks the
    // test as failed, but the calling test runs on.
    auto file = world.resources().filePath("input", "actions", ".json");
    ASSERT_TRUE(file && world.input().loadActions(*file));
    ff::InputSystemSwitcher::SetUseNewInputSystem(world, true);
    // With direct queries off, keys and pointer can reach the driver only through actions, so a
    // pass on this path cannot come from the touch path's direct reads.
    world.input().setDirectQueries(false);
  }
  /// A button in the screen's top left corner, 200 x 100 pixels.
  eng::Entity& button() {
    eng::Entity& canvas = make("Canvas");
    canvas.add<eng::Canvas>();
    canvas.add<eng::UiRect>();
    eng::Entity& b = make("Button", {}, &canvas);
    auto& r = b.add<eng::UiRect>();
    // With both anchors on one point the rect does not stretch with its parent, so sizeOffset is
    // its whole size. UI y grows upwards, which makes (0, 1) the top left; in pointer pixels the
    // button covers x 0 to 200 and y 0 to 100.
    r.anchorMin = r.anchorMax = r.pivot = {0.0f, 1.0f};
    r.sizeOffset = {200.0f, 100.0f};
    b.add<eng::Image>();
    b.add<eng::Button>();
    return b;
  }
  Fighter f;
  ff::DesktopStickDriver* driver = nullptr;
};

/// Without a camera the view is 10 units high round the origin: 72 pixels a unit on 1280 x 720.
Vec2 screenOf(Vec2 world) { return {640.0f + 72.0f * world.x, 360.0f - 72.0f * world.y}; }

void expectNear(Vec2 got, Vec2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

// One way for input to reach the sticks. Tests that loop over both build a new DriverScene for
// each, since the path has to be chosen before the first frame and use counts must start at zero.
struct PathCase {
  const char* name;
  bool actionPath;
};
constexpr PathCase BOTH_PATHS[] = {{"touch path", false}, {"action-based path", true}};

// Gives each TEST_F its own scene. These tests never call useActionPath, so they run on the touch
// path; those that need both paths use plain TEST and make their scenes inside the loop.
class ControlDesktopDriver : public ::testing::Test, public DriverScene {};

TEST_F(ControlDesktopDriver, KeysDeflectTheMoveStickLikeADrag) {
  struct Case {
    char key;
    float x;
  };
  for (const Case c : {Case{'d', 1.0f}, Case{'a', -1.0f}}) {
    SCOPED_TRACE(c.key);
    // A scene of its own for each key, separate from the fixture's, so the second key starts with
    // an untouched stick and an empty list of states.
    DriverScene scene;
    std::vector<bool> states;
    scene.moveStick->TouchStateEvent.addListener([&](bool on) { states.push_back(on); });
    scene.key(eng::keys::letter(c.key), true);
    scene.step(10);
    EXPECT_TRUE(scene.moveStick->touchPresent);
    EXPECT_EQ(scene.moveStick->movementVector, (Vec2{c.x, 0.0f}));
    EXPECT_EQ(scene.f.move().horizontalMove, (Vec2{c.x, 0.0f}));
    scene.key(eng::keys::letter(c.key), false);
    scene.step();
    EXPECT_FALSE(scene.moveStick->touchPresent);
    EXPECT_EQ(scene.moveStick->movementVector, (Vec2{}));
    // Exactly one begin and one end, although the key was held for ten frames: a driver that began
    // the drag again each frame would add further entries here.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
  }
}

TEST_F(ControlDesktopDriver, LeftGamepadStickDeflectsTheMoveStickOutsideItsDeadZone) {
  pad(InputEvent::Kind::GamepadAdded);
  // A deflection of 0.1 lies inside the dead zone and must not even begin a touch. The 0.8 fed
  // below comes through as 0.8, so values past the zone are not rescaled.
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::LeftX, 0.1f);
  step();
  EXPECT_FALSE(moveStick->touchPresent);
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::LeftX, 0.8f);
  pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::LeftY, -0.5f);  // devices report y down
  step();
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
  // One step is enough for the flag, as the keyboard half shows. The longer run lets the fighter
  // act on it, so that lastJumpTime proves a real jump and not just a pressed button.
  step(40);
  EXPECT_TRUE(gamePlay->jumpClicked);
  EXPECT_GT(f.move().lastJumpTime, 0.0f);
  pad(InputEvent::Kind::GamepadButtonUp);
  step();
  EXPECT_FALSE(gamePlay->jumpClicked);
}

TEST(ControlDesktopAttack, TheRightStickAimsAndTheRightTriggerAttacks) {
  for (const PathCase& c : BOTH_PATHS) {
    SCOPED_TRACE(c.name);
    DriverScene scene;
    if (c.actionPath) scene.useActionPath();
    UseCounter& gun = scene.item("Handgun", {}, scene.f.grip);
    // Being a child of the grip only places the gun. An attack uses what currentInteractable
    // points to, so without this line the count would stay at zero.
    scene.f.hand->currentInteractable.reset(&gun.entity());
    scene.pad(InputEvent::Kind::GamepadAdded);
    scene.pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightX, -1.0f);
    scene.step(4);
    EXPECT_TRUE(scene.attackStick->touchPresent);
    EXPECT_EQ(scene.attackStick->movementVector, (Vec2{-1.0f, 0.0f}));
    EXPECT_EQ(gun.uses, 0) << "aiming alone does not fire";
    scene.pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightTrigger, 0.8f);
    scene.step(3);
    // One use per fixed step while the trigger is held: three steps, three uses. The counter has
    // no rate of fire of its own, so the count shows exactly how many frames attacked.
    EXPECT_EQ(gun.uses, 3);
    // Only the trigger is let go; the stick still points left. This shows that firing ends with
    // the trigger and not with the aim.
    scene.pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightTrigger, 0.2f);
    scene.step(2);
    EXPECT_EQ(gun.uses, 3) << "a trigger let go past its press point";
    scene.pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightX, 0.0f);
    scene.step();
    EXPECT_FALSE(scene.attackStick->touchPresent);
  }
}

TEST(ControlDesktopAttack, TheArrowKeysAimAndFAttacks) {
  for (const PathCase& c : BOTH_PATHS) {
    SCOPED_TRACE(c.name);
    DriverScene scene;
    if (c.actionPath) scene.useActionPath();
    UseCounter& gun = scene.item("Handgun", {}, scene.f.grip);
    scene.f.hand->currentInteractable.reset(&gun.entity());
    scene.key(eng::keys::UP, true);
    scene.key(eng::keys::LEFT, true);
    scene.step(2);
    // Two keys together give a direction of length one, about (-0.707, 0.707), not the longer (-1,
    // 1), so a diagonal aim is no stronger than a straight one.
    expectNear(scene.attackStick->movementVector, Vec2{-1.0f, 1.0f}.normalized(), "up and left");
    EXPECT_EQ(gun.uses, 0);
    scene.key(eng::keys::letter('f'), true);
    scene.step(3);
    EXPECT_EQ(gun.uses, 3);
    scene.key(eng::keys::letter('f'), false);
    scene.key(eng::keys::UP, false);
    scene.key(eng::keys::LEFT, false);
    scene.step(2);
    EXPECT_EQ(gun.uses, 3);
    EXPECT_FALSE(scene.attackStick->touchPresent);
  }
}

TEST(ControlDesktopAttack, TheMouseAimsAtTheCursorAndItsButtonAttacksOnlyOffTheControls) {
  for (const PathCase& c : BOTH_PATHS) {
    SCOPED_TRACE(c.name);
    DriverScene scene;
    if (c.actionPath) scene.useActionPath();
    scene.button();
    UseCounter& gun = scene.item("Handgun", {}, scene.f.grip);
    scene.f.hand->currentInteractable.reset(&gun.entity());
    // The point (3, 4) lies at pixel (640 + 216, 360 - 288) = (856, 72). Its distance from the
    // fighter is 5, so the expected aim is (3/5, 4/5) = (0.6, 0.8).
    const Vec2 cursor = screenOf({3.0f, 4.0f});  // the fighter stands at the origin
    scene.mouse(InputEvent::Kind::PointerMove, cursor);
    scene.step();
    EXPECT_FALSE(scene.attackStick->touchPresent) << "where the mouse rests at the start is no aim";
    // Moves one pixel away and back, so the driver sees real motion while the cursor ends on the
    // exact point the expected aim was worked out for.
    scene.mouse(InputEvent::Kind::PointerMove, cursor + Vec2{0.0f, 1.0f});
    scene.step();
    scene.mouse(InputEvent::Kind::PointerMove, cursor);
    scene.step();
    expectNear(scene.attackStick->movementVector, {0.6f, 0.8f}, "aimed at the cursor");
    EXPECT_EQ(gun.uses, 0);

    scene.mouse(InputEvent::Kind::PointerDown, cursor);
    scene.step(3);
    EXPECT_EQ(gun.uses, 3) << "held in the open";
    scene.mouse(InputEvent::Kind::PointerUp, cursor);
    scene.step();
    EXPECT_EQ(gun.uses, 3);

    // The middle of the 200 x 100 button, well away from its edges.
    const Vec2 onButton{100.0f, 50.0f};
    scene.mouse(InputEvent::Kind::PointerDown, onButton);
    scene.step(3);
    EXPECT_EQ(gun.uses, 3) << "a press on a button is the button's";
    EXPECT_FALSE(scene.attackStick->touchPresent) << "nor does it aim meanwhile";
    scene.mouse(InputEvent::Kind::PointerMove, cursor);  // dragged off the button, still held
    // Where the press began decides: the cursor is now in the open with the button still down, yet
    // nothing fires until it is released and pressed again.
    scene.step(2);
    EXPECT_EQ(gun.uses, 3);
    scene.mouse(InputEvent::Kind::PointerUp, cursor);
    scene.step();
    expectNear(scene.attackStick->movementVector, {0.6f, 0.8f}, "aiming again after the release");

    // The keys aim before the mouse, which takes over again only when it moves.
    scene.key(eng::keys::RIGHT, true);
    scene.step();
    EXPECT_EQ(scene.attackStick->movementVector, (Vec2{1.0f, 0.0f}));
    scene.key(eng::keys::RIGHT, false);
    scene.step();
    // The mouse was aiming before the key went down, but releasing the key does not hand the aim
    // back to it. A resting cursor would otherwise pull the aim away from someone playing on keys.
    EXPECT_FALSE(scene.attackStick->touchPresent);
    // The point (-4, 3) is again 5 from the fighter, which gives (-0.8, 0.6), clearly apart from
    // the earlier mouse aim.
    scene.mouse(InputEvent::Kind::PointerMove, screenOf({-4.0f, 3.0f}));
    scene.step();
    expectNear(scene.attackStick->movementVector, {-0.8f, 0.6f}, "the mouse moved again");
  }
}

TEST(ControlDesktopAttack, AnAttackPressThrowsAHeldGrenadeAlongTheAim) {
  struct Device {
    const char* name;
    // Each device aims, runs a frame, then changes its attack control, leaving that last event for
    // the caller's next step. On release the keys and the stick therefore drop the aim for one
    // frame while the attack is still held, and that frame must not throw again.
    std::function<void(DriverScene&, bool)> attack;  // aims, then presses (true) or lets go (false)
    Vec2 along;
  };
  const Device devices[] = {
      {"arrow keys and F",
       [](DriverScene& s, bool on) {
         s.key(eng::keys::UP, on);
         s.key(eng::keys::RIGHT, on);
         s.step();
         s.key(eng::keys::letter('f'), on);
       },
       Vec2{1.0f, 1.0f}.normalized()},
      {"right stick and trigger",
       [](DriverScene& s, bool on) {
         s.pad(InputEvent::Kind::GamepadAdded);
         s.pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightX, on ? -1.0f : 0.0f);
         s.step();
         s.pad(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightTrigger, on ? 1.0f : 0.0f);
       },
       {-1.0f, 0.0f}},
      {"the mouse",
       [](DriverScene& s, bool on) {
         // This is the first mouse position the scene sees, which by itself is no aim. The press
         // at the same spot must still throw straight up, towards (0, 2).
         s.mouse(InputEvent::Kind::PointerMove, screenOf({0.0f, 2.0f}));
         s.step();
         s.mouse(on ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp, screenOf({0.0f, 2.0f}));
       },
       {0.0f, 1.0f}},
  };
  for (const PathCase& c : BOTH_PATHS)
    for (const Device& d : devices) {
      SCOPED_TRACE(std::string(c.name) + ", " + d.name);
      DriverScene scene;
      if (c.actionPath) scene.useActionPath();
      // The same counting item as the handgun, apart from its name and its kinematic body, yet
      // five held frames must give one use where the gun would give five.
      UseCounter& grenade = scene.item("Grenade", {}, scene.f.grip);
      grenade.entity().get<eng::RigidBody>()->setKinematic(true);  // held: moved with the hand
      scene.f.hand->currentInteractable.reset(&grenade.entity());
      d.attack(scene, true);
      scene.step(5);
      EXPECT_EQ(grenade.uses, 1) << "one throw a press, never continuous fire";
      expectNear(grenade.lastDir, d.along, "thrown along the aim");
      d.attack(scene, false);
      scene.step(2);
      EXPECT_EQ(grenade.uses, 1) << "letting go throws nothing more";
    }
}

TEST_F(ControlDesktopDriver, AStickDraggedByAPointerIsLeftToThePointer) {
  moveStick->BeginDrag();
  // The stick takes its value as a position from 0 to 1 that runs against the deflection: 1 - 2 *
  // 0.5 = 0 across and 1 - 2 * 0 = 1 up, hence (0, 1) below.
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
    eng::Action* a = set.find(std::string("Player/") + e.name);
    // Stops at a missing action, since the next line reads through the pointer.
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
  // Created after the map is loaded and the path switched, so its components start with actions to
  // listen to. It stands 20 units from the scene's own fighter, and the next line makes it the
  // local player in that fighter's place.
  Fighter f = fresh.fighter("Hero", {.x = 20.0f});
  fresh.gamePlay->localPlayer.reset(f.player);
  UseCounter& gun = fresh.item("Handgun", {}, f.grip);
  f.hand->currentInteractable.reset(&gun.entity());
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
  fresh.step(3);
  EXPECT_EQ(gun.uses, 3);
}

// Guards against a one-frame lag: if the aim point updated before the driver moved the stick, it
// would show the previous frame's value. Both creation orders are tried because update order could
// otherwise depend on them.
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
    // A plain ControlScene, because DriverScene already makes a driver in its constructor and
    // would fix the order this test has to vary.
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
    // Lets every component start before any input arrives, so the first checked frame is an
    // ordinary one.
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
    // After the release the action path puts the point back at its parent's origin, while the
    // touch path keeps it raised by (0 + 0.4) * 5 = 2.
    const Vec2 rest = c.actionPath ? Vec2{} : Vec2{-0.05f, 2.0f};
    auto expectAim = [&](Vec2 expected, const std::string& when) {
      // The local position is measured from the fighter's root, so any movement of the fighter
      // does not disturb the result.
      const Vec2 at = aim.transform().localPosition().xy();
      EXPECT_NEAR(at.x, expected.x, 1e-5f) << when;
      EXPECT_NEAR(at.y, expected.y, 1e-5f) << when;
    };
    aimLeft(true);
    // Frame 0 is the one that would reveal a lag; the later two show that the aim holds steady
    // while the input stays down.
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
