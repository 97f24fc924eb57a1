// The fighter sandbox with bad data: gravity, masses and pointers beyond float range are refused where
// they enter, values at their bounds are simulated, and nothing in the world turns into NaN.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "support/assets_copy.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using nlohmann::json;

constexpr float FRAME = 1.0f / 60.0f;

/// The path of the first entity whose pose, or whose body's velocity, is not finite; empty when all are.
std::string firstNonFinite(const eng::World& world) {
  std::string found;
  for (eng::Entity* root : world.roots())
    root->walk(eng::Inactive::Include, [&](const eng::Entity& e) {
      // The position and angle are checked on every visited entity; velocities count only where
      // there is a rigid body.
      eng::Vec3 p = e.transform().position();
      bool ok = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(e.transform().angle());
      if (const auto* body = e.get<eng::RigidBody>()) {
        eng::Vec2 v = body->velocity();
        ok = ok && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(body->angularVelocity());
      }
      if (!ok) found = e.path();
      return ok;
    });
  return found;
}

// One case: an edit to a copy of the assets, whether the scene should still load, and what the log
// should say.
struct BadSandbox {
  const char* label;
  std::function<void(const AssetsCopy&)> change;
  bool loads;
  // Must not be null, as the test reads its first character to choose between the two log checks.
  const char* logged;  // a piece of the expected warning or error; empty: nothing logged
};

// Each value is tried beyond its range and at its bound. Bad gravity falls back to the default and
// the scene still loads, while a bad mass makes the load fail.
const BadSandbox CASES[] = {
    {"gravity beyond float",
     [](const AssetsCopy& s) {
       // 1e39 fits the double that JSON numbers are read into but exceeds the largest float, about
       // 3.4e38.
       s.edit("scenes/FighterSandbox.json", [](json& j) { j["settings"]["physics"]["gravity"] = {0, -1e39}; });
     },
     true, "physics settings /gravity: expected a list of two numbers from -1000 to 1000; kept the default"},
    {"gravity at its bound",
     [](const AssetsCopy& s) {
       // Both components sit exactly on the limits, with opposite signs, and the empty log text
       // shows that the bounds themselves are accepted.
       s.edit("scenes/FighterSandbox.json", [](json& j) { j["settings"]["physics"]["gravity"] = {1000, -1000}; });
     },
     true, ""},
    {"mass beyond float",
     [](const AssetsCopy& s) {
       s.edit("templates/Fighters/Fighter.json",
              [](json& j) { componentOf(j["children"][0], "RigidBody")["mass"] = 1e39; });
     },
     false, "Fighter.json: /children/0/components/0/mass: expected a number from"},
    {"mass at its bound",
     [](const AssetsCopy& s) {
       s.edit("templates/Fighters/Fighter.json",
              [](json& j) { componentOf(j["children"][0], "RigidBody")["mass"] = 1e6; });
     },
     true, ""},
};

class BadSandboxData : public ::testing::TestWithParam<BadSandbox> {};

TEST_P(BadSandboxData, IsRefusedOrStaysFinite) {
  const BadSandbox& c = GetParam();
  AssetsCopy sandbox;
  c.change(sandbox);
  // Capturing starts before the world exists, so messages from its construction and from the scene
  // load are both seen.
  eng::log::Capture capture;
  eng::World world(eng::WorldConfig{sandbox.dir().path(), "", 1, true});
  ASSERT_EQ(world.scenes().loadSceneNow("FighterSandbox"), c.loads) << capture.text();
  if (*c.logged)
    EXPECT_TRUE(capture.contains(c.logged)) << capture.text();
  else
    EXPECT_EQ(capture.text(), "");
  // A refused scene leaves nothing to simulate; its message has been checked above.
  if (!c.loads) return;
  eng::Vec2 g = world.physics().gravity();
  EXPECT_TRUE(std::fabs(g.x) <= eng::MAX_GRAVITY && std::fabs(g.y) <= eng::MAX_GRAVITY);
  // 120 frames of 1/60 s are two seconds, time for an extreme value to spread through the bodies.
  for (int i = 0; i < 120; ++i) world.frame(FRAME);
  EXPECT_EQ(firstNonFinite(world), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSandboxData, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<BadSandbox>& param) {
                           std::string name = param.param.label;
                           // GoogleTest allows only letters, digits and underscores here, so "mass
                           // at its bound" becomes "mass_at_its_bound". The cast matters because
                           // isalnum is undefined for negative char values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(BadSandboxInput, APointerBeyondFloatIsRefusedInAScriptAndClampedFromAnySource) {
  TempDir dir;
  std::string script = dir.write("run.json", R"([{"t": 0.1, "type": "pointer", "x": 1e39, "y": -1e39}])");
  eng::World world;
  ASSERT_TRUE(world.scenes().loadSceneNow("FighterSandbox"));
  {
    eng::log::Capture capture;
    EXPECT_FALSE(world.input().loadScript(script));
    EXPECT_TRUE(capture.contains(script + ": /0/x: expected a number from -1000000 to 1000000")) << capture.text();
  }
  // The same pointer from a backend (or a test) is held at the bound: the aim follows it, finitely.
  auto pointer = [&](eng::InputEvent::Kind kind, eng::Vec2 at) {
    eng::InputEvent e;
    e.kind = kind;
    e.position = at;
    world.input().feed(e);
  };
  // The press comes first, at an ordinary position, so the extreme moves that follow arrive with
  // the pointer down.
  pointer(eng::InputEvent::Kind::PointerDown, {400.0f, 300.0f});
  // 3e38 still fits a float but overflows when doubled, infinity and NaN are not finite to begin
  // with, and the last pair swaps the signs. Each is held for 30 frames, half a second.
  for (eng::Vec2 at : {eng::Vec2{3e38f, -3e38f}, eng::Vec2{INFINITY, NAN}, eng::Vec2{-1e30f, 1e30f}}) {
    pointer(eng::InputEvent::Kind::PointerMove, at);
    for (int i = 0; i < 30; ++i) world.frame(FRAME);
  }
  EXPECT_EQ(firstNonFinite(world), "");
  eng::Vec2 mouse = world.input().pointerPosition();
  EXPECT_TRUE(std::isfinite(mouse.x) && std::isfinite(mouse.y));
  const auto* camera = world.findFirst<eng::Camera>();
  ASSERT_NE(camera, nullptr);
  // Projecting the world's origin shows whether the camera's own state stayed finite, which a
  // check of the pointer alone would miss.
  eng::Vec2 seen = camera->worldToScreenPoint(eng::Vec2{});
  EXPECT_TRUE(std::isfinite(seen.x) && std::isfinite(seen.y));
}

}  // namespace
}  // namespace fftest
