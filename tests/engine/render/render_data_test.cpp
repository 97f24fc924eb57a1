// The drawing components load from scene data: every field by its name, enums and textures by name,
// bad values refused with the JSON path.

#include <gtest/gtest.h>

#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_state.h"
#include "engine/render/sprite_renderer.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Writes a small scene file into a temporary folder, loads it into a new World and looks at the
// components that come out. The first test gives every drawing component a full set of fields and
// reads a selection back, including what awake makes of them. The second feeds one bad value at a
// time and expects the load to fail, with the place and the reason in the log. Both go through
// load(), which keeps the result in a member so that either outcome can be checked.
class RenderData : public ::testing::Test {
 protected:
  // Takes the JSON array of entities and wraps it into a scene named S. Each call replaces the
  // world, so references and component pointers from an earlier call are no longer valid.
  eng::World& load(const std::string& entities) {
    dir.write("scenes/S.json", R"({"entities": )" + entities + "}");
    world = std::make_unique<eng::World>(eng::WorldConfig{dir.path(), "", 1, true});
    loaded = world->scenes().loadSceneNow("S");
    return *world;
  }
  // Declared before the world and so destroyed after it: the folder outlives the world that reads
  // from it.
  TempDir dir;
  std::unique_ptr<eng::World> world;
  bool loaded = false;
};

TEST_F(RenderData, EveryComponentReadsItsFields) {
  eng::World& w = load(R"([
    {"name": "Cam", "components": [{"type": "Camera", "orthographicSize": 7.5, "isMain": true,
                                    "backgroundColor": "#102030"}]},
    {"name": "Limb", "components": [
      {"type": "SpriteRenderer", "color": [1, 0.5, 0], "sortingOrder": 3, "flipX": true, "shape": "Capsule",
       "size": [0.4, 1.2], "offset": [0, 0.1], "texture": null, "followCollider": false, "radius": 0.2,
       "points": [[0, 0], [1, 0], [0, 1]], "flipY": false},
      {"type": "Animator", "parameters": ["WalkR", "WalkL"],
       "states": [{"parameter": "WalkR", "texture": "Walk/R"}], "defaultTexture": "Walk/Idle"}]},
    {"name": "Flash", "components": [{"type": "MeshRenderer", "material": "FlashMat", "texture": "Fx/Flash0",
                                      "size": [2, 2], "sortingOrder": 9, "color": [1, 1, 1, 0.5]}]},
    {"name": "Splat", "components": [{"type": "ParticleSystem", "startColor": [0, 0, 1, 1], "startSize": 0.2,
       "startSpeed": 6, "speedRandomness": 0.5, "startLifetime": 2, "lifetimeRandomness": 0.25, "burstCount": 30,
       "rateOverTime": 0, "duration": 0.5, "looping": false, "playOnAwake": false, "spreadAngle": 90,
       "maxParticles": 100, "gravityModifier": 1, "fadeOut": true, "sortingOrder": 4, "collision": true,
       "collisionMask": 255, "bounce": 0.2, "lifetimeLoss": 1}]}
  ])");
  // Stops here if the scene was refused, as every lookup below would then fail for the same
  // reason.
  ASSERT_TRUE(loaded);

  auto* cam = w.findFirst<eng::Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 7.5f);
  // The second pair of hex digits is green: 0x20 is 32, and 32 / 255 is about 0.125.
  EXPECT_NEAR(cam->backgroundColor.g, 0x20 / 255.0f, 1e-4f);
  EXPECT_EQ(w.render().mainCamera(), cam);

  auto* sprite = w.findFirst<eng::SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->shape, eng::SpriteShape::Capsule);
  EXPECT_TRUE(sprite->flipX);
  EXPECT_EQ(sprite->sortingOrder, 3);
  EXPECT_EQ(sprite->points.size(), 3u);
  // The data gives three numbers; the missing alpha becomes 1.
  EXPECT_EQ(sprite->color, (eng::Color{1, 0.5f, 0, 1}));
  // The sprite's own texture is null in the data. No parameter is true at awake, so the animator
  // puts its default there.
  EXPECT_EQ(sprite->texture.path, "Walk/Idle") << "the animator showed its default at awake";

  auto* anim = w.findFirst<eng::Animator>();
  ASSERT_NE(anim, nullptr);
  // WalkL has no state of its own; being listed under parameters is enough for it to exist.
  EXPECT_TRUE(anim->hasParameter("WalkL"));
  ASSERT_EQ(anim->states.size(), 1u);
  EXPECT_EQ(anim->states[0].texture.path, "Walk/R");

  auto* mesh = w.findFirst<eng::MeshRenderer>();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->sharedMaterial()->name, "FlashMat");
  // The renderer's texture field ends up as the main texture of the material it names.
  EXPECT_EQ(mesh->sharedMaterial()->mainTexture.path, "Fx/Flash0");

  auto* ps = w.findFirst<eng::ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->burstCount, 30);
  EXPECT_EQ(ps->collisionMask, 255u);
  EXPECT_TRUE(ps->collision);
  EXPECT_FALSE(ps->playOnAwake);
  EXPECT_FALSE(ps->isPlaying());
  // Operations can be called by name, and a true result means the name was found. As playOnAwake
  // is false, this call is what starts the system.
  ASSERT_TRUE(ps->callOperation("Play"));
  EXPECT_TRUE(ps->isPlaying());
}

TEST_F(RenderData, BadValuesAreRefusedWithTheirPath) {
  struct Bad {
    const char* component;
    // Path below the entity; the loop puts /entities/0 in front, giving for example
    // /entities/0/components/0/shape.
    const char* path;
    const char* expected;
  };
  // One case each for an unknown enum name, a wrong type, an unknown key and a number out of
  // range. For the unknown key the path ends at the object that holds it, not at the key.
  const Bad cases[] = {
      {R"({"type": "SpriteRenderer", "shape": "Hexagon"})", "/components/0/shape", "one of \"Box\""},
      {R"({"type": "SpriteRenderer", "texture": 5})", "/components/0/texture", "a texture resource path"},
      {R"({"type": "Animator", "states": [{"parameter": "A", "sprite": "x"}]})", "/components/0/states/0",
       "unknown key \"sprite\""},
      {R"({"type": "ParticleSystem", "collisionMask": -1})", "/components/0/collisionMask", "non-negative"},
  };
  for (const Bad& bad : cases) {
    // A new capture for each case, opened before loading, so a message from one case cannot
    // satisfy the next.
    eng::log::Capture capture;
    load(std::string(R"([{"name": "A", "components": [)") + bad.component + "]}]");
    EXPECT_FALSE(loaded) << bad.component;
    EXPECT_TRUE(capture.contains(std::string("/entities/0") + bad.path)) << capture.text();
    EXPECT_TRUE(capture.contains(bad.expected)) << capture.text();
  }
}

}  // namespace
}  // namespace fftest
