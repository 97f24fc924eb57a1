// Actions: phases from keys, sticks and composites, listener lifetimes, and action-map files (good and
// refused ones).

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "support/temp_dir.h"
#include "support/case_name.h"

namespace fftest {
namespace {

using eng::InputEvent;
using Kind = eng::InputEvent::Kind;

// Feeds made-up input events to a world, runs frames and compares the phases and values of actions
// with what their bindings should give. The Actions fixture parses the map below into the world's
// input; watch() turns listener calls into text lines in log, while key(), axis() and frame()
// supply events and advance time. The tests read an action after a frame() has followed the feed,
// and listeners must be attached before that frame to see its phases. The later tests load map
// files from a temporary directory and check that a refused file leaves one message and no maps
// behind.
const char* MAP = R"({"maps": [{"name": "Player", "actions": [
  {"name": "Jump", "type": "button", "bindings": ["key:space", "pad:south"]},
  {"name": "Move", "type": "vector", "bindings": [
      {"up": "key:w", "down": "key:s", "left": "key:a", "right": "key:d"}, "pad:leftStick"]},
  {"name": "Steer", "type": "value", "bindings": [{"negative": "key:left", "positive": "key:right"},
                                                  {"control": "pad:leftX", "deadzone": 0.5}]},
  {"name": "Fire", "type": "button", "pressPoint": 0.75, "bindings": ["pad:rightTrigger"]}
]}]})";

// Rounds to two decimals so that phases can be compared as exact strings: 0.70711 becomes "0.71".
// A negative zero would print as "-0.00" and fail to match "0.00".
std::string fmt(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  return buf;
}

// GoogleTest builds a new fixture object for each test, so no held key, listener or log line
// carries over from one test to the next.
class Actions : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto def = eng::parseActionSet(nlohmann::json::parse(MAP), "test.json", error);
    // A failed assertion here stops SetUp before the dereference below, and GoogleTest then skips
    // the test body, which relies on the actions being there.
    ASSERT_TRUE(def) << error;
    input.actions().add(*def);
  }

  /// Records every phase of `name` as "<phase>:<value>" or "<phase>:<x>,<y>".
  void watch(const std::string& name) {
    // Takes a bare action name such as "Jump" or one with its map in front, such as "Mouse/Next".
    eng::Action* a = input.action(name);
    ASSERT_NE(a, nullptr) << name;
    // Builds one listener per phase. The phase pointer may be copied into the listener because it
    // points to a string literal, and the captured fixture owns the world that calls it.
    auto note = [this](const char* phase) {
      return [this, phase](const eng::ActionContext& c) {
        bool vec = c.action->kind() == eng::ActionKind::Vector;
        // The entry uses the action's own name without its map, so watching "Mouse/Next" logs
        // "Next started:1.00".
        log.push_back(c.action->name() + " " + phase + ":" +
                      (vec ? fmt(c.vector.x) + "," + fmt(c.vector.y) : fmt(c.value)));
      };
    };
    a->onStarted(note("started"));
    a->onPerformed(note("performed"));
    a->onCanceled(note("canceled"));
  }

  void key(eng::KeyCode k, bool down) {
    InputEvent e;
    e.kind = down ? Kind::KeyDown : Kind::KeyUp;
    e.key = k;
    input.feed(e);
  }
  // Feeds the raw device reading. Dead zones, rescaling and the flip of the y axis are left to the
  // bindings under test.
  void axis(eng::GamepadAxis a, float v, int device = 0) {
    InputEvent e;
    e.kind = Kind::GamepadAxisMotion;
    e.device = device;
    e.axis = a;
    e.value = v;
    input.feed(e);
  }
  void frame() { world.frame(0.02f); }

  eng::World world;
  // Bound to the world's own input, so world has to stay declared above it: members are
  // initialised in declaration order.
  eng::Input& input = world.input();
  // Phases of all watched actions land here in call order, so one comparison also checks their
  // order and that nothing extra was reported.
  std::vector<std::string> log;
};

TEST_F(Actions, ButtonStartsAndPerformsOnPressAndCancelsOnRelease) {
  watch("Jump");
  eng::Action& jump = *input.action("Player/Jump");
  key(eng::keys::SPACE, true);
  frame();
  EXPECT_TRUE(jump.isActive());
  EXPECT_TRUE(jump.startedThisFrame());
  // No event is fed for this frame: the key stays held, but the start belongs to the frame before.
  frame();
  EXPECT_TRUE(jump.isActive());
  EXPECT_FALSE(jump.startedThisFrame());
  key(eng::keys::SPACE, false);
  frame();
  EXPECT_FALSE(jump.isActive());
  EXPECT_TRUE(jump.canceledThisFrame());
  // A tap inside one frame still runs the whole cycle.
  key(eng::keys::SPACE, true);
  key(eng::keys::SPACE, false);
  frame();
  // Two presses give the same three entries, the first spread over three frames and the second
  // within one. The frame in which the key was merely held adds none.
  std::vector<std::string> expected = {"Jump started:1.00", "Jump performed:1.00", "Jump canceled:0.00",
                                       "Jump started:1.00", "Jump performed:1.00", "Jump canceled:0.00"};
  EXPECT_EQ(log, expected);
}

// D alone gives (1, 0). With W the sum (1, 1) is scaled to length 1, so each part is 1/1.414 =
// 0.71. Letting go of D while W is held is a change and not an end, hence one start, three
// performances and one cancel.
TEST_F(Actions, DirectionKeysMakeANormalisedVectorPerformedOnEveryChange) {
  watch("Move");
  key('d', true);
  frame();
  key('w', true);
  frame();
  key('d', false);
  frame();
  key('w', false);
  frame();
  std::vector<std::string> expected = {"Move started:1.00,0.00", "Move performed:1.00,0.00", "Move performed:0.71,0.71",
                                       "Move performed:0.00,1.00", "Move canceled:0.00,0.00"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(input.action("Move")->vector(), (eng::Vec2{}));
}

TEST_F(Actions, SticksHaveADeadZoneAndReadWithYUp) {
  watch("Move");
  axis(eng::GamepadAxis::LeftX, 0.1f);  // inside the default dead zone of 0.15
  frame();
  EXPECT_TRUE(log.empty());
  // Centres x again so that the expected vector is purely vertical.
  axis(eng::GamepadAxis::LeftX, 0.0f);
  axis(eng::GamepadAxis::LeftY, -1.0f);  // devices report up as negative
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"Move started:0.00,1.00", "Move performed:0.00,1.00"}));
  // A vector action answers value() as well: 1 for the vector (0, 1).
  EXPECT_FLOAT_EQ(input.action("Move")->value(), 1.0f);
}

TEST_F(Actions, ValueActionsRescalePastTheirDeadZoneAndTheStrongestBindingWins) {
  // The rest of the range is stretched back to full: (0.75 - 0.5) / (1 - 0.5) = 0.5, and the sign
  // of the stick is kept, giving -0.5.
  axis(eng::GamepadAxis::LeftX, -0.75f);  // dead zone 0.5: halfway through what is left
  frame();
  eng::Action& steer = *input.action("Steer");
  EXPECT_FLOAT_EQ(steer.value(), -0.5f);
  // The binding with the larger magnitude is taken alone. Adding them up would give 1 - 0.5 = 0.5.
  key(eng::keys::RIGHT, true);  // +1 beats -0.5
  frame();
  EXPECT_FLOAT_EQ(steer.value(), 1.0f);
  // The stick has sent nothing new and still rests at -0.75, so its -0.5 shows again once the key
  // is up.
  key(eng::keys::RIGHT, false);
  frame();
  EXPECT_FLOAT_EQ(steer.value(), -0.5f);
}

TEST_F(Actions, TriggersPressAtTheirPressPoint) {
  watch("Fire");
  // Below the press point of 0.75 no phase fires, yet the value can be read, and 0.5 comes back
  // without rescaling.
  axis(eng::GamepadAxis::RightTrigger, 0.5f);
  frame();
  EXPECT_TRUE(log.empty());
  EXPECT_FLOAT_EQ(input.action("Fire")->value(), 0.5f);
  axis(eng::GamepadAxis::RightTrigger, 0.8f);
  frame();
  axis(eng::GamepadAxis::RightTrigger, 0.9f);  // no second performance while held
  frame();
  // A button performs once per press, unlike a vector, which performs on each change. The move
  // from 0.8 to 0.9 therefore leaves no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"Fire started:0.80", "Fire performed:0.80"}));
}

TEST_F(Actions, ListenersOfADestroyedOwnerAreDroppedAndRemovedOnesStaySilent) {
  eng::Entity& owner = world.create("Owner");
  auto& comp = owner.add<eng::Component>();
  int owned = 0, plain = 0;
  eng::Action& jump = *input.action("Jump");
  // The second argument ties the listener to the component, so destroying the entity has to remove
  // it without a call to removeListener().
  jump.onStarted([&](const eng::ActionContext&) { ++owned; }, &comp);
  // Without an owner the returned id is the handle for taking the listener off again.
  int id = jump.onStarted([&](const eng::ActionContext&) { ++plain; });
  key(eng::keys::SPACE, true);
  frame();
  EXPECT_EQ(owned, 1);
  EXPECT_EQ(plain, 1);

  world.destroy(owner);
  jump.removeListener(id);
  frame();  // the destroy happens at the end of this frame
  // Space is still held from the first press, so it must go up before it can start the action
  // anew. Listeners still attached would count to 2 here.
  key(eng::keys::SPACE, false);
  key(eng::keys::SPACE, true);
  frame();
  EXPECT_EQ(owned, 1);
  EXPECT_EQ(plain, 1);
  // Both listeners are gone from the action, not merely skipped when it fires.
  EXPECT_EQ(jump.listenerCount(), 0u);
}

// An event can set an action's value by name with no control involved, and the listeners see the
// same phases as for a key: 1 starts and performs, 0 cancels.
TEST_F(Actions, ScriptedValuesDriveActionsByName) {
  watch("Jump");
  InputEvent e;
  e.kind = Kind::Action;
  e.action = "Jump";
  e.value = 1.0f;
  input.feed(e);
  frame();
  e.value = 0.0f;
  input.feed(e);
  frame();
  EXPECT_EQ(log, (std::vector<std::string>{"Jump started:1.00", "Jump performed:1.00", "Jump canceled:0.00"}));
}

TEST_F(Actions, TheWheelPressesForOneFrameAndTheMousePositionIgnoresTouches) {
  std::string error;
  auto def = eng::parseActionSet(nlohmann::json::parse(R"({"maps": [{"name": "Mouse", "actions": [
      {"name": "Next", "bindings": ["mouse:wheelDown"]}, {"name": "Previous", "bindings": ["mouse:wheelUp"]},
      {"name": "Point", "type": "vector", "bindings": ["mouse:position"]}]}]})"),
                                 "mouse.json", error);
  ASSERT_TRUE(def) << error;
  // Joins the Player map from SetUp, so the names below carry "Mouse/" to say which map is meant.
  input.actions().add(*def);
  for (const char* name : {"Next", "Previous", "Point"}) watch(std::string("Mouse/") + name);
  // Each name has to survive the way from text to control and back unchanged.
  for (const char* text : {"mouse:wheelUp", "mouse:wheelDown", "mouse:position"}) {
    auto c = eng::parseControl(text);
    ASSERT_TRUE(c) << text;
    EXPECT_EQ(eng::controlName(*c), text);
  }
  InputEvent wheel;
  wheel.kind = Kind::MouseWheel;
  // Negative steps are wheelDown, which is bound to Next.
  wheel.value = -1.0f;
  input.feed(wheel);
  frame();
  EXPECT_TRUE(input.action("Mouse/Next")->startedThisFrame());
  // The wheel sends no release, so this frame without a wheel event is what cancels Next.
  frame();
  InputEvent touch;
  touch.kind = Kind::PointerDown;
  touch.pointerId = 1;
  touch.position = {30, 40};
  input.feed(touch);
  frame();
  InputEvent mouse;
  mouse.kind = Kind::PointerMove;
  // The pointer id keeps its default here, which counts as the mouse, whereas the touch above has
  // id 1.
  mouse.position = {200, 100};
  input.feed(mouse);
  frame();
  // No entry for Point at 30,40 shows that the touch was ignored, and none for Previous that the
  // wheel's direction counts. The position arrives in full, not normalised like the direction
  // keys.
  std::vector<std::string> expected = {"Next started:1.00", "Next performed:1.00", "Next canceled:0.00",
                                       "Point started:200.00,100.00", "Point performed:200.00,100.00"};
  EXPECT_EQ(log, expected);
}

TEST(ActionFiles, LoadsFromAFileIntoTheSharedSet) {
  TempDir dir;
  std::string file = dir.write("input/Player.json", MAP);
  eng::World world;
  ASSERT_TRUE(world.input().loadActions(file));
  EXPECT_NE(world.input().action("Player/Move"), nullptr);
  // An unknown action gives null, so callers have to check before they use the result.
  EXPECT_EQ(world.input().action("Player/Nope"), nullptr);
  EXPECT_EQ(world.input().action("Move")->kind(), eng::ActionKind::Vector);
}

// One refused file: path is the place inside the JSON, with list positions counted from 0, and
// expected is a fragment that the message must contain.
struct BadMap {
  const char* label;
  const char* json;
  const char* path;
  const char* expected;
};
FFTEST_PRINTS_AS_LABEL(BadMap)

const BadMap BAD_MAPS[] = {
    {"not an object", "[]", "/", "expected an object with \"maps\""},
    {"no maps", "{}", "/maps", "expected a list of action maps"},
    {"unknown top key", R"({"maps": [], "extra": 1})", "/extra", "unknown key \"extra\""},
    {"map without name", R"({"maps": [{"actions": []}]})", "/maps/0/name", "expected a map name"},
    {"bad type", R"({"maps": [{"name": "P", "actions": [{"name": "A", "type": "stick"}]}]})", "/maps/0/actions/0/type",
     "expected one of \"button\", \"value\", \"vector\", found the string \"stick\""},
    {"unknown control", R"({"maps": [{"name": "P", "actions": [{"name": "A", "bindings": ["key:spacebar"]}]}]})",
     "/maps/0/actions/0/bindings/0", "expected a control such as"},
    {"1D binding on a vector",
     R"({"maps": [{"name": "P", "actions": [{"name": "M", "type": "vector", "bindings": ["key:a"]}]}]})",
     "/maps/0/actions/0/bindings/0", "expected a two-dimensional binding"},
    {"composite part missing",
     R"({"maps": [{"name": "P", "actions": [{"name": "M", "type": "vector", "bindings": [{"up": "key:w"}]}]}]})",
     "/maps/0/actions/0/bindings/0/down", "expected a button control"},
    {"stick in a composite",
     R"({"maps": [{"name": "P", "actions": [{"name": "S", "type": "value",
        "bindings": [{"negative": "pad:leftStick", "positive": "key:d"}]}]}]})",
     "/maps/0/actions/0/bindings/0/negative", "expected a one-dimensional control"},
    {"dead zone out of range",
     R"({"maps": [{"name": "P", "actions": [{"name": "A", "bindings": [{"control": "pad:leftX", "deadzone": 1}]}]}]})",
     "/maps/0/actions/0/bindings/0/deadzone", "expected a number from 0 up to"},
    {"duplicate action", R"({"maps": [{"name": "P", "actions": [{"name": "A"}, {"name": "A"}]}]})",
     "/maps/0/actions/1/name", "a second action named \"A\""},
    {"duplicate map", R"({"maps": [{"name": "P"}, {"name": "P"}]})", "/maps/1/name", "a second map named \"P\""},
};

class RefusedActionMaps : public ::testing::TestWithParam<BadMap> {};

TEST_P(RefusedActionMaps, OneMessageNamingFilePathAndExpectation) {
  const BadMap& bad = GetParam();
  TempDir dir;
  std::string file = dir.write("input/Bad.json", bad.json);
  eng::World world;
  eng::log::Capture capture;
  EXPECT_FALSE(world.input().loadActions(file));
  const std::string& text = capture.text();
  // The colon after the path matters: without it "/maps" would also be found in a message about
  // "/maps/0/name".
  EXPECT_NE(text.find(file + ": " + bad.path + ":"), std::string::npos) << text;
  EXPECT_NE(text.find(bad.expected), std::string::npos) << text;
  // One line break means one message, so loading reports a single problem rather than a list of
  // them.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // A refused file adds nothing, not even the valid first map of the "duplicate map" case.
  EXPECT_TRUE(world.input().actions().maps().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedActionMaps, ::testing::ValuesIn(BAD_MAPS), fftest::CaseName{});

TEST(ActionFiles, BrokenJsonNamesTheFile) {
  TempDir dir;
  // The text ends inside the list. A syntax error has no place in the JSON to name, so the message
  // goes straight from the file to the reason, and the load returns false.
  std::string file = dir.write("input/Broken.json", "{\"maps\": [");
  eng::World world;
  eng::log::Capture capture;
  EXPECT_FALSE(world.input().loadActions(file));
  EXPECT_TRUE(capture.contains(file + ": not valid JSON")) << capture.text();
}

}  // namespace
}  // namespace fftest
