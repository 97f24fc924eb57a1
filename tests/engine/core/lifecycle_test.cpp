// The frame order and the component lifecycle.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world_system.h"
#include "support/recorder.h"

namespace fftest {
namespace {

using eng::Entity;
using eng::World;

class Lifecycle : public ::testing::Test {
 protected:
  Markers markers;  // outlives the world, whose teardown still reports
  World world;

  // On an active entity add() runs awake and onEnable before out is set, so neither leaves a
  // marker. On an inactive one both are put off until activation, by which time out is set and
  // they are recorded.
  Recorder& addRecorder(Entity& e, const std::string& label) {
    auto& r = e.add<Recorder>();
    r.out = &markers;
    r.label = label;
    return r;
  }
};

TEST_F(Lifecycle, OneFrameRunsFixedStepsThenUpdateThenRoutinesThenLate) {
  Entity& e = world.create("a");
  auto& r = e.add<Recorder>();
  r.out = &markers;  // attached after awake and onEnable ran
  // The routine takes its recorder as a parameter, which the coroutine frame keeps. A capture
  // would live in the temporary lambda and be gone by the first resume.
  r.startRoutine([](Recorder& self) -> eng::Routine {
    for (;;) {
      co_await eng::nextFrame();
      self.mark("routine");
    }
  }(r));
  markers.clear();

  world.frame(0.05f);  // 0.05 s at the default 0.02 s step: two fixed steps, 0.01 s carried over
  // Start comes once, ahead of even the fixed steps of the first frame.
  EXPECT_EQ(markers, (Markers{"r:start", "r:fixed", "r:fixed", "r:update", "r:routine", "r:late"}));
  markers.clear();
  world.frame(0.01f);  // the carried 0.01 s completes a third step
  EXPECT_EQ(markers, (Markers{"r:fixed", "r:update", "r:routine", "r:late"}));
  EXPECT_EQ(world.fixedStepCount(), 3u);
}

TEST_F(Lifecycle, CreationRunsAwakeAndEnableAtOnceAndStartBeforeFirstUpdate) {
  Entity& e = world.create("a");
  addRecorder(e, "r");
  // add() ran awake at once, but awake logged nothing: out was set afterwards. Add a second one.
  auto& second = e.add<Recorder>();
  EXPECT_TRUE(markers.empty());
  second.out = &markers;
  // A frame of no length owes no fixed step, so only start, update and late appear. Both starts
  // come before either update.
  world.frame(0.0f);
  EXPECT_EQ(markers, (Markers{"r:start", "r:start", "r:update", "r:update", "r:late", "r:late"}));
}

TEST_F(Lifecycle, InactiveEntityDefersAwakeUntilActivated) {
  Entity& parent = world.create("parent");
  parent.setActive(false);
  // The child's own flag is on; it is inactive only because its parent is.
  Entity& child = world.create("child", &parent);
  addRecorder(child, "c");
  EXPECT_TRUE(markers.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  world.frame(0.0f);
  EXPECT_TRUE(markers.empty());

  parent.setActive(true);
  // Activation itself calls awake and enable, without waiting for a frame. Start is not among
  // them: it needs a frame to run.
  EXPECT_EQ(markers, (Markers{"c:awake", "c:enable"}));
  markers.clear();
  parent.setActive(false);
  EXPECT_EQ(markers, (Markers{"c:disable"}));
  markers.clear();
  parent.setActive(true);
  world.frame(0.0f);
  // Awake is not repeated on the second activation. Start comes only now, since no frame has run
  // while the child was active.
  EXPECT_EQ(markers, (Markers{"c:enable", "c:start", "c:update", "c:late"}));
}

TEST_F(Lifecycle, ChildWithOwnFlagOffStaysInactiveWhenParentActivates) {
  Entity& parent = world.create("parent");
  Entity& child = world.create("child", &parent);
  addRecorder(child, "c");
  child.setActive(false);
  markers.clear();
  // Switching the parent off and on must not touch the child: it is active only if its own flag
  // and those of its ancestors are on, and its own stays off.
  parent.setActive(false);
  parent.setActive(true);
  EXPECT_TRUE(markers.empty());
  EXPECT_FALSE(child.activeInHierarchy());
}

TEST_F(Lifecycle, DisabledComponentSkipsUpdatesButAwakes) {
  Entity& e = world.create("a");
  auto& r = addRecorder(e, "r");
  // Switched off before any frame, so start is still owed. It is held back with the updates and
  // comes in the first frame after the component is enabled again.
  r.setEnabled(false);
  markers.clear();
  world.frame(0.02f);
  EXPECT_TRUE(markers.empty());
  r.setEnabled(true);
  world.frame(0.02f);
  // One fixed step, not two: the step of the frame spent disabled was used up by the world and is
  // not made good later.
  EXPECT_EQ(markers, (Markers{"r:enable", "r:start", "r:fixed", "r:update", "r:late"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndEmptiesReferences) {
  Entity& e = world.create("a");
  Entity& child = world.create("b", &e);
  addRecorder(e, "p");
  addRecorder(child, "c");
  // Both references point at the child, while only the parent is destroyed below, so they also
  // show that a destroy takes the whole subtree.
  eng::Ref<Entity> ref(&child);
  eng::Ref<Recorder> recRef(child.get<Recorder>());
  world.frame(0.0f);
  markers.clear();

  world.destroy(e);
  EXPECT_TRUE(ref);  // still there until the frame ends
  EXPECT_TRUE(e.isDestroying());
  world.frame(0.0f);
  // Both entities get a full last frame. Then the parent goes before its child, and each component
  // is disabled before it is destroyed.
  EXPECT_EQ(markers,
            (Markers{"p:update", "c:update", "p:late", "c:late", "p:disable", "p:destroy", "c:disable", "c:destroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(recRef);
  EXPECT_EQ(world.findByName("b"), nullptr);
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(Lifecycle, DelayedDestroyWaitsInGameTime) {
  Entity& e = world.create("a");
  eng::Ref<Entity> ref(&e);
  world.clock().setTimeScale(0.5f);
  // Asked for at game time 0, so due at 1.0. Each frame adds 0.05 * 0.5 = 0.025 game seconds,
  // which puts the end near frame 40, between the checks after 30 and 42 frames.
  world.destroy(e, 1.0f);
  for (int i = 0; i < 30; ++i) world.frame(0.05f);  // 1.5 real s = 0.75 game s
  EXPECT_TRUE(ref);
  for (int i = 0; i < 12; ++i) world.frame(0.05f);  // past 1.05 game s
  EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DestroyingAComponentLeavesTheEntity) {
  Entity& e = world.create("a");
  auto& r = addRecorder(e, "r");
  markers.clear();
  // The component was never in a frame before this, yet it still gets its start, update and late
  // before it is disabled and destroyed.
  world.destroy(r);
  world.frame(0.0f);
  EXPECT_EQ(markers, (Markers{"r:start", "r:update", "r:late", "r:disable", "r:destroy"}));
  EXPECT_EQ(e.get<Recorder>(), nullptr);
  EXPECT_TRUE(e.components().empty());
}

TEST_F(Lifecycle, DestroyFromUpdateOfAnotherComponentDoesNotSkipOthers) {
  class Killer : public eng::Component {
   public:
    // A Ref rather than a pointer, as it empties once the victim is gone and the test in update()
    // then fails instead of reaching a dead entity.
    eng::Ref<Entity> victim;
    void update() override {
      if (victim) world().destroy(*victim);
    }
  };
  // Created before b, so the destroy request comes in the middle of the update pass, with b's
  // update still ahead.
  Entity& a = world.create("a");
  Entity& b = world.create("b");
  a.add<Killer>().victim.reset(&b);
  addRecorder(b, "b");
  markers.clear();
  world.frame(0.0f);
  // b still updates in the frame it was destroyed in: the destroy waits for the frame's end.
  EXPECT_EQ(markers, (Markers{"b:start", "b:update", "b:late", "b:disable", "b:destroy"}));
}

TEST_F(Lifecycle, EachPassCallsTheComponentsThatUseItInCreationOrder) {
  // Components that use only some of the three per-step calls, interleaved with one that uses all; the
  // passes drop a component from the calls it does not use, and the second frame shows what is left.
  struct FixedOnly : eng::Component {
    // Used without a null check, so it has to be set before the first frame, as is done right
    // after each add() below.
    Markers* out = nullptr;
    void fixedUpdate() override { out->push_back("f:fixed"); }
  };
  struct FrameOnly : eng::Component {
    Markers* out = nullptr;
    void update() override { out->push_back("u:update"); }
  };
  struct LateOnly : eng::Component {
    Markers* out = nullptr;
    void lateUpdate() override { out->push_back("l:late"); }
  };
  Entity& e = world.create("a");
  // Creation order here is late, fixed, recorder, frame. The fixed pass therefore runs f before r,
  // the update pass r before u, and the late pass l before r.
  e.add<LateOnly>().out = &markers;
  e.add<FixedOnly>().out = &markers;
  // Put on another entity between two components of the first, which shows that the order is that
  // of the components' creation and does not go entity by entity.
  addRecorder(world.create("b"), "r");
  e.add<FrameOnly>().out = &markers;
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    markers.clear();
    world.frame(0.02f);
    Markers expected{"f:fixed", "r:fixed", "r:update", "u:update", "l:late", "r:late"};
    // Only the recorder marks its start, and only in the first frame. The second frame must match
    // without it.
    if (frame == 0) expected.insert(expected.begin(), "r:start");
    EXPECT_EQ(markers, expected);
  }
  // One made later comes after them in each pass, once started.
  addRecorder(world.create("c"), "s");
  markers.clear();
  world.frame(0.02f);
  EXPECT_EQ(markers, (Markers{"s:start", "f:fixed", "r:fixed", "s:fixed", "r:update", "u:update", "s:update", "l:late",
                              "r:late", "s:late"}));
}

TEST_F(Lifecycle, AComponentEnabledAgainKeepsItsPlaceAndRunsInAPassNotYetPastIt) {
  // Enabled from an update between them: the one behind the pass waits for the next pass, the one ahead
  // runs in this one; from then on both run in creation order again.
  struct Enabler : eng::Component {
    eng::Ref<Recorder> behind, ahead;
    Markers* out = nullptr;
    bool armed = false;
    void update() override {
      if (out) out->push_back("e:update");
      if (!armed) return;
      armed = false;
      behind->setEnabled(true);
      ahead->setEnabled(true);
    }
  };
  Recorder& a = addRecorder(world.create("a"), "a");
  auto& enabler = world.create("e").add<Enabler>();
  Recorder& c = addRecorder(world.create("c"), "c");
  enabler.behind.reset(&a);
  enabler.ahead.reset(&c);
  enabler.out = &markers;
  world.frame(0.0f);
  a.setEnabled(false);
  c.setEnabled(false);
  world.frame(0.0f);  // neither runs; the passes let go of them
  markers.clear();

  enabler.armed = true;
  world.frame(0.0f);
  EXPECT_EQ(markers, (Markers{"e:update", "a:enable", "c:enable", "c:update", "a:late", "c:late"}));
  markers.clear();
  world.frame(0.0f);
  EXPECT_EQ(markers, (Markers{"a:update", "e:update", "c:update", "a:late", "c:late"}));
}

TEST_F(Lifecycle, FindsByNameTagAndType) {
  Entity& a = world.create("Alpha");
  Entity& b = world.create("Beta", &a);
  b.setTag("spear");
  b.add<Recorder>();
  Entity& hidden = world.create("Hidden");
  hidden.setTag("spear");
  hidden.add<Recorder>();
  // Switched off last, so that Hidden has the same tag and component as Beta and differs from it
  // only in being inactive.
  hidden.setActive(false);

  EXPECT_EQ(world.findByName("Beta"), &b);
  EXPECT_EQ(world.findByName("Alpha/Beta"), &b);
  // Lookups by name, tag and type pass over inactive entities. The type search takes them in when
  // asked to, which raises its count from 1 to 2.
  EXPECT_EQ(world.findByName("Hidden"), nullptr);
  EXPECT_EQ(world.findByTag("spear"), &b);
  EXPECT_EQ(world.findAllByTag("spear").size(), 1u);
  EXPECT_EQ(world.findAll<Recorder>().size(), 1u);
  EXPECT_EQ(world.findAll<Recorder>(eng::Inactive::Include).size(), 2u);
  // Both searches begin at the entity they are called on: for Beta the ancestor search returns
  // Beta's own recorder.
  EXPECT_EQ(a.findInDescendants<Recorder>(), b.get<Recorder>());
  EXPECT_EQ(b.findInAncestors<Recorder>(), b.get<Recorder>());
  EXPECT_EQ(b.path(), "Alpha/Beta");
}

TEST_F(Lifecycle, ComponentsOfOneFinalTypeAreFoundAmongThatTypeAloneInCreationOrder) {
  // A final type is looked up in the world's list of that type: the same answers as a walk over all.
  struct Marker final : eng::Component {};
  Entity& first = world.create("first");
  Marker& m1 = first.add<Marker>();
  addRecorder(first, "r");
  Entity& hidden = world.create("hidden");
  Marker& m2 = hidden.add<Marker>();
  hidden.setActive(false);
  Marker& m3 = world.create("third").add<Marker>();
  Marker& doomed = world.create("doomed").add<Marker>();

  EXPECT_EQ(world.findAll<Marker>(), (std::vector<Marker*>{&m1, &m3, &doomed}));
  EXPECT_EQ(world.findAll<Marker>(eng::Inactive::Include), (std::vector<Marker*>{&m1, &m2, &m3, &doomed}));
  EXPECT_EQ(world.findFirst<Marker>(), &m1);

  world.destroy(doomed.entity());
  world.frame(0.0f);
  EXPECT_EQ(world.findAll<Marker>(), (std::vector<Marker*>{&m1, &m3}));
  Marker& later = first.add<Marker>();
  EXPECT_EQ(world.findAll<Marker>(), (std::vector<Marker*>{&m1, &m3, &later}));
}

TEST_F(Lifecycle, SystemsAndInstancesAskedForBeforeTheyExistAreFoundOnceAdded) {
  struct Late : eng::WorldSystem {
    using WorldSystem::WorldSystem;
  };
  // The failed lookups come first on purpose: a miss that was remembered would hide the system and
  // the instance added below.
  EXPECT_EQ(world.findSystem<Late>(), nullptr);
  EXPECT_EQ(world.instance<Recorder>(), nullptr);
  Late& late = world.installSystem<Late>();
  auto& r = world.create("r").add<Recorder>();
  world.setInstance<Recorder>(&r);
  EXPECT_EQ(world.findSystem<Late>(), &late);
  EXPECT_EQ(world.instance<Recorder>(), &r);
}

TEST_F(Lifecycle, DescendantLookupIsDepthFirstParentBeforeChildren) {
  Entity& root = world.create("root");
  Entity& a = world.create("a", &root);
  Entity& a1 = world.create("a1", &a);
  Entity& b = world.create("b", &root);
  // Added in the reverse of tree order, so a result in creation order would not pass for a
  // depth-first one.
  for (Entity* e : {&b, &a1, &a, &root}) e->add<Recorder>().label = e->name();
  b.setActive(false);
  auto labels = [](const std::vector<Recorder*>& rs) {
    std::vector<std::string> out;
    for (auto* r : rs) out.push_back(r->label);
    return out;
  };
  // a1 comes before b because the whole branch under a is walked first; b is absent here because
  // it is inactive.
  EXPECT_EQ(labels(root.findAllInDescendants<Recorder>()), (std::vector<std::string>{"root", "a", "a1"}));
  EXPECT_EQ(labels(root.findAllInDescendants<Recorder>(eng::Inactive::Include)),
            (std::vector<std::string>{"root", "a", "a1", "b"}));
}

TEST_F(Lifecycle, TwoWorldsAreIndependent) {
  World other;
  Entity& mine = world.create("same");
  // The same name in both worlds, so a lookup that reached across them could return the wrong
  // entity.
  other.create("same");
  world.clock().setTimeScale(0.25f);
  world.frame(0.1f);
  other.frame(0.1f);
  // 0.1 * 0.25 = 0.025: the scale set on one clock leaves the other at the full 0.1.
  EXPECT_FLOAT_EQ(world.clock().time(), 0.025f);
  EXPECT_FLOAT_EQ(other.clock().time(), 0.1f);
  EXPECT_EQ(world.findByName("same"), &mine);
}

// A system hook that installs further systems (as a scene load does) while the world walks its systems.
struct LateSystem : eng::WorldSystem {
  using WorldSystem::WorldSystem;
  // Counts the frames whose endFrame reached this system.
  int frames = 0;
  void endFrame() override { frames++; }
};
// Each N makes a type of its own, so ensureSystem sees eight different systems instead of one
// asked for eight times.
template <int N>
struct Filler : eng::WorldSystem {
  using WorldSystem::WorldSystem;
};
struct Installer : eng::WorldSystem {
  using WorldSystem::WorldSystem;
  // Runs each frame, so from the second frame on these calls ask for systems that are already
  // there.
  void endFrame() override {
    // Enough new systems that the list must grow while it is being walked.
    world().ensureSystem<Filler<0>>();
    world().ensureSystem<Filler<1>>();
    world().ensureSystem<Filler<2>>();
    world().ensureSystem<Filler<3>>();
    world().ensureSystem<Filler<4>>();
    world().ensureSystem<Filler<5>>();
    world().ensureSystem<Filler<6>>();
    world().ensureSystem<Filler<7>>();
    // Asked for last, behind the fillers, so it can be reached in this frame only if the walk goes
    // on into the part of the list that was added meanwhile.
    world().ensureSystem<LateSystem>();
  }
};

TEST(WorldSystems, AHookThatInstallsSystemsMidFrameIsSafeAndTheNewOnesRunFromThatHookOn) {
  World world;
  world.ensureSystem<Installer>();
  world.frame(0.02f);
  ASSERT_NE(world.findSystem<LateSystem>(), nullptr);
  EXPECT_EQ(world.findSystem<LateSystem>()->frames, 1);  // installed during endFrame, called in it
  world.frame(0.02f);
  // Exactly 2: the Installer's second round of requests neither replaced this system, which would
  // reset the count, nor added it twice.
  EXPECT_EQ(world.findSystem<LateSystem>()->frames, 2);
}

}  // namespace
}  // namespace fftest
