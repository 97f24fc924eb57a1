// The on-screen touch controls show to touch play and leave the screen to desktop play: they start
// shown, the first keyboard, mouse or gamepad input hides controls never used, a touch (or a mouse
// press on a shown control) shows them, and only some seconds after that does other play hide them
// again. Hidden, they neither draw nor take the pointer, so a click where one sits attacks.

#include <functional>
#include <string>

#include "control/desktop_stick_driver.h"
#include "control/touch_control_visibility.h"
#include "control_fixture.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"

namespace fftest {
namespace {

using eng::InputEvent;
using eng::Vec2;

/// A jump button (200 x 200 pixels in the bottom right corner) with a label that takes no pointer, and
/// the component that shows and hides it.
class TouchControlsScene : public ControlScene {
 public:
  TouchControlsScene() {
    eng::Entity& canvas = make("Canvas");
    canvas.add<eng::Canvas>();
    canvas.add<eng::UiRect>();
    jump = &make("JumpButton", {}, &canvas);
    auto& r = jump->add<eng::UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = {1.0f, 0.0f};
    r.sizeOffset = {200.0f, 200.0f};
    jumpImage = &jump->add<eng::Image>();
    jump->add<eng::Button>();
    eng::Entity& label = make("Label", {}, jump);
    label.add<eng::UiRect>().anchorMax = {1.0f, 1.0f};
    labelImage = &label.add<eng::Image>();
    // The label's flag starts opposite to the button image's, so the last test can tell whether
    // showing the controls gives each graphic its own flag back or just switches them all on.
    labelImage->raycastTarget = false;
    visibility = &make("TouchControls").add<ff::TouchControlVisibility>();
    // Only the button is listed. The label is its child, and the last test expects it to vanish
    // too, so hiding has to reach a control's descendants.
    visibility->controls.emplace_back(jump);
    step();
  }
  void feed(InputEvent e) { world.input().feed(e); }
  void key(bool down) {
    InputEvent e;
    e.kind = down ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
    e.key = eng::keys::letter('d');
    feed(e);
  }
  // Pointer id 0 stands for the mouse and the id 1 used below for a finger. The difference decides
  // the outcome: a click in the open hides the controls, a touch there does not.
  void pointer(InputEvent::Kind kind, Vec2 at, int id = 0) {
    InputEvent e;
    e.kind = kind;
    e.position = at;
    e.pointerId = id;
    feed(e);
  }
  void tap(Vec2 at, int id) {
    pointer(InputEvent::Kind::PointerDown, at, id);
    step();
    pointer(InputEvent::Kind::PointerUp, at, id);
    step();
  }
  void pressKey() {
    key(true);
    step();
    key(false);
    step();
  }
  // The cast drops the fraction of a step and the + 1 makes up for it, so the wait does not fall
  // short of the time asked. With steps of 0.25 s, 3.1 s gives 12.4, cut to 12, plus 1: 13 steps,
  // or 3.25 s.
  void wait(float seconds) { step(static_cast<int>(seconds / world.clock().fixedDeltaTime()) + 1); }

  // The middle of the button on a 1280 x 720 screen: 100 pixels in from the right and bottom
  // edges, half its size. A change to the button's size or corner has to be followed here.
  static constexpr Vec2 ON_JUMP{1180.0f, 620.0f};
  static constexpr Vec2 IN_THE_OPEN{400.0f, 300.0f};
  eng::Entity* jump = nullptr;
  eng::Image* jumpImage = nullptr;
  eng::Image* labelImage = nullptr;
  ff::TouchControlVisibility* visibility = nullptr;
};

TEST(ControlTouchControls, TheFirstDesktopInputHidesControlsNeverUsed) {
  using Scene = TouchControlsScene;
  struct Case {
    const char* name;
    std::function<void(Scene&)> input;
    bool hides;
  };
  auto padEvent = [](InputEvent::Kind kind, eng::GamepadAxis axis, float value) {
    InputEvent e;
    e.kind = kind;
    e.axis = axis;
    e.value = value;
    return e;
  };
  const Case cases[] = {
      {"a key", [](Scene& s) { s.pressKey(); }, true},
      {"the mouse moving in the open",
       [](Scene& s) {
         // Two moves to different points, so the second is a real change of position wherever the
         // pointer started.
         s.pointer(InputEvent::Kind::PointerMove, {10, 10});
         s.step();
         s.pointer(InputEvent::Kind::PointerMove, Scene::IN_THE_OPEN);
         s.step();
       },
       true},
      {"a click in the open", [](Scene& s) { s.tap(Scene::IN_THE_OPEN, 0); }, true},
      {"the wheel",
       [](Scene& s) {
         InputEvent e;
         e.kind = InputEvent::Kind::MouseWheel;
         e.value = 1.0f;
         s.feed(e);
         s.step();
       },
       true},
      {"a gamepad button",
       [](Scene& s) {
         InputEvent e;
         e.kind = InputEvent::Kind::GamepadButtonDown;
         s.feed(e);
         s.step();
       },
       true},
      {"a gamepad stick pushed",
       [&](Scene& s) {
         s.feed(padEvent(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::LeftX, 0.9f));
         s.step();
       },
       true},
      {"a resting stick's drift",
       [&](Scene& s) {
         // Paired with the push to 0.9 above: 0.1 has to pass for a stick at rest, or a worn
         // gamepad lying unused would hide the controls from a touch player.
         s.feed(padEvent(InputEvent::Kind::GamepadAxisMotion, eng::GamepadAxis::RightY, 0.1f));
         s.step();
       },
       false},
      {"the mouse only hovering over a control",
       [](Scene& s) {
         s.pointer(InputEvent::Kind::PointerMove, Scene::ON_JUMP);
         s.step();
         // The pointer does move, by 5 pixels each way, but stays within the button, so the case
         // tests where it moves and not whether it moves.
         s.pointer(InputEvent::Kind::PointerMove, Scene::ON_JUMP + Vec2{5, 5});
         s.step();
       },
       false},
      {"a click on a control", [](Scene& s) { s.tap(Scene::ON_JUMP, 0); }, false},
      {"a touch in the open", [](Scene& s) { s.tap(Scene::IN_THE_OPEN, 1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new scene, because controls already hidden or touched would change what
    // the next input does.
    Scene scene;
    EXPECT_TRUE(scene.visibility->shown()) << "shown at the start";
    c.input(scene);
    EXPECT_EQ(scene.visibility->shown(), !c.hides);
  }
}

TEST(ControlTouchControls, ATouchShowsThemAndOnlySecondsOfOtherPlayHideThemAgain) {
  TouchControlsScene scene;
  scene.pressKey();
  ASSERT_FALSE(scene.visibility->shown());
  scene.tap(TouchControlsScene::IN_THE_OPEN, 1);
  EXPECT_TRUE(scene.visibility->shown()) << "a touch anywhere shows them";
  scene.wait(1.0f);
  scene.pressKey();
  EXPECT_TRUE(scene.visibility->shown()) << "a second after the touch";
  scene.wait(2.0f);
  scene.pressKey();
  EXPECT_FALSE(scene.visibility->shown()) << "three seconds after it";

  // A mouse press on a shown control is play on the controls as a touch is.
  scene.tap(TouchControlsScene::IN_THE_OPEN, 1);
  // By now the last touch is old enough for a key to hide the controls. The mouse press on the
  // button has to renew that time, or the key right after it would hide them.
  scene.wait(3.1f);
  scene.tap(TouchControlsScene::ON_JUMP, 0);
  scene.pressKey();
  EXPECT_TRUE(scene.visibility->shown());
  scene.wait(3.1f);
  EXPECT_TRUE(scene.visibility->shown()) << "resting hides nothing";
  scene.pressKey();
  EXPECT_FALSE(scene.visibility->shown());
}

TEST(ControlTouchControls, HiddenControlsNeitherDrawNorTakeThePointerSoAClickThereAttacks) {
  TouchControlsScene scene;
  Fighter f = scene.fighter("Player");
  scene.match().localPlayer.reset(f.player);
  UseCounter& gun = scene.item("Handgun", {}, f.grip);
  f.hand->currentInteractable.reset(&gun.entity());
  scene.make("Driver").add<ff::DesktopStickDriver>();
  scene.step();

  scene.pointer(InputEvent::Kind::PointerMove, TouchControlsScene::ON_JUMP);
  scene.step();
  scene.pointer(InputEvent::Kind::PointerDown, TouchControlsScene::ON_JUMP);
  scene.step(3);
  EXPECT_EQ(gun.uses, 0) << "a press on the shown control is the control's";
  scene.pointer(InputEvent::Kind::PointerUp, TouchControlsScene::ON_JUMP);
  // The press on the shown button counted as play on the controls, so a key hides them only once
  // these seconds have passed.
  scene.wait(3.1f);
  scene.pressKey();
  ASSERT_FALSE(scene.visibility->shown());
  EXPECT_FALSE(scene.jumpImage->visible);
  EXPECT_FALSE(scene.labelImage->visible);
  EXPECT_EQ(scene.world.ui().hitTest(TouchControlsScene::ON_JUMP), nullptr);

  // The same press at the same point as before, with only the visibility changed. Held for three
  // frames it gives three uses, one per frame.
  scene.pointer(InputEvent::Kind::PointerDown, TouchControlsScene::ON_JUMP);
  scene.step(3);
  EXPECT_EQ(gun.uses, 3) << "where the hidden control sits, the press attacks";
  scene.pointer(InputEvent::Kind::PointerUp, TouchControlsScene::ON_JUMP);
  scene.step();

  scene.tap(TouchControlsScene::IN_THE_OPEN, 1);
  ASSERT_TRUE(scene.visibility->shown());
  EXPECT_TRUE(scene.jumpImage->visible);
  EXPECT_TRUE(scene.jumpImage->raycastTarget);
  EXPECT_FALSE(scene.labelImage->raycastTarget) << "each graphic gets back its own";
  // The label lies under the button in the hierarchy but takes no pointer, so the hit has to be
  // the button itself.
  EXPECT_EQ(scene.world.ui().hitTest(TouchControlsScene::ON_JUMP), scene.jump);
}

}  // namespace
}  // namespace fftest
