// The input path switch: the per-world flag, the search for input components (repeated while there is
// none), the probe of the classic queries, and the flag shared through a movement record.

#include <memory>

#include "body/ragdoll_creature_movement.h"
#include "control/follow_mouse.h"
#include "control/grab.h"
#include "control/input_system_switcher.h"
#include "control_fixture.h"
#include "engine/input/input.h"

namespace fftest {
namespace {

using ff::InputSystemSwitcher;

class ControlInputSwitch : public ControlTest {};

/// An input component that does not read the flag itself, so only the switcher's pushes reach it.
class PathProbe : public eng::Component, public ff::IInputSystem {
 public:
  bool flag = false;
  // Counts calls, not changes, so a push repeated every frame would show.
  int pushes = 0;
  bool UseNewInputSystem() const override { return flag; }
  void SetUseNewInputSystem(bool b) override {
    flag = b;
    ++pushes;
  }
};

TEST_F(ControlInputSwitch, FlagIsPerWorldAndStartsOnTheTouchPath) {
  // A second world with the flag untouched shows that the flag is not shared by the whole process.
  eng::World other;
  EXPECT_FALSE(InputSystemSwitcher::UseNewInputSystem(world));
  InputSystemSwitcher::SetUseNewInputSystem(world, true);
  EXPECT_TRUE(InputSystemSwitcher::UseNewInputSystem(world));
  EXPECT_FALSE(InputSystemSwitcher::UseNewInputSystem(other));
}

TEST_F(ControlInputSwitch, SearchRepeatsEveryFrameUntilAnInputComponentExists) {
  auto& switcher = make("Switcher").add<InputSystemSwitcher>();
  // The world's flag changes at once, while actualUseNewInputSystem follows just after a component
  // has been found and given the value.
  InputSystemSwitcher::SetUseNewInputSystem(world, true);
  step(3);
  EXPECT_FALSE(switcher.actualUseNewInputSystem);  // nothing found: not pushed yet

  auto& probe = make("Probe").add<PathProbe>();
  step();
  EXPECT_TRUE(probe.flag);
  EXPECT_TRUE(switcher.actualUseNewInputSystem);
  step(2);
  EXPECT_EQ(probe.pushes, 1);  // pushed once per change

  // A component made later copies the flag itself at creation.
  auto& grab = make("Hand").add<ff::Grab>();
  // No step lies between add and this check, so the value cannot have come from a push during a
  // frame.
  EXPECT_TRUE(grab.UseNewInputSystem());
}

TEST_F(ControlInputSwitch, FindVisitsRootsInOrderDepthFirstAndSkipsInactiveEntities) {
  eng::Entity& a = make("A");
  auto& a1 = make("A1", {}, &a).add<ff::FollowMouse>();
  eng::Entity& hidden = make("Hidden", {}, &a);
  hidden.add<ff::FollowMouse>();
  hidden.setActive(false);
  auto& a2 = make("A2", {}, &a).add<ff::Grab>();
  a2.setEnabled(false);  // switched-off components still count
  auto& b = make("B").add<ff::FollowMouse>();

  // Expected order is A1, A2, B: the children of A come before the next root, and Hidden's
  // component is left out.
  auto found = InputSystemSwitcher::Find<ff::IInputSystem>(world);
  ASSERT_EQ(found.size(), 3u);
  // Find returns interface pointers, so the component address is converted to its IInputSystem
  // part before comparing.
  EXPECT_EQ(found[0], static_cast<ff::IInputSystem*>(&a1));
  EXPECT_EQ(found[1], static_cast<ff::IInputSystem*>(&a2));
  EXPECT_EQ(found[2], static_cast<ff::IInputSystem*>(&b));
}

TEST_F(ControlInputSwitch, ProbeMovesEverythingToTheActionPathWhereClassicQueriesAreOff) {
  struct Case {
    bool directQueries;
    bool actionPath;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.directQueries);
    ControlScene scene;
    auto& aim = scene.make("AimPoint").add<ff::FollowMouse>();
    // The classic queries have to be set before the switcher is added, since the probe's result is
    // checked straight after add, with no step between. The FollowMouse made earlier is there to
    // receive the new flag.
    scene.world.input().setDirectQueries(c.directQueries);
    eng::log::Capture log;
    auto& switcher = scene.make("Switcher").add<InputSystemSwitcher>();
    EXPECT_EQ(InputSystemSwitcher::UseNewInputSystem(scene.world), c.actionPath);
    EXPECT_EQ(aim.UseNewInputSystem(), c.actionPath);
    EXPECT_EQ(switcher.actualUseNewInputSystem, c.actionPath);
    EXPECT_EQ(log.contains("queries are switched off"), c.actionPath);
    EXPECT_EQ(log.contains("The old input system is not activated, so the InputSystemSwitcher switches all "
                           "assets to the new system"),
              c.actionPath);
  }
}

TEST_F(ControlInputSwitch, FightersNamingOneRecordShareItsFlag) {
  auto record = std::make_shared<ff::RagdollCreatureMovement>();
  Fighter a = fighter("A", {.x = -5.0f});
  Fighter b = fighter("B", {.x = 5.0f});
  // Both controllers now point to one record, replacing what each was created with, so a flag
  // written through either is read by both.
  a.move().movement = record;
  b.move().movement = record;
  make("Switcher").add<InputSystemSwitcher>();
  InputSystemSwitcher::SetUseNewInputSystem(world, true);
  step();
  EXPECT_TRUE(record->useNewInputSystem);
  EXPECT_TRUE(b.controller->UseNewInputSystem());
  // Written through B and read through A: the flag lives in the record, not in the controller.
  b.controller->SetUseNewInputSystem(false);
  EXPECT_FALSE(a.controller->UseNewInputSystem());
}

TEST_F(ControlInputSwitch, ControllerCopiesTheWorldsFlagIntoItsRecordAtCreation) {
  // The flag is set before the fighter is made; the test adds no switcher and runs no step, so the
  // controller itself has to copy it.
  InputSystemSwitcher::SetUseNewInputSystem(world, true);
  Fighter f = fighter("A");
  EXPECT_TRUE(f.move().movement->useNewInputSystem);
  EXPECT_TRUE(f.controller->UseNewInputSystem());
}

}  // namespace
}  // namespace fftest
