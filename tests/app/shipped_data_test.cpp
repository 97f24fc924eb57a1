// The data the game ships: every template and every scene builds, wakes and runs a frame without a
// message, and the build list names only scenes that exist.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/assets/scenes.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace fftest {
namespace {

namespace fs = std::filesystem;

/// The resource paths of the .json files under `folder` ("Fighters/Fighter"), sorted.
std::vector<std::string> resourcePaths(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      paths.push_back(fs::relative(entry.path(), folder).replace_extension().generic_string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

class ShippedData : public ::testing::Test {
 protected:
  eng::World world;
  fs::path assets{world.resources().assetsDir()};
};

TEST_F(ShippedData, EveryTemplateBuilds) {
  auto templates = resourcePaths(assets / "templates");
  EXPECT_FALSE(templates.empty());
  for (const auto& path : templates) {
    SCOPED_TRACE(path);
    eng::log::Capture capture;
    auto tpl = world.resources().loadTemplate(path);
    ASSERT_NE(tpl, nullptr);
    eng::Entity* e = world.spawn(*tpl, {0, 0, 0});
    ASSERT_NE(e, nullptr);
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(capture.text(), "");
    world.destroy(*e);
    world.frame(1.0f / 60.0f);
  }
}

TEST_F(ShippedData, EverySceneBuildsAndTheBuildListNamesOnlyThem) {
  auto scenes = resourcePaths(assets / "scenes");
  scenes.erase(std::remove(scenes.begin(), scenes.end(), "build"), scenes.end());
  EXPECT_FALSE(scenes.empty());
  for (const auto& name : scenes) {
    SCOPED_TRACE(name);
    eng::log::Capture capture;
    ASSERT_TRUE(world.scenes().loadSceneNow(name));
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(capture.text(), "");
  }
  for (const auto& name : world.resources().loadBuildList())
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), name), scenes.end()) << name;
}

}  // namespace
}  // namespace fftest
