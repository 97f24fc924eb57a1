// Shared materials (one texture change reaches every user) and the animator's boolean parameters.

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_state.h"
#include "engine/render/sprite_renderer.h"

namespace fftest {
namespace {

using eng::MeshRenderer;

// Builds mesh renderers and animators in a real World and reads back which texture ends up where.
// Mesh renderers find their material by name, so tests change it through one renderer and look at
// it through another. The animator works on the sprite renderer of its own entity: a changed
// parameter selects a state, and that state's texture is written to the sprite. The world owns all
// components, and the references handed out last only as long as their entities.
class RenderWorld : public ::testing::Test {
 protected:
  void SetUp() override {}
  MeshRenderer& mesh(const char* material, const char* texture = "") {
    // Fields are set before awake, as the loader does: build inactive, then activate.
    eng::Entity& e = world.create("mesh");
    e.setActive(false);
    auto& m = e.add<MeshRenderer>();
    m.materialName = material;
    m.texture = {texture};
    e.setActive(true);
    return m;
  }
  eng::World world;
};

TEST_F(RenderWorld, RenderersNamingOneMaterialShareIt) {
  MeshRenderer& a = mesh("Flash", "/frames/0.png");
  MeshRenderer& b = mesh("Flash", "/frames/ignored.png");  // joins the existing material as it is
  // An empty name never joins another renderer's material; this one gets its own, with its own
  // texture.
  MeshRenderer& own = mesh("", "/frames/own.png");

  ASSERT_EQ(a.sharedMaterial(), b.sharedMaterial());
  EXPECT_NE(a.sharedMaterial(), own.sharedMaterial());
  EXPECT_EQ(b.sharedMaterial()->mainTexture.path, "/frames/0.png");

  // The change goes through a and is read through b, which works only because both hold the same
  // material object.
  a.sharedMaterial()->mainTexture = {"/frames/3.png"};
  EXPECT_EQ(b.sharedMaterial()->mainTexture.path, "/frames/3.png");
  EXPECT_EQ(own.sharedMaterial()->mainTexture.path, "/frames/own.png");
}

TEST_F(RenderWorld, AMaterialNoLongerUsedStartsAfresh) {
  MeshRenderer& a = mesh("Puff", "/puff/a.png");
  a.sharedMaterial()->mainTexture = {"/puff/last.png"};
  world.destroy(a.entity());
  // A zero-length frame lets the destruction take effect before the name is used again. Were the
  // old material still around, b would join it and show last.png.
  world.frame(0.0f);
  MeshRenderer& b = mesh("Puff", "/puff/a.png");
  EXPECT_EQ(b.sharedMaterial()->mainTexture.path, "/puff/a.png");
}

TEST_F(RenderWorld, AnimatorStoresParametersAndPicksTheFirstTrueState) {
  eng::Entity& e = world.create("walker");
  auto& sprite = e.add<eng::SpriteRenderer>();
  auto& anim = e.add<eng::Animator>();
  anim.parameters = {"WalkR", "WalkL"};
  anim.states = {{"WalkR", {"Walk/Right"}}, {"WalkL", {"Walk/Left"}}};
  anim.defaultTexture = {"Walk/Idle"};

  EXPECT_FALSE(anim.getBool("WalkR"));
  // Reading an unknown name gives false and must not create it, which is why hasParameter is asked
  // afterwards.
  EXPECT_FALSE(anim.getBool("NeverSet"));
  EXPECT_FALSE(anim.hasParameter("NeverSet"));

  struct Step {
    bool right, left;
    // Index into anim.states, or -1 when no state's parameter is true and the default texture
    // shows.
    int state;
    const char* texture;
  };
  const Step steps[] = {
      {true, false, 0, "Walk/Right"},
      {false, true, 1, "Walk/Left"},
      {true, true, 0, "Walk/Right"},  // the earlier row wins
      {false, false, -1, "Walk/Idle"},
  };
  // No frame runs between setting and checking, so setBool itself must choose the state and update
  // the sprite. From the first step to the second, WalkR turns false before WalkL turns true, and
  // only the result after both calls is checked.
  for (const Step& s : steps) {
    anim.setBool("WalkR", s.right);
    anim.setBool("WalkL", s.left);
    EXPECT_EQ(anim.getBool("WalkR"), s.right);
    EXPECT_EQ(anim.getBool("WalkL"), s.left);
    EXPECT_EQ(anim.currentState(), s.state);
    EXPECT_EQ(sprite.texture.path, s.texture);
  }

  anim.setBool("Extra", true);  // new names are created on the fly
  EXPECT_TRUE(anim.getBool("Extra"));
}

TEST_F(RenderWorld, AnimatorWithoutStatesLeavesTheSpriteAlone) {
  eng::Entity& e = world.create("plain");
  auto& sprite = e.add<eng::SpriteRenderer>();
  sprite.texture = {"Body/Torso"};
  auto& anim = e.add<eng::Animator>();
  // With neither states nor a default texture there is nothing to show, so the parameter is stored
  // and the sprite keeps its texture.
  anim.setBool("WalkR", true);
  EXPECT_TRUE(anim.getBool("WalkR"));
  EXPECT_EQ(sprite.texture.path, "Body/Torso");
}

}  // namespace
}  // namespace fftest
