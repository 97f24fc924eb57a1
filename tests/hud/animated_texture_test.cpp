// The flip-book: frames swap on the shared material at the set rate, and the entity is gone before its
// last frame is drawn.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "hud/animated_texture.h"

namespace fftest {
namespace {

class HudAnimatedTexture : public ::testing::Test {
 protected:
  /// A flip-book of `count` frames at `fps`, drawn through the material "Flash".
  ff::AnimatedTexture& flipBook(int count, float fps) {
    eng::Entity& e = world.create("Flash");
    renderer = &sharedRenderer(e);
    auto* book = new ff::AnimatedTexture;
    book->fps = fps;
    for (int i = 0; i < count; ++i) book->frames.push_back({"Effects/Frame" + std::to_string(i)});
    e.attach(std::unique_ptr<eng::Component>(book));
    return *book;
  }
  /// A renderer of the material "Flash" (named before its creation, which joins the material).
  static eng::MeshRenderer& sharedRenderer(eng::Entity& e) {
    auto* renderer = new eng::MeshRenderer;
    renderer->materialName = "Flash";
    e.attach(std::unique_ptr<eng::Component>(renderer));
    return *renderer;
  }
  std::string shownTexture() const { return renderer->sharedMaterial()->mainTexture.path; }

  eng::World world;
  eng::MeshRenderer* renderer = nullptr;
};

TEST_F(HudAnimatedTexture, ShowsEachFrameInTurnAndIsGoneWhenTheLastIsSet) {
  flipBook(4, 30.0f);
  eng::Ref<eng::Entity> flash(&renderer->entity());
  std::vector<std::string> seen{shownTexture()};
  std::string last = shownTexture();
  // Frames of a 120th of a second: four per flip-book frame.
  int frame = 0;
  while (flash && frame < 16) {
    world.frame(1.0f / 120.0f);
    ++frame;
    if (!flash) break;
    if (shownTexture() != last) seen.push_back(shownTexture() + "@" + std::to_string(frame));
    last = shownTexture();
  }
  EXPECT_EQ(frame, 12);
  EXPECT_EQ(seen, (std::vector<std::string>{"Effects/Frame0", "Effects/Frame1@4", "Effects/Frame2@8"}));
  EXPECT_FALSE(flash) << "destroyed when frame 3 was set, at 3/30 s";
}

TEST_F(HudAnimatedTexture, ASingleFrameGoesAtOnceAndTheMaterialIsShared) {
  eng::Entity& other = world.create("Other");
  eng::MeshRenderer& twin = sharedRenderer(other);
  flipBook(1, 30.0f);
  eng::Ref<eng::Entity> flash(&renderer->entity());
  EXPECT_EQ(twin.sharedMaterial()->mainTexture.path, "Effects/Frame0");
  world.frame(1.0f / 60.0f);
  EXPECT_FALSE(flash);
}

}  // namespace
}  // namespace fftest
