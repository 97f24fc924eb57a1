// The loader's limits: templates that include themselves, entity trees past MAX_ENTITY_DEPTH and
// templates loading one another past MAX_NESTED_BUILD_LEVELS are refused with the usual message instead
// of overflowing the stack; everything up to each limit loads.

#include <gtest/gtest.h>

#include "engine/assets/loader.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

/// An entity named `name` with `levels` levels of children in all (1: no children); the innermost one
/// carries `innermost` as extra keys (an instance's "template", say).
std::string nested(int levels, const std::string& innermost = "") {
  std::string open, close;
  for (int i = 1; i <= levels; ++i) {
    bool last = i == levels;
    open += R"({"name": "L)" + std::to_string(i) + "\"" + (last && !innermost.empty() ? ", " + innermost : "");
    if (!last) open += R"(, "children": [)";
    close = (last ? "}" : "]}") + close;
  }
  return open + close;
}

std::string instanceOf(const std::string& path) { return R"("template": ")" + path + "\""; }

class LoaderLimits : public ::testing::Test {
 protected:
  eng::World& world() {
    if (!world_) world_ = std::make_unique<eng::World>(eng::WorldConfig{dir.path(), "", 1, true});
    return *world_;
  }
  int depthOfFirstRoot() {
    int depth = 0;
    for (eng::Entity* e = world().roots().empty() ? nullptr : world().roots().front(); e;) {
      ++depth;
      auto& children = e->transform().children();
      e = children.empty() ? nullptr : &children.front()->entity();
    }
    return depth;
  }
  TempDir dir;
  std::unique_ptr<eng::World> world_;
};

TEST_F(LoaderLimits, ATemplateThatIncludesItselfIsRefused) {
  struct Cycle {
    const char* label;
    std::vector<std::pair<std::string, std::string>> templates;  // path, file text
    const char* chain;
  };
  const Cycle cycles[] = {
      {"directly", {{"Loop", nested(2, instanceOf("Loop"))}}, R"("Loop" -> "Loop")"},
      {"through others",
       {{"A", nested(1, R"("children": [{"template": "B"}])")},
        {"B", nested(3, instanceOf("C"))},
        {"C", nested(1, R"("children": [{"template": "A"}])")}},
       R"("A" -> "B" -> "C" -> "A")"},
  };
  for (const Cycle& c : cycles) {
    SCOPED_TRACE(c.label);
    TempDir local;
    for (auto& [path, text] : c.templates) local.write("templates/" + path + ".json", text);
    local.write("scenes/S.json", R"({"entities": [{"template": ")" + c.templates.front().first + R"("}]})");
    eng::World w(eng::WorldConfig{local.path(), "", 1, true});
    eng::log::Capture capture;
    EXPECT_FALSE(w.scenes().loadSceneNow("S"));
    EXPECT_TRUE(capture.contains("includes itself (" + std::string(c.chain) + "); expected no cycle of templates"))
        << capture.text();
    EXPECT_TRUE(
        capture.contains(local.file("scenes/S.json") + ": /entities/0/template: expected a template that loads"))
        << capture.text();
    EXPECT_TRUE(w.roots().empty());
    EXPECT_EQ(w.resources().loadTemplate(c.templates.front().first), nullptr);
  }
}

TEST_F(LoaderLimits, ChildrenAreBuiltUpToTheDepthLimitAndRefusedOnePast) {
  for (int levels : {eng::MAX_ENTITY_DEPTH, eng::MAX_ENTITY_DEPTH + 1}) {
    SCOPED_TRACE(levels);
    TempDir local;
    local.write("scenes/S.json", R"({"entities": [)" + nested(levels) + "]}");
    eng::World w(eng::WorldConfig{local.path(), "", 1, true});
    eng::log::Capture capture;
    bool loaded = w.scenes().loadSceneNow("S");
    EXPECT_EQ(loaded, levels <= eng::MAX_ENTITY_DEPTH) << capture.text();
    if (!loaded) {
      std::string at = "/entities/0";
      for (int i = 1; i < levels; ++i) at += "/children/0";
      EXPECT_TRUE(
          capture.contains(local.file("scenes/S.json") + ": " + at + ": nested 65 entities deep; expected at most 64"))
          << capture.text();
      EXPECT_TRUE(w.roots().empty());
    }
  }
}

TEST_F(LoaderLimits, AnInstanceCountsItsTemplatesLevelsWhereItIsIncluded) {
  // A template of 10 levels, included at level `at`: it ends at level at + 9.
  dir.write("templates/Ten.json", nested(10));
  for (int at : {eng::MAX_ENTITY_DEPTH - 9, eng::MAX_ENTITY_DEPTH - 8}) {
    SCOPED_TRACE(at);
    dir.write("scenes/S" + std::to_string(at) + ".json", R"({"entities": [)" + nested(at, instanceOf("Ten")) + "]}");
    eng::log::Capture capture;
    bool loaded = world().scenes().loadSceneNow("S" + std::to_string(at));
    EXPECT_EQ(loaded, at + 9 <= eng::MAX_ENTITY_DEPTH) << capture.text();
    if (loaded) {
      EXPECT_EQ(depthOfFirstRoot(), eng::MAX_ENTITY_DEPTH);
    } else {
      EXPECT_TRUE(capture.contains("nested 65 entities deep")) << capture.text();
    }
  }
  // The template itself stays usable where it fits.
  EXPECT_NE(world().resources().loadTemplate("Ten"), nullptr);
}

/// A component naming a template to spawn later: loading it loads that template at once.
class Spawner : public eng::Component {
 public:
  eng::TemplateRef spawn;
};

const eng::ComponentRegistration<Spawner> spawnerRegistration("TestSpawner",
                                                              [](auto& type) { type.field("spawn", &Spawner::spawn); });

TEST_F(LoaderLimits, TemplatesLoadingEachOtherBuildUpToTheLevelLimitAtOnceAndNotOnePast) {
  // Each template as deep as a tree may be, its innermost entity naming the next template: loading the
  // first builds them all one inside another. Four fill the limit; a fifth of one level passes it.
  constexpr int TREES = eng::MAX_NESTED_BUILD_LEVELS / eng::MAX_ENTITY_DEPTH;
  static_assert(TREES * eng::MAX_ENTITY_DEPTH == eng::MAX_NESTED_BUILD_LEVELS);
  for (int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    TempDir local;
    int count = TREES + extra;
    for (int i = 1; i <= count; ++i) {
      std::string next = R"("components": [{"type": "TestSpawner", "spawn": "D)" + std::to_string(i + 1) + R"("}])";
      int levels = i <= TREES ? eng::MAX_ENTITY_DEPTH : 1;
      local.write("templates/D" + std::to_string(i) + ".json", nested(levels, i < count ? next : ""));
    }
    eng::World w(eng::WorldConfig{local.path(), "", 1, true});
    eng::log::Capture capture;
    auto first = w.resources().loadTemplate("D1");
    EXPECT_EQ(first != nullptr, extra == 0) << capture.text();
    if (!first) {
      EXPECT_TRUE(capture.contains(local.file("templates/D5.json") +
                                   ": /: more than 256 entity levels built at once by templates loading one another "
                                   "(\"D1\" -> \"D2\" -> \"D3\" -> \"D4\" -> \"D5\")"))
          << capture.text();
    }
    EXPECT_EQ(w.resources().buildLevels(), 0) << "every level built is counted off again";
  }
}

}  // namespace
}  // namespace fftest
