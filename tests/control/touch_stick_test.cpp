// The on-screen sticks: the value mapping, drags and their events, the held item's displacement, the
// grenade thrown on leaving the attack stick, and continuous fire while the pointer rests on its handle.

#include <string>
#include <vector>

#include "control_fixture.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"

namespace fftest {
namespace {

using eng::Vec2;

/// A 1280 x 720 screen with the attack stick's handle in its lower right corner: screen pixels x
/// 1080..1280, y 420..620 (y down).
eng::UiRect& attackHandle(ControlScene& scene) {
  scene.world.ui().setScreenSize(1280.0f, 720.0f);
  eng::Entity& canvas = scene.make("Canvas");
  canvas.add<eng::Canvas>();
  canvas.add<eng::UiRect>();
  auto& handle = scene.make("Handle", {}, &canvas).add<eng::UiRect>();
  handle.anchorMin = handle.anchorMax = handle.pivot = {1.0f, 0.0f};
  handle.anchoredPosition = {-100.0f, 100.0f};
  handle.sizeOffset = {200.0f, 200.0f};
  // The stick tests pointers against this rectangle, so the continuous fire tests need the link
  // set before they step.
  scene.attackStick->handle.reset(&handle);
  return handle;
}
constexpr Vec2 ON_THE_HANDLE{1180.0f, 520.0f};
// For the tests below it matters only that this point lies off the attack handle.
constexpr Vec2 ON_THE_MOVE_STICK{200.0f, 520.0f};

class ControlTouchStick : public ControlTest {
 protected:
  /// A local player holding a loose item named `itemName`.
  UseCounter& playerHolding(const std::string& itemName) {
    Fighter f = fighter("Player");
    match().localPlayer.reset(f.player);
    player = f;
    // The item lies loose at a known place away from the origin, so a start position read from it
    // cannot be mistaken for a zero default.
    UseCounter& held = item(itemName, {5.0f, 8.0f});
    f.hand->currentInteractable.reset(&held.entity());
    return held;
  }
  Fighter player;
};

// Each axis maps as 1 - 2 * value, so the middle of the range is rest and the direction is
// reversed: 0.25 gives 0.5 and 0.75 gives -0.5. Before BeginDrag a value changes nothing and
// raises no event.
TEST_F(ControlTouchStick, ValueMapsToDeflectionOnlyDuringADrag) {
  struct Case {
    Vec2 value;
    Vec2 deflection;
  };
  const Case cases[] = {
      {{0.0f, 0.0f}, {1.0f, 1.0f}},    {{1.0f, 1.0f}, {-1.0f, -1.0f}}, {{0.5f, 0.5f}, {0.0f, 0.0f}},
      {{0.25f, 0.75f}, {0.5f, -0.5f}}, {{1.0f, 0.0f}, {-1.0f, 1.0f}},
  };
  ff::SimpleTouchController& stick = make("Stick").add<ff::SimpleTouchController>();
  std::vector<Vec2> moved;
  std::vector<bool> states;
  stick.TouchEvent.addListener([&](Vec2 v) { moved.push_back(v); });
  stick.TouchStateEvent.addListener([&](bool on) { states.push_back(on); });

  stick.OnValueChanged({0.0f, 0.0f});  // outside a drag: ignored
  EXPECT_EQ(stick.movementVector, (Vec2{}));
  EXPECT_TRUE(moved.empty());

  stick.BeginDrag();
  for (const auto& c : cases) {
    stick.OnValueChanged(c.value);
    EXPECT_EQ(stick.movementVector, c.deflection);
    EXPECT_EQ(stick.GetTouchPosition(), c.deflection);
  }
  // One event per value, the centred one included. The count is taken before EndDrag, so the test
  // leaves open whether letting go raises another.
  EXPECT_EQ(moved.size(), std::size(cases));
  stick.EndDrag();
  EXPECT_EQ(stick.movementVector, (Vec2{}));
  EXPECT_FALSE(stick.touchPresent);
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(ControlTouchStick, EndDragRecentresTheKnob) {
  ff::SimpleTouchController& stick = make("Stick").add<ff::SimpleTouchController>();
  eng::UiRect& knob = make("Knob").add<eng::UiRect>();
  // Any offset other than zero will do; it shows that EndDrag moves the knob back and does not
  // merely leave it where it was.
  knob.anchoredPosition = {30.0f, -12.0f};
  stick.joystickArea.reset(&knob);
  stick.BeginDrag();
  stick.EndDrag();
  EXPECT_EQ(knob.anchoredPosition, (Vec2{}));
}

// OnPointerEnter stores the held item's position in dir0, and each value change during the drag
// stores the current one in _dir and the difference in dir: (6, 7.5) - (5, 8) = (1, -0.5). The
// item therefore has to move after the pointer enters. The stick's own value plays no part in dir.
TEST_F(ControlTouchStick, DragTracksHowFarTheHeldItemMovedSinceThePointerEntered) {
  UseCounter& held = playerHolding("Handgun");
  ff::SimpleTouchController& stick = *attackStick;
  stick.OnPointerEnter();
  EXPECT_EQ(stick.dir0, (Vec2{5.0f, 8.0f}));
  stick.BeginDrag();
  held.entity().transform().setPosition({6.0f, 7.5f, 0.0f});
  stick.OnValueChanged({0.2f, 0.5f});
  EXPECT_EQ(stick._dir, (Vec2{6.0f, 7.5f}));
  EXPECT_EQ(stick.dir, (Vec2{1.0f, -0.5f}));
}

TEST_F(ControlTouchStick, LeavingTheAttackStickThrowsAGrenadeOnlyIfItMoved) {
  struct Case {
    const char* item;
    bool attackStick;
    bool moved;
    int throws;
  };
  const Case cases[] = {
      {"Grenade", true, true, 1},  {"SmokeGRENADE", true, true, 1},  // the name test ignores case
      {"Grenade", true, false, 0}, {"Grenade", false, true, 0},      // the move stick never throws
      {"Handgun", true, true, 0},  // other items fire through the handle, not on leaving
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    scene.match().localPlayer.reset(f.player);
    UseCounter& held = scene.item(c.item, {5.0f, 8.0f});
    f.hand->currentInteractable.reset(&held.entity());
    ff::SimpleTouchController& stick = c.attackStick ? *scene.attackStick : *scene.moveStick;
    stick.OnPointerEnter();
    stick.BeginDrag();
    // Moved between entering and the next value change, so the displacement is (7, 9) - (5, 8) =
    // (2, 1). Without the move it is zero, and leaving the stick throws nothing.
    if (c.moved) held.entity().transform().setPosition({7.0f, 9.0f, 0.0f});
    stick.OnValueChanged({0.0f, 0.5f});
    // The throw belongs to leaving the stick, which comes before the drag ends here; the
    // displacement must still be there at this point.
    stick.OnPointerExit();
    stick.EndDrag();
    EXPECT_EQ(held.uses, c.throws);
    // Both sticks hand their displacement to the hand, which the throw uses.
    EXPECT_EQ(f.hand->dir, c.moved ? (Vec2{2.0f, 1.0f}) : (Vec2{}));
    if (c.throws) {
      EXPECT_EQ(held.lastDir, (Vec2{2.0f, 1.0f}));
    }
  }
}

TEST_F(ControlTouchStick, AttackStickFiresEveryFrameWhileThePointerRestsOnItsHandle) {
  struct Case {
    const char* item;
    int controllerIndex;
    bool pointerInside;
    int uses;
    bool hidden = false;  // the handle's graphic is off the screen (desktop play)
  };
  const Case cases[] = {
      {"Handgun", 1, true, 3},       {"Handgun", 1, false, 0}, {"Handgun", 0, true, 0},  // the move stick never fires
      {"Grenade", 1, true, 0},        // holding a grenade never fires continuously
      {"Handgun", 1, true, 0, true},  // a hidden stick leaves its place to the game
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + (c.pointerInside ? " inside" : " outside") + (c.hidden ? " hidden" : ""));
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    scene.match().localPlayer.reset(f.player);
    UseCounter& held = scene.item(c.item, {5.0f, 8.0f});
    f.hand->currentInteractable.reset(&held.entity());

    eng::UiRect& handle = attackHandle(scene);
    handle.entity().add<eng::Image>().visible = !c.hidden;
    // The same stick plays both parts: index 1 makes it the attack stick and index 0 the move
    // stick, so the two cases differ in nothing else.
    scene.attackStick->controllerIndex = c.controllerIndex;

    // The press is fed once and never released, so the pointer rests where it went down for all
    // three frames, and a stick that fires gives three uses.
    eng::InputEvent press;
    press.kind = eng::InputEvent::Kind::PointerDown;
    press.position = c.pointerInside ? ON_THE_HANDLE : ON_THE_MOVE_STICK;
    scene.world.input().feed(press);
    scene.step(3);
    EXPECT_EQ(held.uses, c.uses);
  }
}

TEST_F(ControlTouchStick, EveryTouchOnTheHandleFiresSoAPlayerCanWalkAndShootAtOnce) {
  struct Case {
    const char* name;
    std::vector<Vec2> fingers;  // touches in the order they went down
    int uses;
  };
  const Case cases[] = {
      {"a finger on the move stick, then one on the handle", {ON_THE_MOVE_STICK, ON_THE_HANDLE}, 3},
      {"two fingers on the handle fire once a frame", {ON_THE_HANDLE, ON_THE_HANDLE}, 3},
      {"a finger on the move stick only", {ON_THE_MOVE_STICK}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    scene.match().localPlayer.reset(f.player);
    UseCounter& held = scene.item("Handgun", {5.0f, 8.0f});
    f.hand->currentInteractable.reset(&held.entity());
    // The handle gets no Image in this test and still has to fire; only a graphic that is present
    // and invisible turns it off.
    attackHandle(scene);
    int id = 1;
    for (Vec2 at : c.fingers) {
      eng::InputEvent touch;
      touch.kind = eng::InputEvent::Kind::PointerDown;
      // Each finger needs an id of its own to count as a separate touch. All go down before the
      // first frame, so two on the handle would give six uses if each fired by itself; the
      // expected three means once a frame.
      touch.pointerId = id++;
      touch.position = at;
      scene.world.input().feed(touch);
    }
    scene.step(3);
    EXPECT_EQ(held.uses, c.uses);
  }
}

TEST_F(ControlTouchStick, WithAnEmptyHandTheHandleSendsNoAttack) {
  struct Case {
    const char* item;  // nullptr: empty hand
    int attacksSent;
  };
  for (const Case c : {Case{nullptr, 0}, Case{"Handgun", 3}}) {
    SCOPED_TRACE(c.item ? c.item : "empty hand");
    ControlScene scene;
    scene.goOnline(1);
    Fighter f = scene.fighter("Player");
    // The fighter's view is owned by number 1, the number we joined with, so its calls go out. The
    // Handgun case proves that this route works; without it, a count of zero for the empty hand
    // would show little.
    scene.view(*f.root, 9, 1);
    scene.match().localPlayer.reset(f.player);
    if (c.item) f.hand->currentInteractable.reset(&scene.item(c.item, {}, f.grip).entity());
    attackHandle(scene);
    eng::InputEvent touch;
    touch.kind = eng::InputEvent::Kind::PointerDown;
    touch.pointerId = 1;
    touch.position = ON_THE_HANDLE;
    scene.world.input().feed(touch);
    scene.step(3);
    int attacks = 0;
    // Counted by name, so other calls sent in the same frames do not disturb the result.
    for (const auto& call : scene.sent) attacks += call.method == "RPC_OnAttack" ? 1 : 0;
    EXPECT_EQ(attacks, c.attacksSent);
  }
}

// No fighter is made, so there is no hand to read a position from or to attack with. The stick has
// to keep mapping its value, (0, 1) to (1, -1), while dir stays zero. The vector is still set at
// the end because EndDrag, which clears it, is not called.
TEST_F(ControlTouchStick, SticksWorkWithoutAMatchOrLocalPlayer) {
  ff::SimpleTouchController& stick = make("Stick").add<ff::SimpleTouchController>();
  stick.controllerIndex = 1;
  stick.OnPointerEnter();
  stick.BeginDrag();
  stick.OnValueChanged({0.0f, 1.0f});
  stick.OnShot();
  stick.OnPointerExit();
  EXPECT_EQ(stick.movementVector, (Vec2{1.0f, -1.0f}));
  EXPECT_EQ(stick.dir, (Vec2{}));
}

}  // namespace
}  // namespace fftest
