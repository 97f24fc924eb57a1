// Scene loading (by index, by name, asynchronously), surviving entities, templates and spawning.

#include <gtest/gtest.h>

#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Runs the scene and template functions against a small set of asset files written before the
// world exists. Two scenes are listed in the build file and are reached by name or index, at once,
// at the end of a frame, or over several frames; a crate template with references inside itself
// serves the spawning tests. Tests that need further files add them to the same folder and load
// them by name afterwards.
class Scenes : public ::testing::Test {
 protected:
  // Writes the files and returns the folder's path, so that it can run inside the initialiser of
  // `world`. It is static and takes the folder as an argument, so it relies on no other member.
  static std::string assets(const TempDir& dir) {
    // The order of this list sets the build indices: One is 0 and Two is 1.
    dir.write("scenes/build.json", R"({"scenes": ["One", "Two"]})");
    dir.write("scenes/One.json", R"({"name": "One", "entities": [
      {"name": "Keeper", "components": [{"type": "TestRecorder", "label": "keeper"}]},
      {"name": "Thing", "tag": "first", "position": [1, 2], "rotation": 30,
       "children": [{"name": "Inner", "layer": 3, "active": false}]}]})");
    dir.write("scenes/Two.json", R"({"entities": [{"name": "Other"}]})");
    dir.write("templates/Props/Crate.json", R"({"name": "Crate", "components": [
        {"type": "TestRecorder", "label": "crate", "target": "Lid", "peer": "Lid"}],
      "children": [{"name": "Lid", "position": [0, 1], "components": [{"type": "TestRecorder", "label": "lid"}]}]})");
    return dir.path();
  }

  TempDir dir;
  Markers markers;
  // Members are initialised in the order they are declared, so `dir` has to stay above `world`:
  // assets() writes into it here.
  eng::World world{eng::WorldConfig{assets(dir), "", 1, true}};
};

TEST_F(Scenes, LoadsByNameAndBuildIndexAndNotifies) {
  std::vector<std::string> loaded;
  // Records one entry per load, so the final comparison proves the order, the index of each scene
  // and that neither was announced twice.
  world.scenes().sceneLoaded.addListener(
      [&](const eng::SceneInfo& s) { loaded.push_back(s.name + "@" + std::to_string(s.buildIndex)); });
  ASSERT_TRUE(world.scenes().loadSceneNow("One"));
  eng::Entity* thing = world.findByName("Thing");
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->tag(), "first");
  EXPECT_NEAR(thing->transform().angle(), 30.0f, 1e-4f);
  EXPECT_EQ(thing->transform().position().xy(), (eng::Vec2{1, 2}));
  eng::Entity* inner = thing->find("Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(inner->activeSelf());
  EXPECT_EQ(inner->layer(), 3);

  world.scenes().loadScene(1);
  EXPECT_NE(world.findByName("Thing"), nullptr);  // the switch waits for the end of the frame
  world.frame(0.02f);
  EXPECT_EQ(world.findByName("Thing"), nullptr);
  EXPECT_NE(world.findByName("Other"), nullptr);
  EXPECT_EQ(world.scenes().activeScene().name, "Two");
  EXPECT_EQ(loaded, (std::vector<std::string>{"One@0", "Two@1"}));
}

TEST_F(Scenes, SurvivingEntitiesStayAcrossLoads) {
  ASSERT_TRUE(world.scenes().loadSceneNow("One"));
  eng::Entity* keeper = world.findByName("Keeper");
  world.keepAcrossScenes(*keeper);
  // Attached after the first load, so entries can come only from the switch to Two. The list
  // staying empty shows that the kept entity was carried over without the recorder noting
  // anything.
  attachMarkers(world, markers);
  ASSERT_TRUE(world.scenes().loadSceneNow("Two"));
  EXPECT_EQ(world.findByName("Keeper"), keeper);
  // The streamed front() is evaluated only if the check fails, which is when the list has an
  // entry.
  EXPECT_TRUE(markers.empty()) << markers.front();
  ASSERT_TRUE(world.scenes().loadSceneNow("One"));
  // The kept one and the new copy of the scene's own both exist now.
  EXPECT_EQ(world.findAll<Recorder>().size(), 2u);
}

TEST_F(Scenes, AsyncLoadReportsProgressAndEndsAWaitingRoutine) {
  ASSERT_TRUE(world.scenes().loadSceneNow("One"));
  eng::Entity& holder = world.create("holder");
  // The waiting routine belongs to this entity's recorder, so the entity has to survive the scene
  // switch it waits for.
  world.keepAcrossScenes(holder);
  auto& r = holder.add<Recorder>();
  eng::AsyncOp op = world.scenes().loadSceneAsync("Two");
  std::vector<float> progress;
  bool resumed = false;
  // The operation and the flag are parameters, not captures. The lambda object dies at the end of
  // this statement while the coroutine goes on, so captures would dangle; parameters are kept in
  // the coroutine's own frame.
  r.startRoutine([](eng::AsyncOp o, bool& flag) -> eng::Routine {
    co_await eng::until(o);
    flag = true;
  }(op, resumed));
  // Bounded, so a load that never finishes fails at the ASSERT below instead of hanging the test.
  for (int i = 0; i < 10 && !op.isDone(); ++i) {
    world.frame(0.02f);
    progress.push_back(op.progress());
  }
  ASSERT_TRUE(op.isDone());
  EXPECT_FALSE(op.failed());
  // At least three frames must pass, so the load is really spread out. The next check allows equal
  // neighbours but no step backwards.
  EXPECT_GT(progress.size(), 2u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_EQ(world.scenes().activeScene().name, "Two");
  // One more frame after completion gives the waiting routine its turn to resume.
  world.frame(0.02f);
  EXPECT_TRUE(resumed);
}

TEST_F(Scenes, FailedLoadKeepsTheCurrentScene) {
  ASSERT_TRUE(world.scenes().loadSceneNow("One"));
  eng::log::Capture capture;
  EXPECT_FALSE(world.scenes().loadSceneNow("Missing"));
  EXPECT_TRUE(capture.contains("Missing")) << capture.text();
  // The build list holds indices 0 and 1 only. The operation comes back finished and failed
  // without a frame having run.
  eng::AsyncOp op = world.scenes().loadSceneAsync(7);
  EXPECT_TRUE(op.isDone());
  EXPECT_TRUE(op.failed());
  EXPECT_NE(world.findByName("Thing"), nullptr);
  EXPECT_EQ(world.scenes().activeScene().name, "One");
}

TEST_F(Scenes, SpawnsTemplatesWithInternalReferences) {
  auto tpl = world.resources().loadTemplate("Props/Crate");
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(world.resources().loadTemplate("Props/Crate"), tpl);  // cached
  EXPECT_TRUE(world.roots().empty());                             // the trial build left nothing behind

  eng::Entity* a = world.spawn(*tpl, {5, 0, 0}, 90.0f);
  eng::Entity* b = world.spawn(*tpl, {-5, 0, 0});
  ASSERT_TRUE(a && b);
  auto* rec = a->get<Recorder>();
  ASSERT_TRUE(rec->target);
  EXPECT_EQ(rec->target.get(), a->find("Lid"));  // each copy points into itself
  EXPECT_EQ(rec->peer.get(), a->find("Lid")->get<Recorder>());
  EXPECT_EQ(b->get<Recorder>()->target.get(), b->find("Lid"));
  // The lid sits at (0, 1) in the crate. The 90 degree turn takes it to (-1, 0), and the crate's
  // position (5, 0) moves that to (4, 0).
  eng::Vec2 lid = a->find("Lid")->transform().position().xy();
  EXPECT_NEAR(lid.x, 4.0f, 1e-4f);
  EXPECT_NEAR(lid.y, 0.0f, 1e-4f);

  eng::Entity& parent = world.create("shelf");
  parent.transform().setPosition({0, 10, 0});
  // No position is given, so the copy lands on the parent's origin, (0, 10) in the world.
  eng::Entity* c = world.spawnUnder(*tpl, parent);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parentEntity(), &parent);
  EXPECT_EQ(c->transform().position().xy(), (eng::Vec2{0, 10}));
}

TEST_F(Scenes, TemplateInstancesInsideScenes) {
  // This scene is not in the build list and is written after the world was made; loading by name
  // needs neither.
  dir.write("scenes/Three.json", R"({"entities": [
      {"template": "Props/Crate", "name": "BigCrate", "position": [3, 0]},
      {"name": "Pointer", "components": [{"type": "TestRecorder", "target": "BigCrate/Lid"}]}]})");
  ASSERT_TRUE(world.scenes().loadSceneNow("Three"));
  eng::Entity* crate = world.findByName("BigCrate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(world.findByName("Pointer")->get<Recorder>()->target.get(), crate->find("Lid"));
}

TEST_F(Scenes, ResourcePathsCannotLeaveTheAssetsFolder) {
  eng::log::Capture capture;
  for (const char* bad : {"../secret", "/etc/passwd", "a//b", "a/./b", ""})
    EXPECT_FALSE(world.resources().filePath("templates", bad, ".json")) << bad;
  // From the templates folder this path leads to a scene file that the fixture did write, so the
  // refusal is not for want of a file.
  EXPECT_EQ(world.resources().loadTemplate("../scenes/One"), nullptr);
  EXPECT_FALSE(world.resources().loadText("../../x"));
}

TEST_F(Scenes, LoadsTextsByPath) {
  // The caller gives only the name; the folder "texts" and the ending ".txt" are supplied by the
  // loader.
  dir.write("texts/NameList.txt", "Ann\nBob\n");
  auto text = world.resources().loadText("NameList");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "Ann\nBob\n");
}

}  // namespace
}  // namespace fftest
