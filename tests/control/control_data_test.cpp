// The control, match and combat components as scene data names them: every registered field reaches
// its component, and a stick built from data (a scroll view bound to the stick's operations) answers
// the mouse and the desktop driver alike.

#include <gtest/gtest.h>

#include "body/ragdoll_creature.h"
#include "combat/beam_action.h"
#include "combat/health.h"
#include "combat/sword.h"
#include "control/ai_controller.h"
#include "control/camera_follow.h"
#include "control/desktop_stick_driver.h"
#include "control/follow_mouse.h"
#include "control/grab.h"
#include "control/interact.h"
#include "control/player_controller.h"
#include "control/ragdoll_creature_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "match/game_play.h"
#include "platform/network_view.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// One JSON scene wires up the controls, the match, two characters and a beam, and the tests check
// what loading it produces. The fixture writes it to a temporary folder, loads it into a fresh
// world and finds components by their entity path. The first test compares fields with the values
// written here; the others feed raw pointer and key events, run frames and look at the stick, knob
// and jump flag at the far end of the bindings. Changing a name, size or anchor here also affects
// the paths and pixel positions in the tests.
const char* SCENE = R"({"entities": [
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
    {"name": "MoveStick", "components": [
       {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [200, 200],
        "sizeOffset": [200, 200]},
       {"type": "Image"},
       {"type": "ScrollView", "content": "Canvas/MoveStick/Knob", "movement": "Clamped",
        "onValueChanged": [{"target": "Canvas/MoveStick", "component": "SimpleTouchController",
                            "operation": "OnValueChanged"}]},
       {"type": "PointerBindings",
        "onBeginDrag": [{"target": "Canvas/MoveStick", "component": "SimpleTouchController", "operation": "BeginDrag"}],
        "onEndDrag": [{"target": "Canvas/MoveStick", "component": "SimpleTouchController", "operation": "EndDrag"}],
        "onPointerEnter": [{"target": "Canvas/MoveStick", "component": "SimpleTouchController",
                            "operation": "OnPointerEnter"}],
        "onPointerExit": [{"target": "Canvas/MoveStick", "component": "SimpleTouchController",
                           "operation": "OnPointerExit"}]},
       {"type": "SimpleTouchController", "controllerIndex": 0, "handle": "Canvas/MoveStick",
        "joystickArea": "Canvas/MoveStick/Knob"}],
     "children": [{"name": "Knob", "components": [{"type": "UiRect", "sizeOffset": [80, 80]}, {"type": "Image"}]}]},
    {"name": "AttackStick", "components": [
       {"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-200, 200]},
       {"type": "SimpleTouchController", "controllerIndex": 1, "handle": "Canvas/AttackStick"}]},
    {"name": "JumpButton", "components": [
       {"type": "UiRect"}, {"type": "Image"},
       {"type": "PointerBindings",
        "onPointerDown": [{"target": "Match", "component": "GamePlay", "operation": "JumpClickedDown"}],
        "onPointerUp": [{"target": "Match", "component": "GamePlay", "operation": "JumpClickedUp"}]}]}]},
  {"name": "Match", "components": [
     {"type": "GamePlay", "MoveController": "Canvas/MoveStick", "AttackController": "Canvas/AttackStick",
      "localPlayer": "Fighter", "beams": ["Beam"], "boneScoreObj": "Beam", "boneBonusObj": "Beam/LB"}]},
  {"name": "Beam", "components": [{"type": "BeamAction", "LB": "Beam/LB", "RB": "Beam/RB", "LT": "Beam/LT"}],
   "children": [{"name": "LB", "position": [-2, -1]}, {"name": "RB", "position": [2, -1]},
                {"name": "LT", "position": [-2, 3]}]},
  {"name": "Driver", "components": [{"type": "DesktopStickDriver", "deadZone": 0.3}]},
  {"name": "Switcher", "components": [{"type": "InputSystemSwitcher"}]},
  {"name": "Fighter", "components": [
     {"type": "PlayerController", "interact": "Fighter/Hand", "body": "Fighter/Torso",
      "Weapons": ["Fighter/Hand/Grip/Sword"], "targetEnemy": null},
     {"type": "Health", "maxHealth": 150, "health": 120},
     {"type": "NetworkView", "viewID": 5, "owner": 2},
     {"type": "RagdollCreature", "centerObj": "Fighter/Center"},
     {"type": "RagdollCreatureController", "movement": {"jumpDelay": 0.5}}],
   "children": [
     {"name": "Center"},
     {"name": "Torso", "components": [{"type": "RigidBody"}, {"type": "BoxCollider"},
                                      {"type": "RagdollLimb", "isCenterOfRagdoll": true}]},
     {"name": "Hand", "position": [1.5, 0], "components": [
        {"type": "RigidBody"}, {"type": "BoxCollider"}, {"type": "RagdollLimb"},
        {"type": "Interact", "root": "Fighter", "parent": "Fighter/Hand", "position": "Fighter/Hand/Grip"},
        {"type": "Grab", "grabMode": "Spring", "springfrequency": 3, "grabLayer": 32,
         "grabPoint": "Fighter/Hand/Grip"}],
      "children": [{"name": "Grip", "children": [
        {"name": "Sword", "components": [{"type": "Sword", "damage": 12, "hitForce": 50, "hitDelay": 1.5,
                                           "weaponType": "Harmless", "_parent": "Fighter"}]}]}]},
     {"name": "Aim", "components": [{"type": "FollowMouse", "direction": -1}]}]},
  {"name": "Bot", "components": [
     {"type": "AIController", "AIName": "Rex", "attackRange": 12, "interact": "Fighter/Hand",
      "weapons": [null, null, null, null, null]}]},
  {"name": "Camera", "components": [{"type": "CameraFollow", "followTransform": "Fighter/Torso"}]}]})";

// A new folder and world are made for each test, so input held or a drag begun in one test cannot
// reach another.
class ControlData : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    // The file name has to match the scene name passed to loadSceneNow, and the folder is the one
    // handed to the world's configuration.
    dir.write("scenes/Controls.json", SCENE);
    world = std::make_unique<eng::World>(eng::WorldConfig{dir.path(), "", 1, true});
    // The pointer tests depend on this size: the bottom-left stick lands at y = 720 - 200 = 520,
    // and the centred button at (640, 360).
    world->ui().setScreenSize(1280.0f, 720.0f);
    ASSERT_TRUE(world->scenes().loadSceneNow("Controls"));
  }
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }

  // Finds a component by the full path of its entity, such as "Fighter/Hand/Grip". The
  // expectations print the path, so a failed lookup names the entity concerned.
  template <class T>
  T& at(const char* path) {
    eng::Entity* e = world->findByName(path);
    EXPECT_NE(e, nullptr) << path;
    T* c = e ? e->get<T>() : nullptr;
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }
  // Sends one raw input event. Pointer events use the position and key events the key, with the
  // other left at its default. The tests run at least one frame afterwards before checking the
  // outcome.
  void feed(eng::InputEvent::Kind kind, eng::Vec2 at = {}, eng::KeyCode key = 0) {
    eng::InputEvent e;
    e.kind = kind;
    e.position = at;
    e.key = key;
    world->input().feed(e);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->frame(0.02f);
  }

  // Declared before the world so that it is destroyed after it: members go in reverse order, and
  // the scene folder outlives the world loaded from it.
  TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(ControlData, EveryFieldIsReadFromTheScene) {
  auto& gp = at<ff::GamePlay>("Match");
  auto& move = at<ff::SimpleTouchController>("Canvas/MoveStick");
  auto& attack = at<ff::SimpleTouchController>("Canvas/AttackStick");
  // References are compared by address, which shows that the path led to this very component and
  // not to another of the same type.
  EXPECT_EQ(gp.MoveController.get(), &move);
  EXPECT_EQ(gp.AttackController.get(), &attack);
  EXPECT_EQ(gp.localPlayer.get(), &at<ff::PlayerController>("Fighter"));
  ASSERT_EQ(gp.beams.size(), 1u);
  // Match stands before Beam and Fighter in the scene, so these references also cover paths to
  // entities listed further down.
  EXPECT_EQ(gp.boneBonusObj.get(), world->findByName("Beam/LB"));
  EXPECT_EQ(attack.controllerIndex, 1);
  EXPECT_EQ(move.joystickArea.get(), &at<eng::UiRect>("Canvas/MoveStick/Knob"));
  EXPECT_EQ(move.handle.get(), &at<eng::UiRect>("Canvas/MoveStick"));
  EXPECT_EQ(ff::GamePlay::Instance(*world), &gp);

  auto& player = at<ff::PlayerController>("Fighter");
  auto& hand = at<ff::Interact>("Fighter/Hand");
  EXPECT_EQ(player.interact.get(), &hand);
  EXPECT_EQ(player.body.get(), world->findByName("Fighter/Torso"));
  ASSERT_EQ(player.Weapons.size(), 1u);
  EXPECT_EQ(hand.root.get(), world->findByName("Fighter"));
  // The field's type decides what a path becomes: here "Fighter/Hand" yields the hand's RigidBody,
  // while root and position yield entities.
  EXPECT_EQ(hand.parent.get(), &at<eng::RigidBody>("Fighter/Hand"));
  EXPECT_EQ(hand.position.get(), world->findByName("Fighter/Hand/Grip"));
  // Instance is not in the scene data; the component has to point it at itself.
  EXPECT_EQ(hand.Instance.get(), &hand);

  auto& health = at<ff::Health>("Fighter");
  // Maximum and current health differ on purpose in the data, so swapped fields or a fill-up to
  // the maximum would show.
  EXPECT_EQ(health.maxHealth, 150);
  EXPECT_EQ(health.health, 120);
  auto& view = at<ff::NetworkView>("Fighter");
  EXPECT_EQ(view.viewID, 5);
  EXPECT_EQ(view.owner, 2);
  // The view belongs to participant 2, and this test puts the world in no room.
  EXPECT_FALSE(view.IsMine());

  auto& controller = at<ff::RagdollCreatureController>("Fighter");
  // The inner controller must exist before the nested movement block can be checked, hence the
  // assertion that stops the test.
  ASSERT_TRUE(controller.controller);
  EXPECT_FLOAT_EQ(controller.controller->movement->jumpDelay, 0.5f);
  // The scene names no creature for this controller, so it has to be taken from the same entity.
  EXPECT_EQ(controller.creature.get(), &at<ff::RagdollCreature>("Fighter"));

  auto& grab = at<ff::Grab>("Fighter/Hand");
  EXPECT_EQ(grab.grabMode, ff::GrabMode::Spring);
  EXPECT_FLOAT_EQ(grab.springfrequency, 3.0f);
  EXPECT_EQ(grab.grabLayer, 32u);
  EXPECT_EQ(grab.grabPoint.get(), world->findByName("Fighter/Hand/Grip"));

  auto& sword = at<ff::Sword>("Fighter/Hand/Grip/Sword");
  EXPECT_EQ(sword.GetDamage(), 12);
  EXPECT_FLOAT_EQ(sword.hitForce, 50.0f);
  EXPECT_FLOAT_EQ(sword.hitDelay, 1.5f);
  // Enum fields are written by name in the data, as with "Spring" for the grab mode above.
  EXPECT_EQ(sword.GetWeaponType(), ff::WeaponType::Harmless);
  EXPECT_EQ(sword._GetParent(), world->findByName("Fighter"));

  auto& ai = at<ff::AIController>("Bot");
  EXPECT_EQ(ai.AIName, "Rex");
  EXPECT_FLOAT_EQ(ai.attackRange, 12.0f);
  // Null entries keep their slots: five nulls give a list of five, not an empty one.
  EXPECT_EQ(ai.weapons.size(), 5u);
  EXPECT_EQ(at<ff::FollowMouse>("Fighter/Aim").direction, -1);
  EXPECT_EQ(at<ff::CameraFollow>("Camera").followTransform.get(), world->findByName("Fighter/Torso"));
  EXPECT_FLOAT_EQ(at<ff::DesktopStickDriver>("Driver").deadZone, 0.3f);
  auto& beam = at<ff::BeamAction>("Beam");
  // The corner entities span x from -2 to 2 and y from -1 to 3. The origin is inside, while (2, 0)
  // lies exactly on the right edge and counts as outside.
  EXPECT_TRUE(beam.contains({0.0f, 0.0f}));
  EXPECT_FALSE(beam.contains({2.0f, 0.0f}));
}

TEST_F(ControlData, MouseDragOnTheStickGoesThroughTheScrollViewToTheStick) {
  auto& move = at<ff::SimpleTouchController>("Canvas/MoveStick");
  // The ring is 200 px wide around (200, 720 - 200) on the screen; the knob can travel 60 px each way.
  const eng::Vec2 centre{200.0f, 520.0f};
  feed(eng::InputEvent::Kind::PointerMove, centre);
  feed(eng::InputEvent::Kind::PointerDown, centre);
  frames(1);
  // The pointer moves 10 px per frame and ends 80 px out, 20 px past the knob's travel of (200 -
  // 80) / 2 = 60. A result of -1 therefore also shows that the scroll view clamps the knob.
  for (int i = 1; i <= 8; ++i) {
    feed(eng::InputEvent::Kind::PointerMove, centre + eng::Vec2{-10.0f * static_cast<float>(i), 0.0f});
    frames(1);
  }
  EXPECT_TRUE(move.touchPresent);
  EXPECT_NEAR(move.movementVector.x, -1.0f, 1e-3f);  // the knob pushed fully left
  EXPECT_NEAR(move.movementVector.y, 0.0f, 1e-3f);
  // Released at x = 120, still inside the ring that spans 100 to 300, so the drag ends by letting
  // go and not by leaving the stick.
  feed(eng::InputEvent::Kind::PointerUp, centre + eng::Vec2{-80.0f, 0.0f});
  frames(2);
  EXPECT_FALSE(move.touchPresent);
  EXPECT_EQ(move.movementVector, (eng::Vec2{}));
  // The knob itself must return to the centre too, not just the stick's value.
  EXPECT_EQ(at<eng::UiRect>("Canvas/MoveStick/Knob").anchoredPosition, (eng::Vec2{}));
}

TEST_F(ControlData, DesktopDriverMovesTheKnobAndTheStickThroughItsBinding) {
  auto& move = at<ff::SimpleTouchController>("Canvas/MoveStick");
  int events = 0;
  // Counts events and ignores their values; the value is checked on the stick directly.
  move.TouchEvent.addListener([&](eng::Vec2) { ++events; });
  feed(eng::InputEvent::Kind::KeyDown, {}, eng::keys::letter('d'));
  frames(3);
  EXPECT_NEAR(move.movementVector.x, 1.0f, 1e-3f);
  // Full deflection corresponds to the knob's whole 60 px of travel, so the knob and the stick's
  // value have to agree.
  EXPECT_NEAR(at<eng::UiRect>("Canvas/MoveStick/Knob").anchoredPosition.x, 60.0f, 1e-2f);
  EXPECT_EQ(events, 3);  // one value per frame, not one from the binding and one more from the driver
  feed(eng::InputEvent::Kind::KeyUp, {}, eng::keys::letter('d'));
  frames(1);
  EXPECT_FALSE(move.touchPresent);
}

// No key is held for the scene's DesktopStickDriver, so the flag can only come from the button's
// pointer bindings to GamePlay. It must stay up until the release and drop in the frame that
// handles it.
TEST_F(ControlData, JumpButtonBindingsHoldTheJump) {
  auto& gp = at<ff::GamePlay>("Match");
  const eng::Vec2 button{640.0f, 360.0f};  // the centred 100 px button
  feed(eng::InputEvent::Kind::PointerMove, button);
  feed(eng::InputEvent::Kind::PointerDown, button);
  frames(1);
  EXPECT_TRUE(gp.jumpClicked);
  feed(eng::InputEvent::Kind::PointerUp, button);
  frames(1);
  EXPECT_FALSE(gp.jumpClicked);
}

}  // namespace
}  // namespace fftest
