// The loader's limits: templates that include themselves, entity trees past MAX_ENTITY_DEPTH and chains
// of templates past MAX_TEMPLATE_CHAIN are refused with the usual message instead of overflowing the
// stack; everything up to each limit loads.

#include <gtest/gtest.h>

#include "engine/assets/loader.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/core/log.h"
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

TEST_F(LoaderLimits, TemplatesLoadEachOtherUpToTheChainLimitAndNotOnePast) {
  // T1 includes T2 includes ... includes Tn: loading T1 holds n templates loading at once.
  for (int n : {eng::MAX_TEMPLATE_CHAIN, eng::MAX_TEMPLATE_CHAIN + 1}) {
    SCOPED_TRACE(n);
    TempDir local;
    for (int i = 1; i <= n; ++i)
      local.write("templates/T" + std::to_string(i) + ".json",
                  i < n ? nested(1, R"("children": [{"template": "T)" + std::to_string(i + 1) + "\"}]") : nested(1));
    eng::World w(eng::WorldConfig{local.path(), "", 1, true});
    eng::log::Capture capture;
    auto first = w.resources().loadTemplate("T1");
    EXPECT_EQ(first != nullptr, n <= eng::MAX_TEMPLATE_CHAIN) << capture.text();
    if (!first) {
      EXPECT_TRUE(capture.contains("template \"T17\": loaded by a chain of more than 16 templates")) << capture.text();
    }
  }
}

TEST_F(LoaderLimits, TheDeepestChainOfDeepTemplatesIsRefusedWithoutExhaustingTheStack) {
  // Every template as deep as allowed, its innermost entity an instance of the next: the trial builds
  // stack up to MAX_TEMPLATE_CHAIN times MAX_ENTITY_DEPTH levels before the chain is refused.
  int n = eng::MAX_TEMPLATE_CHAIN + 1;
  for (int i = 1; i <= n; ++i)
    dir.write("templates/D" + std::to_string(i) + ".json",
              nested(eng::MAX_ENTITY_DEPTH, i < n ? instanceOf("D" + std::to_string(i + 1)) : ""));
  eng::log::Capture capture;
  EXPECT_EQ(world().resources().loadTemplate("D1"), nullptr);
  EXPECT_TRUE(capture.contains("loaded by a chain of more than")) << capture.text();
}

}  // namespace
}  // namespace fftest
