// Scripted input: events reach the world in the frame whose game time reaches theirs, through the same
// path as live input; bad scripts are refused with one message.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

/// Writes down, at the game time of each update, what it saw go down.
class EdgeLog : public eng::Component {
 public:
  // One entry per thing seen, such as "0.50 d down", in the order of the frames and, within a
  // frame, of the checks in update().
  std::vector<std::string> seen;

 protected:
  void update() override {
    const eng::Input& in = world().input();
    char at[16];
    // Two decimals hide the small float error that builds up when many steps of 0.1 are added.
    std::snprintf(at, sizeof at, "%.2f", static_cast<double>(world().clock().time()));
    if (in.keyDown(eng::keys::letter('d'))) seen.push_back(std::string(at) + " d down");
    if (in.keyUp(eng::keys::letter('d'))) seen.push_back(std::string(at) + " d up");
    if (in.pointerDown(0)) seen.push_back(std::string(at) + " press " + std::to_string(int(in.pointerPosition().x)));
    if (in.gamepadButtonDown(2, eng::GamepadButton::South)) seen.push_back(std::string(at) + " pad south");
    if (in.mouseWheel() != 0.0f) seen.push_back(std::string(at) + " wheel " + std::to_string(int(in.mouseWheel())));
    // The null check is needed because the game time test adds no actions, so there is no "Jump"
    // to find.
    if (eng::Action* jump = in.action("Jump"); jump && jump->startedThisFrame())
      seen.push_back(std::string(at) + " jump");
  }
};

TEST(ScriptedInput, EventsArriveInTheFrameWhoseTimeReachesTheirs) {
  TempDir dir;
  // The list is out of time order on purpose: 0.7 comes after 1.0 and 1.1 stands last, and each
  // must still arrive at its own time. The two gamepad events share 1.2, so one frame has to take
  // in both.
  std::string file = dir.write("run.json", R"([
    {"t": 0.5, "type": "key", "key": "d", "down": true},
    {"t": 1.0, "type": "pointer", "x": 100, "y": 200, "down": true},
    {"t": 0.7, "type": "key", "key": "D", "down": false},
    {"t": 1.2, "type": "gamepad", "device": 2, "added": true},
    {"t": 1.2, "type": "gamepad", "device": 2, "button": "south", "down": true},
    {"t": 1.35, "type": "action", "action": "Jump", "value": 1},
    {"t": 1.1, "type": "wheel", "steps": -1}
  ])");
  eng::World world;
  std::string error;
  // Jump has no bindings, so the script's action event is what starts it.
  auto def = eng::parseActionSet(nlohmann::json::parse(R"({"maps": [{"name": "P", "actions": [{"name": "Jump"}]}]})"),
                                 "inline", error);
  ASSERT_TRUE(def) << error;
  world.input().actions().add(*def);
  ASSERT_TRUE(world.input().loadScript(file));
  auto& log = world.create("Log").add<EdgeLog>();
  // Fifteen frames of 0.1 s reach 1.5 s, past the last event at 1.35.
  for (int i = 0; i < 15; ++i) world.frame(0.1f);
  // An event waits for the first frame at or after its time: 1.35 is not reached at 1.30, so the
  // jump shows at 1.40.
  std::vector<std::string> expected = {"0.50 d down",   "0.70 d up",      "1.00 press 100",
                                       "1.10 wheel -1", "1.20 pad south", "1.40 jump"};
  EXPECT_EQ(log.seen, expected);
  // True once no scripted event is left to deliver.
  EXPECT_TRUE(world.input().scriptFinished());
}

TEST(ScriptedInput, TheTimeIsTheWorldsGameTime) {
  TempDir dir;
  std::string file = dir.write("run.json", R"([{"t": 1.0, "type": "key", "key": "d", "down": true}])");
  eng::World world;
  // Halves game time against the time passed to frame(). The event at 1.0 is due in the 20th
  // frame; counted in unscaled time it would come in the 10th and be logged as 0.50.
  world.clock().setTimeScale(0.5f);
  ASSERT_TRUE(world.input().loadScript(file));
  auto& log = world.create("Log").add<EdgeLog>();
  for (int i = 0; i < 25; ++i) world.frame(0.1f);  // 0.05 s of game time per frame
  EXPECT_EQ(log.seen, (std::vector<std::string>{"1.00 d down"}));
}

// One refused script: path starts with the event's position in the list, so "/0/key" is the key of
// the first event and "/" the whole document. The text in expected is part of the message, not all
// of it.
struct BadScript {
  const char* label;
  const char* json;
  const char* path;
  const char* expected;
};
FFTEST_PRINTS_AS_LABEL(BadScript)

const BadScript BAD_SCRIPTS[] = {
    {"not a list", R"({"t": 0})", "/", "expected a list of timed input events"},
    {"event not an object", R"([1])", "/0", "expected an event object, found the number 1"},
    {"missing time", R"([{"type": "quit"}])", "/0/t", "expected a number"},
    {"negative time", R"([{"t": -1, "type": "quit"}])", "/0/t", "expected a time of 0 or more seconds"},
    {"unknown type", R"([{"t": 0, "type": "touchpad"}])", "/0/type", "expected one of \"key\""},
    {"unknown key name", R"([{"t": 0, "type": "key", "key": "spacebar", "down": true}])", "/0/key",
     "expected a key name"},
    {"key without down", R"([{"t": 0, "type": "key", "key": "a"}])", "/0/down", "expected true or false"},
    {"pointer without y", R"([{"t": 0, "type": "pointer", "x": 3}])", "/0/y", "expected a number"},
    {"pointer bad button", R"([{"t": 0, "type": "pointer", "x": 3, "y": 4, "button": 5}])", "/0/button",
     "expected an integer from 0 to 2"},
    {"unknown event key", R"([{"t": 0, "type": "quit", "when": 1}])", "/0/when", "unknown key \"when\""},
    {"action value", R"([{"t": 0, "type": "action", "action": "Jump", "value": "yes"}])", "/0/value",
     "expected a number or a list of two numbers"},
    {"gamepad two forms", R"([{"t": 0, "type": "gamepad", "device": 0, "added": true, "button": "south"}])", "/0",
     "expected exactly one of"},
    {"gamepad bad axis", R"([{"t": 0, "type": "gamepad", "device": 0, "axis": "wheel", "value": 0}])", "/0/axis",
     "expected a gamepad axis name"},
    {"gamepad axis range", R"([{"t": 0, "type": "gamepad", "device": 0, "axis": "leftX", "value": 2}])", "/0/value",
     "expected a number from -1 to 1"},
    {"pointer beyond float", R"([{"t": 0, "type": "pointer", "x": 1e39, "y": 4}])", "/0/x",
     "expected a number from -1000000 to 1000000, found the number 1e+39"},
    {"time beyond any run", R"([{"t": 1e300, "type": "quit"}])", "/0/t", "expected a time of 0 or more seconds, up to"},
    {"action value beyond float", R"([{"t": 0, "type": "action", "action": "Jump", "value": [0, -1e39]}])", "/0/value",
     "expected a number or a list of two numbers, from -1000000 to 1000000"},
    {"wheel steps beyond a frame's", R"([{"t": 0, "type": "wheel", "steps": 101}])", "/0/steps",
     "expected a number from -100 to 100"},
    {"wheel without steps", R"([{"t": 0, "type": "wheel"}])", "/0/steps", "expected a number"},
    {"pointer id past 64 bits", R"([{"t": 0, "type": "pointer", "x": 1, "y": 1, "id": 18446744073709551615}])", "/0/id",
     "expected an integer from 0 to 1000"},
};

// Runs once for each row of BAD_SCRIPTS, so a new refusal needs a new row and no new code.
class RefusedScripts : public ::testing::TestWithParam<BadScript> {};

TEST_P(RefusedScripts, OneMessageNamingFilePathAndExpectation) {
  const BadScript& bad = GetParam();
  TempDir dir;
  std::string file = dir.write("bad.json", bad.json);
  eng::World world;
  // Has to exist before the load, since it collects the message written while the script is being
  // refused.
  eng::log::Capture capture;
  EXPECT_FALSE(world.input().loadScript(file));
  const std::string& text = capture.text();
  // The colon after the path keeps a shorter path from matching a longer one: "/0" must not be
  // found in a message about "/0/t".
  EXPECT_NE(text.find(file + ": " + bad.path + ":"), std::string::npos) << text;
  EXPECT_NE(text.find(bad.expected), std::string::npos) << text;
  // A script with a fault is reported with one message, counted by its line break.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // A refused script leaves no events waiting, so it counts as finished straight away.
  EXPECT_TRUE(world.input().scriptFinished());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedScripts, ::testing::ValuesIn(BAD_SCRIPTS), fftest::CaseName{});

TEST(ScriptedInput, AMissingFileIsNamed) {
  eng::World world;
  eng::log::Capture capture;
  // An unreadable file returns false like a bad one, and the message gives the path as it was
  // passed in and the reason, with no place inside the JSON.
  EXPECT_FALSE(world.input().loadScript("/nonexistent/run.json"));
  EXPECT_TRUE(capture.contains("/nonexistent/run.json: cannot be read")) << capture.text();
}

}  // namespace
}  // namespace fftest
