// Keyboard and gamepad focus: moving to the neighbour in each direction past controls that cannot take
// it, pressing buttons and toggles through the pointer's path, panels that take the focus, the stick's
// dead zone and repeat, the back request, and the outline that shows the focus.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/input/control_names.h"
#include "engine/ui/button.h"
#include "engine/ui/focus_navigator.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "ui_test_world.h"

namespace fftest {
namespace {

using eng::FocusDirection;
using Kind = eng::InputEvent::Kind;

// Feeds input events to a UI world, runs frames and compares the name of the focused entity, the
// click counts or the logged events with what is expected. The fixture's button helper counts
// clicks and keeps each entity under its name, so a test can put the focus on a control and read
// the outcome by name. The key, pad and stick helpers only feed events, so a frame has to run
// before a result is checked; tap runs its own two. Names and directions are turned into text to
// make a failed case readable.
const char* directionName(FocusDirection d) {
  switch (d) {
    case FocusDirection::Left:
      return "left";
    case FocusDirection::Right:
      return "right";
    case FocusDirection::Up:
      return "up";
    case FocusDirection::Down:
      return "down";
    case FocusDirection::None:
      break;
  }
  return "none";
}

// None falls into the default too and gives DOWN, so pass one of the four real directions, as the
// grid's table does.
eng::KeyCode arrowKey(FocusDirection d) {
  switch (d) {
    case FocusDirection::Left:
      return eng::keys::LEFT;
    case FocusDirection::Right:
      return eng::keys::RIGHT;
    case FocusDirection::Up:
      return eng::keys::UP;
    default:
      return eng::keys::DOWN;
  }
}

class Focus : public ::testing::Test, public UiWorld {
 protected:
  /// A button of 120 x 60 at `at` (canvas units from the centre, y up) that counts its clicks.
  eng::Button& button(const std::string& name, eng::Vec2 at, eng::Entity* parent = nullptr) {
    eng::Entity& e = panel(name, parent, {0.5f, 0.5f}, at, {120.0f, 60.0f});
    auto& b = e.add<eng::Button>();
    // The name is captured by copy because the parameter may refer to a temporary, such as "B" +
    // std::to_string(i), that is gone before a click arrives. The first click creates the entry at
    // zero and raises it to 1.
    b.addClickListener([this, name] { ++clicks[name]; });
    byName[name] = &e;
    return b;
  }
  void key(eng::KeyCode k, bool down) {
    eng::InputEvent e;
    e.kind = down ? Kind::KeyDown : Kind::KeyUp;
    e.key = k;
    input.feed(e);
  }
  /// A key pressed and let go, one frame each.
  void tap(eng::KeyCode k) {
    key(k, true);
    frame();
    key(k, false);
    frame();
  }
  void pad(eng::GamepadButton b, bool down) {
    eng::InputEvent e;
    e.kind = down ? Kind::GamepadButtonDown : Kind::GamepadButtonUp;
    e.device = 0;
    e.gamepadButton = b;
    input.feed(e);
  }
  void stick(float x, float y) {
    // Both axes are sent on each call, so nothing of the last push remains: stick(0, 0) after
    // stick(0.1, 0.9) clears x as well as y.
    for (auto [axis, value] : {std::pair{eng::GamepadAxis::LeftX, x}, std::pair{eng::GamepadAxis::LeftY, y}}) {
      eng::InputEvent e;
      e.kind = Kind::GamepadAxisMotion;
      e.device = 0;
      e.axis = axis;
      e.value = value;
      input.feed(e);
    }
  }
  std::string focusedName() {
    eng::Entity* f = ui.focus().focused();
    return f ? f->name() : "(none)";
  }

  std::map<std::string, int> clicks;
  std::map<std::string, eng::Entity*> byName;
};

/// A grid of three by three and, below it, a row whose middle three cannot take the focus.
class FocusGrid : public Focus {
 protected:
  void SetUp() override {
    const char* names[3][3] = {{"TL", "TC", "TR"}, {"ML", "MC", "MR"}, {"BL", "BC", "BR"}};
    // Canvas y points up, so row 0 is the top one: TL lands at (-300, 150), MC at (0, 0) and BR at
    // (300, -150). TL is created first, which makes it the first control in hierarchy order.
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) button(names[row][col], {(col - 1) * 300.0f, (1 - row) * 150.0f});
    button("A", {-400.0f, -300.0f});
    // The middle three are passed over for different reasons: an inactive entity, a button that is
    // not interactable and one that is not navigable. Hidden and A both lie 100 units to the side
    // of BL's column, so Down from BL would have two equal candidates if Hidden were active.
    button("Hidden", {-200.0f, -300.0f}).entity().setActive(false);
    button("Disabled", {0.0f, -300.0f}).interactable = false;
    button("Played", {200.0f, -300.0f}).navigable = false;
    button("E", {400.0f, -300.0f});
    frame();
  }
};

TEST_F(FocusGrid, ArrowsMoveToTheNeighbourInThatDirectionPastControlsThatCannotTakeIt) {
  struct Case {
    const char* from;
    FocusDirection direction;
    const char* to;
  };
  const Case cases[] = {
      {"MC", FocusDirection::Left, "ML"}, {"MC", FocusDirection::Right, "MR"}, {"MC", FocusDirection::Up, "TC"},
      {"MC", FocusDirection::Down, "BC"}, {"TL", FocusDirection::Right, "TC"}, {"BR", FocusDirection::Up, "MR"},
      {"ML", FocusDirection::Left, "ML"},  // nothing further: the focus stays
      {"TC", FocusDirection::Up, "TC"},   {"A", FocusDirection::Right, "E"},   {"E", FocusDirection::Left, "A"},
      {"BL", FocusDirection::Down, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + directionName(c.direction));
    // Setting the focus also shows it, so the arrow moves at once; with a hidden focus the first
    // key would only show it.
    ui.focus().setFocus(byName[c.from]);
    ASSERT_EQ(focusedName(), c.from);
    tap(arrowKey(c.direction));
    EXPECT_EQ(focusedName(), c.to);
  }
  // Indexing clicks with an unknown name inserts a zero entry, so empty() has to be checked before
  // any clicks[name] is read.
  EXPECT_TRUE(clicks.empty()) << "moving presses nothing";
}

TEST_F(FocusGrid, TheDpadMovesLikeTheArrows) {
  ui.focus().setFocus(byName["MC"]);
  pad(eng::GamepadButton::DpadRight, true);
  frame();
  pad(eng::GamepadButton::DpadRight, false);
  frame();
  EXPECT_EQ(focusedName(), "MR");
}

TEST_F(FocusGrid, TheFocusShowsOnAKeyWithoutMovingAndTheMouseHidesIt) {
  EXPECT_FALSE(ui.focus().visible());
  tap(eng::keys::RETURN);
  EXPECT_TRUE(ui.focus().visible());
  EXPECT_EQ(focusedName(), "TL") << "the first in hierarchy order";
  EXPECT_TRUE(clicks.empty()) << "the key that shows the focus presses nothing";
  tap(eng::keys::RIGHT);
  EXPECT_EQ(focusedName(), "TC");

  move(0, {5.0f, 5.0f});  // the mouse shows up
  frame();
  move(0, {9.0f, 5.0f});
  frame();
  EXPECT_FALSE(ui.focus().visible());
  // The mouse hid the focus but did not clear it, so this key is spent on showing TC again and TR
  // is not reached.
  tap(eng::keys::RIGHT);
  EXPECT_EQ(focusedName(), "TC") << "shown again where it was";
  EXPECT_TRUE(ui.focus().visible());
}

TEST_F(Focus, EnterAndTheSouthButtonPressAButtonAndSwitchAToggleInItsGroup) {
  eng::Button& play = button("Play", {0.0f, 200.0f});
  // The mask leaves out enter and exit, so the exact list below holds presses alone. The number
  // after # is the pointer's id, -1 for the key pointer.
  log(play.entity(), "play",
      eng::pointerBit(eng::PointerEventKind::Down) | eng::pointerBit(eng::PointerEventKind::Up) |
          eng::pointerBit(eng::PointerEventKind::Click));
  auto& group = rect("Modes", nullptr, {0.5f, 0.5f}, {}, {10.0f, 10.0f}).add<eng::ToggleGroup>();
  eng::Toggle* toggles[2] = {};
  for (int i = 0; i < 2; ++i) {
    eng::Entity& e =
        panel(i == 0 ? "Single" : "Multi", nullptr, {0.5f, 0.5f}, {i * 200.0f - 100.0f, 0.0f}, {120.0f, 60.0f});
    toggles[i] = &e.add<eng::Toggle>();
    // Single starts on and Multi off, so one press on Multi has to change both.
    toggles[i]->on = i == 0;
    toggles[i]->setGroup(&group);
  }
  frame();

  ui.focus().setFocus(&play.entity());
  tap(eng::keys::RETURN);
  EXPECT_EQ(clicks["Play"], 1);
  EXPECT_EQ(events, (std::vector<std::string>{"play:down#-1", "play:up#-1", "play:click#-1"}))
      << "the pointer's path, from the key pointer";

  ui.focus().setFocus(&toggles[1]->entity());
  pad(eng::GamepadButton::South, true);
  frame();
  pad(eng::GamepadButton::South, false);
  frame();
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_FALSE(toggles[0]->isOn()) << "the group lets one be on";
  tap(eng::keys::RETURN);
  EXPECT_TRUE(toggles[1]->isOn()) << "the last one on stays on";
  EXPECT_EQ(clicks["Play"], 1);
}

TEST_F(Focus, APanelOverTheMenuTakesTheFocusAndGivesItBackWhenItCloses) {
  button("Crates", {0.0f, 100.0f});
  button("Settings", {0.0f, -100.0f});
  // A dialog on a canvas of its own, above the menu.
  eng::Entity& dialog = world.create("Dialog");
  dialog.add<eng::Canvas>().sortOrder = 5;
  dialog.add<eng::UiRect>();
  button("Yes", {-100.0f, 0.0f}, &dialog);
  button("No", {100.0f, 0.0f}, &dialog);
  dialog.setActive(false);
  // A panel of the menu's own canvas that covers it.
  eng::Entity& sheet = panel("Sheet", nullptr, {0.5f, 0.5f}, {}, {1280.0f, 720.0f});
  button("Close", {0.0f, -250.0f}, &sheet);
  sheet.setActive(false);
  frame();

  // The focus is moved on to Settings before the dialog opens. Crates comes first in the
  // hierarchy, so getting Settings back shows that the old focus was remembered and not chosen
  // afresh.
  ui.focus().setFocus(byName["Crates"]);
  tap(eng::keys::DOWN);
  ASSERT_EQ(focusedName(), "Settings");

  dialog.setActive(true);
  frame();
  EXPECT_EQ(focusedName(), "Yes");
  // Yes and No sit at the same height, so up and down lead nowhere within the dialog, while
  // Settings and Crates lie 100 units below and above.
  tap(eng::keys::DOWN);
  tap(eng::keys::UP);
  EXPECT_EQ(focusedName(), "Yes") << "the menu below cannot be reached";
  tap(eng::keys::RIGHT);
  EXPECT_EQ(focusedName(), "No");
  dialog.setActive(false);
  frame();
  EXPECT_EQ(focusedName(), "Settings");

  sheet.setActive(true);
  frame();
  EXPECT_EQ(focusedName(), "Close") << "the controls under the sheet are out of reach";
  // Settings and Crates are both above Close, at -100 and 100 against -250, so Up would find them
  // if the sheet did not cover them.
  tap(eng::keys::UP);
  EXPECT_EQ(focusedName(), "Close");
  tap(eng::keys::RETURN);
  EXPECT_EQ(clicks["Close"], 1);
  EXPECT_EQ(clicks["Crates"] + clicks["Settings"], 0);
}

TEST_F(Focus, TheStickMovesPastItsDeadZoneOnceThenRepeatsAfterADelay) {
  for (int i = 0; i < 12; ++i) button("B" + std::to_string(i), {0.0f, 300.0f - i * 60.0f});
  frame();
  ui.focus().setFocus(byName["B0"]);
  ui.focus().settings.repeatDelay = 0.4f;
  ui.focus().settings.repeatInterval = 0.15f;
  // The digits after the B are the number of steps taken down from B0. With no focus the name is
  // "(none)" and stoi throws.
  auto steps = [&] { return std::stoi(focusedName().substr(1)); };
  auto hold = [&](float seconds) {
    // The small margin keeps rounding in the summed t from adding a frame: 0.3 s is 15 frames of
    // 0.02 s.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.02f) frame();
  };

  stick(0.1f, 0.45f);  // within the dead zone
  // Held well past the 0.4 s delay, so a repeat would show as well as a first step.
  hold(1.0f);
  EXPECT_EQ(steps(), 0);

  stick(0.1f, 0.9f);  // down
  frame();
  EXPECT_EQ(steps(), 1) << "at once";
  hold(0.3f);
  EXPECT_EQ(steps(), 1) << "no repeat before the delay";
  // The first repeat comes at 0.40 s, the next is not due until 0.55 s.
  hold(0.2f);  // 0.52 s held
  EXPECT_EQ(steps(), 2);
  // Repeats at 0.55 s and 0.70 s fall in this stretch; the one at 0.85 s does not.
  hold(0.3f);  // 0.82 s held: two more, 0.15 s apart
  EXPECT_EQ(steps(), 4);

  stick(0.0f, 0.0f);
  hold(0.1f);
  stick(0.0f, 0.8f);
  frame();
  EXPECT_EQ(steps(), 5) << "a new push moves at once";
}

TEST_F(Focus, EscapeAndTheEastButtonAskToGoBack) {
  int backs = 0;
  ui.backRequested.addListener([&] { ++backs; });
  tap(eng::keys::ESCAPE);
  EXPECT_EQ(backs, 1) << "with no control on the screen too";
  pad(eng::GamepadButton::East, true);
  // East stays down over both frames, so the count goes from 1 to 2 and no further.
  frame();
  frame();
  EXPECT_EQ(backs, 2) << "once per press";
}

TEST_F(Focus, TheOutlineShowsOnlyWithTheFocusAndGrowsWithTheScreen) {
  button("Play", {0.0f, 0.0f});
  frame();
  // Drawn before anything sets the focus, this list is the baseline without an outline.
  eng::DrawList hidden;
  ui.draw(hidden);

  auto outlineExtent = [&](eng::Vec2 screen) {
    ui.setScreenSize(screen);
    ui.focus().setFocus(byName["Play"]);
    eng::DrawList list;
    ui.draw(list);
    EXPECT_GT(list.commands().size(), hidden.commands().size());
    // How far the outline reaches beyond the button's rectangle, pixels.
    eng::Bounds r = byName["Play"]->get<eng::UiRect>()->screenRect();
    // Measures to the left only: at 1280 x 720 the button's left edge is at 580, so a point at x =
    // 574 gives 6. Points further right give negative values, which the start at zero drops.
    float reach = 0.0f;
    for (const eng::DrawCommand& c : list.commands())
      for (eng::Vec2 p : c.points) reach = std::max(reach, r.min.x - p.x);
    return reach;
  };
  float small = outlineExtent({1280.0f, 720.0f});
  float large = outlineExtent({3840.0f, 2160.0f});
  EXPECT_GE(small, 6.0f) << "visible at a small screen";
  // The second screen is three times as large each way, yet the outline only doubles.
  EXPECT_NEAR(large / small, 2.0f, 0.01f) << "as thick, for the eye, at a large one";
}

}  // namespace
}  // namespace fftest
