// The per-frame picture: edges last exactly one frame, stay the same through every call of that frame,
// and touches, mouse and gamepads keep their own state. Rumble reaches the motors of connected gamepads
// only, bounded, and does nothing where there are no motors.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"

namespace fftest {
namespace {

using eng::InputEvent;
using Kind = eng::InputEvent::Kind;

// Feeds hand-made events to a world's input and checks, frame by frame, what it answers about
// keys, pointers, the mouse, gamepads and rumble. The free functions build one event each, and the
// InputFrames fixture holds the world and advances it. State and edges are read after a frame has
// taken in the fed events; a frame without events then shows what lasts and what ends. KeyReader
// does its reading from inside a component's calls instead, and the key name test needs no world
// at all.
InputEvent key(Kind kind, eng::KeyCode k) {
  InputEvent e;
  e.kind = kind;
  e.key = k;
  return e;
}

// In these tests id 0 is the mouse and other ids are touches. The button number tells mouse
// buttons apart: 0 is left and 1 is middle.
InputEvent pointer(Kind kind, int id, eng::Vec2 at, int button = 0) {
  InputEvent e;
  e.kind = kind;
  e.pointerId = id;
  e.position = at;
  e.button = button;
  return e;
}

// Added and removed events are built without naming a button and simply carry the default.
InputEvent pad(Kind kind, int device, eng::GamepadButton b = eng::GamepadButton::South) {
  InputEvent e;
  e.kind = kind;
  e.device = device;
  e.gamepadButton = b;
  return e;
}

/// Reads the D key in every call of a frame.
class KeyReader : public eng::Component {
 public:
  std::vector<std::string> seen;

 protected:
  void fixedUpdate() override { read("fixed"); }
  void update() override { read("update"); }
  void lateUpdate() override { read("late"); }

 private:
  // Packs the three answers into fixed places, down, held and up, with "-" for no. "update:DH-"
  // means the key went down in this frame and is held.
  void read(const std::string& where) {
    const eng::Input& in = world().input();
    const eng::KeyCode d = eng::keys::letter('d');
    seen.push_back(where + ":" + (in.keyDown(d) ? "D" : "-") + (in.key(d) ? "H" : "-") + (in.keyUp(d) ? "U" : "-"));
  }
};

class InputFrames : public ::testing::Test {
 protected:
  eng::World world;
  eng::Input& input = world.input();
  void frame() { world.frame(0.02f); }
};

TEST_F(InputFrames, KeyEdgesLastOneFrameAndHoldBetween) {
  const eng::KeyCode d = eng::keys::letter('d');
  struct Step {
    const char* feed;  // "down", "up", "tap" (both in one frame) or ""
    bool down, held, up;
  };
  // The tap row is the special one: down and up are both reported although the key is no longer
  // held, so a press shorter than a frame is not lost.
  const Step steps[] = {
      {"down", true, true, false}, {"", false, true, false},   {"up", false, false, true},
      {"", false, false, false},   {"tap", true, false, true}, {"", false, false, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    // Copied into a std::string so that == compares the text and not the pointers.
    std::string f = s.feed;
    if (f == "down" || f == "tap") input.feed(key(Kind::KeyDown, d));
    if (f == "up" || f == "tap") input.feed(key(Kind::KeyUp, d));
    frame();
    EXPECT_EQ(input.keyDown(d), s.down) << "step " << i;
    EXPECT_EQ(input.key(d), s.held) << "step " << i;
    EXPECT_EQ(input.keyUp(d), s.up) << "step " << i;
    ++i;
  }
}

TEST_F(InputFrames, EveryCallOfAFrameSeesTheSameEdges) {
  auto& reader = world.create("Reader").add<KeyReader>();
  world.frame(0.02f);  // start() runs; nothing pressed
  // Drops what the reader wrote during the starting frame, so the list below begins with the
  // press.
  reader.seen.clear();
  input.feed(key(Kind::KeyDown, eng::keys::letter('d')));
  world.frame(0.04f);  // two fixed steps
  world.frame(0.02f);
  // The first frame gives two fixed steps, an update and a late update, each seeing the same down
  // edge. The second frame gives one of each, with the key merely held.
  std::vector<std::string> expected = {"fixed:DH-", "fixed:DH-",  "update:DH-", "late:DH-",
                                       "fixed:-H-", "update:-H-", "late:-H-"};
  EXPECT_EQ(reader.seen, expected);
}

TEST_F(InputFrames, TouchesDriveThePrimaryPointerAndEndAfterOneFrame) {
  // Gives the mouse a position first, which the primary pointer must return to once the touch is
  // over.
  input.feed(pointer(Kind::PointerMove, 0, {10, 10}));
  frame();
  EXPECT_EQ(input.pointerPosition(), (eng::Vec2{10, 10}));
  EXPECT_FALSE(input.pointerHeld(0));

  input.feed(pointer(Kind::PointerDown, 1, {100, 200}));
  frame();
  // An assertion rather than an expectation, because the next line reads element 0.
  ASSERT_EQ(input.touches().size(), 1u);
  EXPECT_EQ(input.touches()[0].phase, eng::TouchPhase::Began);
  EXPECT_TRUE(input.pointerDown(0));
  EXPECT_TRUE(input.pointerHeld(0));
  EXPECT_EQ(input.pointerPosition(), (eng::Vec2{100, 200}));

  // The delta is the way moved since the last frame: 110 - 100 = 10 and 190 - 200 = -10.
  input.feed(pointer(Kind::PointerMove, 1, {110, 190}));
  frame();
  EXPECT_EQ(input.touch(1)->phase, eng::TouchPhase::Moved);
  EXPECT_EQ(input.touch(1)->delta, (eng::Vec2{10, -10}));
  EXPECT_FALSE(input.pointerDown(0));
  // Without a new event the touch stays in the list, but its phase turns to Stationary and its
  // delta to zero.
  frame();
  EXPECT_EQ(input.touch(1)->phase, eng::TouchPhase::Stationary);
  EXPECT_EQ(input.touch(1)->delta, (eng::Vec2{}));

  // The ended touch stays for this one frame so that its release can be seen, and is gone in the
  // next.
  input.feed(pointer(Kind::PointerUp, 1, {110, 190}));
  frame();
  EXPECT_EQ(input.touch(1)->phase, eng::TouchPhase::Ended);
  EXPECT_TRUE(input.pointerUp(0));
  EXPECT_FALSE(input.pointerHeld(0));
  frame();
  EXPECT_TRUE(input.touches().empty());
  EXPECT_EQ(input.pointerPosition(), (eng::Vec2{10, 10}));  // back to the mouse
}

TEST_F(InputFrames, MouseButtonsAreSeparateAndThePointerListShowsEveryPointer) {
  input.feed(pointer(Kind::PointerDown, 0, {5, 5}, 1));
  input.feed(pointer(Kind::PointerDown, 2, {50, 60}));
  frame();
  EXPECT_TRUE(input.pointerDown(1));
  EXPECT_TRUE(input.pointerHeld(0));  // the touch, not the middle button
  // state() keeps the mouse's own buttons, while pointerHeld(0) above also answers for a touch.
  EXPECT_FALSE(input.state().mouseHeld(0));
  // The mouse comes first in the list even though its left button is up, followed by the touch.
  auto pointers = input.pointers();
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(pointers[0].id, 0);
  EXPECT_FALSE(pointers[0].held);  // the UI's mouse press is the left button only
  EXPECT_EQ(pointers[1].id, 2);
  EXPECT_TRUE(pointers[1].pressed);
}

TEST_F(InputFrames, TheMouseAloneAnswersItsOwnQueriesAndTheWheelCountsOneFrame) {
  EXPECT_FALSE(input.mousePosition().has_value()) << "no mouse before its first event";
  input.feed(pointer(Kind::PointerDown, 1, {30, 40}));  // a touch presses "button 0" but not the mouse
  frame();
  EXPECT_TRUE(input.pointerDown(0));
  EXPECT_FALSE(input.mouseButtonDown(0));
  EXPECT_FALSE(input.mousePosition().has_value());

  // With id 0 this is the mouse's left button, so the mouse queries answer from here on.
  input.feed(pointer(Kind::PointerDown, 0, {5, 6}));
  InputEvent wheel;
  wheel.kind = Kind::MouseWheel;
  wheel.value = -2.0f;
  input.feed(wheel);
  input.feed(wheel);
  frame();
  EXPECT_TRUE(input.mouseButtonDown(0));
  EXPECT_TRUE(input.mouseButtonHeld(0));
  EXPECT_EQ(input.mousePosition(), (eng::Vec2{5, 6}));
  EXPECT_FLOAT_EQ(input.mouseWheel(), -4.0f) << "the steps of a frame add up";
  // The button is a state and stays held, whereas the wheel is a sum per frame and falls back to
  // zero.
  frame();
  EXPECT_FALSE(input.mouseButtonDown(0));
  EXPECT_TRUE(input.mouseButtonHeld(0));
  EXPECT_FLOAT_EQ(input.mouseWheel(), 0.0f);

  wheel.value = 1e6f;  // a frame gathers at most MAX_WHEEL_STEPS
  input.feed(wheel);
  frame();
  EXPECT_FLOAT_EQ(input.mouseWheel(), eng::MAX_WHEEL_STEPS);
  // Takes effect at once, without a frame in between. No release was fed, so it is the switch that
  // turns the answers to zero, false and empty.
  input.setDirectQueries(false);
  EXPECT_FLOAT_EQ(input.mouseWheel(), 0.0f);
  EXPECT_FALSE(input.mouseButtonHeld(0));
  EXPECT_FALSE(input.mousePosition().has_value());
}

TEST_F(InputFrames, GamepadsKeepTheirOwnButtonsAndForgetEverythingWhenRemoved) {
  input.feed(pad(Kind::GamepadAdded, 3));
  input.feed(pad(Kind::GamepadButtonDown, 7, eng::GamepadButton::Start));  // unknown pads appear by use
  InputEvent axis;
  axis.kind = Kind::GamepadAxisMotion;
  axis.device = 3;
  axis.axis = eng::GamepadAxis::LeftX;
  // Beyond the range of an axis, and read back below as 1.
  axis.value = 1.5f;
  input.feed(axis);
  frame();
  EXPECT_EQ(input.gamepads(), (std::vector<int>{3, 7}));
  EXPECT_TRUE(input.gamepadButtonDown(7, eng::GamepadButton::Start));
  EXPECT_FALSE(input.gamepadButton(3, eng::GamepadButton::Start));
  EXPECT_FLOAT_EQ(input.gamepadAxis(3, eng::GamepadAxis::LeftX), 1.0f);

  // Start was still held on this pad. Its removal gives an up edge for one frame, so code waiting
  // for the release gets it although the pad is no longer connected.
  input.feed(pad(Kind::GamepadRemoved, 7));
  frame();
  EXPECT_FALSE(input.gamepadConnected(7));
  EXPECT_TRUE(input.gamepadButtonUp(7, eng::GamepadButton::Start));
  EXPECT_EQ(input.state().gamepadsRemoved(), (std::vector<int>{7}));
  frame();
  EXPECT_EQ(input.gamepads(), (std::vector<int>{3}));
  EXPECT_TRUE(input.state().gamepadsRemoved().empty());
}

TEST_F(InputFrames, WithoutMotorsRumbleDoesNothing) {
  input.feed(pad(Kind::GamepadAdded, 3));
  // The pad is connected by now, so the false below comes from the lack of motors and not from an
  // unknown device.
  frame();
  EXPECT_FALSE(input.rumble(3, 1.0f, 1.0f, 0.5f)) << "headless, or no window: nothing to drive";
  EXPECT_EQ(input.rumbleAll(1.0f, 1.0f, 0.5f), 0);
}

TEST_F(InputFrames, RumbleReachesConnectedGamepadsOnlyAndIsBounded) {
  struct Call {
    int device;
    float low, high, seconds;
  };
  std::vector<Call> calls;
  bool hasMotors = true;
  // Stands in for the motors and writes down what reaches them. It holds references to calls and
  // hasMotors, which live in this test, and the empty function set at the end replaces it before
  // they go.
  input.setRumbleMotors([&](int device, float low, float high, float seconds) {
    calls.push_back({device, low, high, seconds});
    return hasMotors;
  });
  input.feed(pad(Kind::GamepadAdded, 3));
  input.feed(pad(Kind::GamepadAdded, 5));
  frame();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int device;
    float low, high, seconds;
    bool called;
    // Stays empty in rows where no call is expected, since the loop moves on before reading it.
    Call sent;
  };
  // The clamped row asks for 3, -1 and 99 seconds and must arrive as 1, 0 and the longest time
  // allowed. A NaN strength becomes 0, and the other motor still runs.
  const Case cases[] = {
      {"as asked", 3, 0.4f, 0.7f, 0.2f, true, {3, 0.4f, 0.7f, 0.2f}},
      {"clamped", 5, 3.0f, -1.0f, 99.0f, true, {5, 1.0f, 0.0f, eng::MAX_RUMBLE_SECONDS}},
      {"NaN reads as nothing", 3, nan, 0.5f, 0.1f, true, {3, 0.0f, 0.5f, 0.1f}},
      {"nothing to feel", 3, 0.0f, 0.0f, 0.3f, false, {}},
      {"no time", 3, 1.0f, 1.0f, 0.0f, false, {}},
      {"an unknown device", 9, 1.0f, 1.0f, 0.3f, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each row from an empty list, so the size below counts this row's calls alone.
    calls.clear();
    EXPECT_EQ(input.rumble(c.device, c.low, c.high, c.seconds), c.called);
    ASSERT_EQ(calls.size(), c.called ? 1u : 0u);
    if (!c.called) continue;
    EXPECT_EQ(calls[0].device, c.sent.device);
    EXPECT_FLOAT_EQ(calls[0].low, c.sent.low);
    EXPECT_FLOAT_EQ(calls[0].high, c.sent.high);
    EXPECT_FLOAT_EQ(calls[0].seconds, c.sent.seconds);
  }
  calls.clear();
  // The result is the number of gamepads that rumbled, here pads 3 and 5.
  EXPECT_EQ(input.rumbleAll(0.5f, 0.5f, 0.1f), 2);
  EXPECT_EQ(calls.size(), 2u);
  // A device without rumble answers false and nothing else happens.
  hasMotors = false;
  EXPECT_FALSE(input.rumble(3, 0.5f, 0.5f, 0.1f));
  // Both pads are connected, but their motors answer false, so neither is counted.
  EXPECT_EQ(input.rumbleAll(0.5f, 0.5f, 0.1f), 0);
  input.setRumbleMotors({});
  EXPECT_FALSE(input.rumble(3, 0.5f, 0.5f, 0.1f));
}

TEST_F(InputFrames, SwitchedOffDirectQueriesSayWhy) {
  input.feed(key(Kind::KeyDown, eng::keys::letter('t')));
  frame();
  std::string error;
  EXPECT_TRUE(input.probeKeyDown(eng::keys::letter('t'), error));
  EXPECT_TRUE(error.empty());

  // No frame runs after this, so the key's down edge is still current and the false answer comes
  // from the switch alone.
  input.setDirectQueries(false);
  EXPECT_FALSE(input.probeKeyDown(eng::keys::letter('t'), error));
  EXPECT_NE(error.find("switched off"), std::string::npos);
  EXPECT_FALSE(input.key(eng::keys::letter('t')));
  // The switch silences the direct queries, not the tracking: the state underneath still has the
  // key held.
  EXPECT_TRUE(input.state().keyHeld(eng::keys::letter('t')));
}

TEST(ControlNames, KeyNamesRoundTripAndMatchTheBackendsCodes) {
  struct Case {
    const char* name;
    eng::KeyCode code;
  };
  // Letters and digits use their own character as code, with capitals mapped to the small letter,
  // and "return" and "enter" are two names for one key.
  const Case cases[] = {{"d", 'd'},
                        {"D", 'd'},
                        {"7", '7'},
                        {"space", eng::keys::SPACE},
                        {"return", eng::keys::RETURN},
                        {"enter", eng::keys::RETURN},
                        {"escape", eng::keys::ESCAPE},
                        {"left", eng::keys::LEFT},
                        {"up", eng::keys::UP},
                        {"lshift", eng::keys::LEFT_SHIFT}};
  for (const Case& c : cases) {
    auto k = eng::keyFromName(c.name);
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(*k, c.code) << c.name;
    // Compares codes and not names, because two names can share a code: "D" and "d" cannot both
    // come back as they were written.
    EXPECT_EQ(eng::keyFromName(eng::keyName(*k)), k) << c.name;
  }
  EXPECT_FALSE(eng::keyFromName("spacebar"));
  EXPECT_FALSE(eng::keyFromName(""));
  EXPECT_EQ(eng::gamepadButtonFromName("leftShoulder"), eng::GamepadButton::LeftShoulder);
  EXPECT_EQ(eng::gamepadAxisName(eng::GamepadAxis::RightTrigger), "rightTrigger");
}

}  // namespace
}  // namespace fftest
