// Buttons and toggles bound to operations in data, refused bindings, and toggle groups.

#include <gtest/gtest.h>

#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "support/recorder.h"
#include "support/temp_dir.h"
#include "ui_test_world.h"
#include "support/case_name.h"

namespace fftest {
namespace {

/// The scene's UI: a menu object with operations, a button and a toggle bound to them.
std::string menuScene(const std::string& playBinding) {
  // The order of entities and components is relied on elsewhere: the refused-binding test spells
  // out the path to Play's Button by index. The toggle starts on, so its first click sends off.
  // playBinding is pasted in as it stands and must be one complete JSON object.
  return R"({"entities": [{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
    {"name": "Menu", "components": [{"type": "TestRecorder", "label": "menu"}]},
    {"name": "Play", "components": [{"type": "UiRect", "sizeOffset": [200, 80]}, {"type": "Image"},
        {"type": "Button", "onClick": [)" +
         playBinding + R"(]}]},
    {"name": "Sound", "components": [{"type": "UiRect", "anchoredPosition": [0, -200], "sizeOffset": [80, 80]},
        {"type": "Image"},
        {"type": "Toggle", "on": true, "onValueChanged": [
            {"target": "Canvas/Menu", "component": "TestRecorder", "operation": "SetFlag"}]}]}]}]})";
}

const char* PING = R"({"target": "Canvas/Menu", "component": "TestRecorder", "operation": "Ping"})";

// Keeps the order of the markers and matches by substring. A marker that contains two of the words
// is added twice, so pass words that do not occur together.
Markers only(const Markers& all, std::initializer_list<const char*> words) {
  Markers out;
  for (const std::string& m : all)
    for (const char* w : words)
      if (m.find(w) != std::string::npos) out.push_back(m);
  return out;
}

class BoundControls : public ::testing::Test {
 protected:
  void SetUp() override {}
  void click(eng::World& world, eng::Vec2 at) {
    eng::InputEvent e;
    e.position = at;
    // The move comes first so that the pointer is already over the control when it goes down.
    for (auto kind : {eng::InputEvent::Kind::PointerMove, eng::InputEvent::Kind::PointerDown}) {
      e.kind = kind;
      world.input().feed(e);
    }
    // Press and release are handled in separate frames, as they would be with a real pointer.
    world.frame(0.02f);
    e.kind = eng::InputEvent::Kind::PointerUp;
    world.input().feed(e);
    world.frame(0.02f);
  }
  TempDir dir;
};

TEST_F(BoundControls, AClickCallsTheBoundOperationAndAToggleSendsItsFlag) {
  dir.write("scenes/Menu.json", menuScene(PING));
  Markers markers;  // outlives the world, whose recorders write into it to the end
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  ASSERT_TRUE(world.scenes().loadSceneNow("Menu"));
  world.ui().setScreenSize(1280, 720);
  attachMarkers(world, markers);
  // On a 1280 x 720 screen, (640, 360) is the middle, where Play sits. Sound has an anchored y of
  // -200, and y points up in the layout, so it is found 200 pixels lower, at (640, 560).
  click(world, {640, 360});
  click(world, {640, 560});
  click(world, {640, 560});
  click(world, {20, 20});  // nothing there
  EXPECT_EQ(only(markers, {"ping", "flag"}), (Markers{"menu:ping", "menu:flag-off", "menu:flag-on"}));

  // The same bindings run when code clicks.
  world.findFirst<eng::Button>()->click();
  // Counts both pings so far, one from the mouse and one from the call above.
  EXPECT_EQ(only(markers, {"ping"}).size(), 2u);
}

TEST_F(BoundControls, AFixedArgumentReplacesTheControlsValue) {
  dir.write(
      "scenes/Menu.json",
      menuScene(R"({"target": "Canvas/Menu", "component": "TestRecorder", "operation": "SetFlag", "argument": true})"));
  Markers markers;
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  ASSERT_TRUE(world.scenes().loadSceneNow("Menu"));
  attachMarkers(world, markers);
  // A button click has no flag of its own to send, so the "flag-on" marker can only come from the
  // argument in the binding.
  world.findFirst<eng::Button>()->click();
  EXPECT_EQ(only(markers, {"flag"}), (Markers{"menu:flag-on"}));
}

TEST_F(BoundControls, AGoneTargetIsLoggedNotCalled) {
  dir.write("scenes/Menu.json", menuScene(PING));
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  ASSERT_TRUE(world.scenes().loadSceneNow("Menu"));
  // The target existed when the scene was loaded, so the binding was accepted; it is the click
  // that has to notice that the entity has gone.
  world.destroy(*world.findByName("Canvas/Menu"));
  world.frame(0.02f);
  eng::log::Capture capture;
  world.findFirst<eng::Button>()->click();
  EXPECT_TRUE(capture.contains("TestRecorder.Ping on \"Canvas/Menu\" not called")) << capture.text();
}

struct BadBinding {
  const char* label;
  const char* binding;
  // Empty when the error belongs to the binding as a whole, such as an unknown key; otherwise the
  // field at fault, such as "/target".
  const char* path;  // below the binding's own path
  // Only a part of the message, looked up as a substring.
  const char* expected;
};
FFTEST_PRINTS_AS_LABEL(BadBinding)

const BadBinding BAD_BINDINGS[] = {
    {"dangling target", R"({"target": "Canvas/Missing", "component": "TestRecorder", "operation": "Ping"})", "/target",
     "names no entity of this file (\"Canvas/Missing\"); expected an entity with a TestRecorder component"},
    {"target without the component", R"({"target": "Canvas/Play", "component": "TestRecorder", "operation": "Ping"})",
     "/target", "\"Canvas/Play\" is not an entity with a TestRecorder component"},
    {"unknown component", R"({"target": "Canvas/Menu", "component": "StartMenu", "operation": "Ping"})", "/component",
     "expected a registered component type, found the string \"StartMenu\""},
    {"unknown operation", R"({"target": "Canvas/Menu", "component": "TestRecorder", "operation": "Play"})",
     "/operation", "expected an operation of TestRecorder (one of Ping, SetFlag), found the string \"Play\""},
    {"missing operation", R"({"target": "Canvas/Menu", "component": "TestRecorder"})", "",
     "expected a binding with \"operation\""},
    {"unknown key", R"({"target": "Canvas/Menu", "component": "TestRecorder", "operation": "Ping", "when": 1})", "",
     "(not \"when\")"},
    {"bad argument", R"({"target": "Canvas/Menu", "component": "TestRecorder", "operation": "Ping", "argument": {}})",
     "/argument", "expected true/false, a number, a string or [x, y], found an object"},
};

class RefusedBindings : public BoundControls, public ::testing::WithParamInterface<BadBinding> {};

TEST_P(RefusedBindings, RefuseTheFileNamingTheBinding) {
  const BadBinding& bad = GetParam();
  dir.write("scenes/Menu.json", menuScene(bad.binding));
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("Menu"));
  const std::string& text = capture.text();
  // Follows menuScene by index: entity 0 is Canvas, child 1 is Play, component 2 is its Button and
  // onClick/0 the binding. The closing colon makes the match exact, so an error reported at
  // "/onClick/0/target:" does not pass for one at "/onClick/0:".
  std::string at = dir.file("scenes/Menu.json") + ": /entities/0/children/1/components/2/onClick/0" + bad.path + ":";
  EXPECT_NE(text.find(at), std::string::npos) << text;
  EXPECT_NE(text.find(bad.expected), std::string::npos) << text;
  // One bad binding gives one log line, without follow-up errors from the rest of the load.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  // The refusal covers the whole scene: the entities whose data is in order are not left behind
  // either.
  EXPECT_TRUE(world.roots().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedBindings, ::testing::ValuesIn(BAD_BINDINGS), fftest::CaseName{});

class ToggleGroups : public ::testing::Test {
 protected:
  ToggleGroups() {
    group = &w.world.create("Group", &w.canvasEntity).add<eng::ToggleGroup>();
    for (int i = 0; i < 3; ++i) {
      // The offsets come out as -200, 0 and 200 from the middle of the canvas, which gives the x
      // positions 440, 640 and 840 that click() aims at.
      eng::Entity& e = w.panel("T" + std::to_string(i), nullptr, {0.5f, 0.5f}, {i * 200.0f - 200.0f, 0}, {100, 100});
      auto& t = e.add<eng::Toggle>();
      t.setGroup(group);
      // Added after setGroup, so the list holds only changes from this point on. The index is
      // captured by value because the loop variable is gone when the listener runs.
      t.addChangeListener([this, i](bool on) { changes.push_back("T" + std::to_string(i) + (on ? " on" : " off")); });
      toggles.push_back(&t);
    }
  }
  /// Clicks toggle i with the mouse (they sit at x = 440, 640, 840).
  void click(int i) {
    eng::Vec2 at{440.0f + 200.0f * i, 360.0f};
    w.move(0, at);
    w.down(0, at);
    w.frame();
    w.up(0, at);
    w.frame();
  }
  std::vector<bool> states() const {
    std::vector<bool> out;
    for (auto* t : toggles) out.push_back(t->isOn());
    return out;
  }

  UiWorld w;
  eng::ToggleGroup* group;
  // Borrowed pointers in creation order; the entities belong to the world. One must not be used
  // once its entity has been destroyed.
  std::vector<eng::Toggle*> toggles;
  std::vector<std::string> changes;
};

TEST_F(ToggleGroups, StartWithOneOnAndTurningAnotherOnTurnsTheFirstOff) {
  w.frame();  // the group starts: with none on, the first comes on
  EXPECT_EQ(states(), (std::vector<bool>{true, false, false}));
  click(2);
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  click(2);  // the last one on cannot be switched off
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  // The toggle that gives way reports before the one that was clicked, and the second click on T2
  // leaves no entry because nothing changed.
  EXPECT_EQ(changes, (std::vector<std::string>{"T0 on", "T0 off", "T2 on"}));
  EXPECT_EQ(group->activeToggles(), (std::vector<eng::Toggle*>{toggles[2]}));
}

TEST_F(ToggleGroups, AllowingNoneLetsTheLastOneGoAndQuietChangesTellNobody) {
  // Set before the first frame, since that is when the group would otherwise switch its first
  // toggle on.
  group->allowNone = true;
  w.frame();
  EXPECT_FALSE(group->anyOn());
  toggles[1]->setOn(true);
  toggles[1]->setOn(false);
  EXPECT_FALSE(group->anyOn());
  toggles[0]->setOnQuietly(true);
  toggles[2]->setOnQuietly(true);
  // Quiet changes still obey the group: switching T2 on took T0 off. Neither shows up in the list
  // of changes, which ends with T1.
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(changes, (std::vector<std::string>{"T1 on", "T1 off"}));
}

TEST_F(ToggleGroups, AnInactiveToggleIsOutsideTheGroup) {
  w.frame();
  toggles[1]->entity().setActive(false);
  toggles[1]->setOn(true);  // not in the group while inactive: T0 stays on
  EXPECT_EQ(states(), (std::vector<bool>{true, true, false}));
  toggles[1]->entity().setActive(true);
  toggles[2]->setOn(true);  // back in: both others go off
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));

  w.world.destroy(toggles[2]->entity());
  w.frame();
  // From here on toggles[2] must not be read, so the checks ask the group instead of calling
  // states(), which goes through all three pointers.
  EXPECT_EQ(group->members(), (std::vector<eng::Toggle*>{toggles[0], toggles[1]}));
  toggles[0]->setOn(true);
  EXPECT_EQ(group->activeToggles(), (std::vector<eng::Toggle*>{toggles[0]}));
}

TEST_F(ToggleGroups, TheCheckmarkShowsTheFlag) {
  eng::Entity& mark = w.panel("Mark", &toggles[1]->entity(), {0.5f, 0.5f}, {}, {40, 40});
  toggles[1]->checkmark.reset(mark.get<eng::Image>());
  // T0 comes on as the group starts, so T1 is off and its mark has to be hidden.
  w.frame();
  EXPECT_FALSE(mark.get<eng::Image>()->visible);
  // The mark lies over the middle of T1, exactly where this click lands, and must not keep it from
  // reaching the toggle.
  click(1);
  EXPECT_TRUE(mark.get<eng::Image>()->visible);
  // T1 goes off here through the group and not by a click of its own, and the mark must follow
  // that too.
  click(0);
  EXPECT_FALSE(mark.get<eng::Image>()->visible);
}

}  // namespace
}  // namespace fftest
