// The render state: which components draw, how sprites become world geometry, textures by path.

#include <gtest/gtest.h>

#include "engine/backend/image_file.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_state.h"
#include "engine/render/sprite_renderer.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using eng::DrawCommand;
using eng::SpriteRenderer;
using eng::SpriteShape;
using eng::Vec2;

// Compares two points closely, for tests that turn scene components into draw commands and inspect
// the result. Each test sets up sprites in a World, calls collect() on its render state and reads
// the commands: their kind, points, radius, colour and texture. Points are expected in world
// units, after the entity's transform. Collecting happens anew on each call, so tests change a
// component and collect again to see the effect. The texture test skips drawing and asks the
// render state for textures by path.
void expectNear(Vec2 a, Vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
}

class RenderCollect : public ::testing::Test {
 protected:
  void SetUp() override {}
  SpriteRenderer& sprite(const char* name, int order = 0) {
    auto& s = world.create(name).add<SpriteRenderer>();
    s.sortingOrder = order;
    // Red is the number of root entities divided by ten, counted after this one is created, so
    // sprites made one after another differ.
    s.color = {static_cast<float>(world.roots().size()) / 10.0f, 0, 0, 1};  // tells them apart
    return s;
  }
  eng::World world;
};

TEST_F(RenderCollect, ActiveEnabledDrawablesInCreationOrderThenHooks) {
  SpriteRenderer& a = sprite("a");
  SpriteRenderer& disabled = sprite("disabled");
  disabled.setEnabled(false);
  SpriteRenderer& inactive = sprite("inactive");
  inactive.entity().setActive(false);
  SpriteRenderer& b = sprite("b");
  // A hook adds its own commands after those of the components, so its text comes last although it
  // was registered before collecting.
  world.render().addDrawHook([](eng::DrawList& list) { list.text(eng::DrawSpace::Screen, {1, 1}, "hud", 12, {}); });

  const auto& cmds = world.render().collect().commands();
  // Two sprites and the hook's text; the disabled and the inactive sprite add nothing.
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].color, a.color);
  EXPECT_EQ(cmds[1].color, b.color);
  EXPECT_EQ(cmds[2].text, "hud");

  world.destroy(a.entity());
  // The frame carries out the destruction, leaving b and the text.
  world.frame(0.0f);
  EXPECT_EQ(world.render().collect().commands().size(), 2u);
}

TEST_F(RenderCollect, SortingOrderDecidesOverCreationOrder) {
  sprite("top", 5);
  sprite("bottom", -1);
  auto sorted = world.render().collect().sorted();
  ASSERT_EQ(sorted.size(), 2u);
  // The lower order comes first and is therefore drawn underneath, although it was created second.
  EXPECT_EQ(sorted[0]->order, -1);
  EXPECT_EQ(sorted[1]->order, 5);
}

TEST_F(RenderCollect, ShapesFollowTheEntityTransform) {
  // A 2 x 1 box turned a quarter turn at (1, 1): it stands 1 wide and 2 high.
  SpriteRenderer& box = sprite("box");
  box.size = {2, 1};
  box.transform().setPosition({1, 1, 0});
  box.transform().setAngle(90);
  const DrawCommand& poly = world.render().collect().commands().at(0);
  ASSERT_EQ(poly.kind, DrawCommand::Kind::Polygon);
  ASSERT_EQ(poly.points.size(), 4u);
  // A quarter turn takes (x, y) to (-y, x): (-1, 0.5) becomes (-0.5, -1), and moving by (1, 1)
  // gives (0.5, 0).
  expectNear(poly.points[0], {0.5f, 0.0f});  // local top left (-1, 0.5)
  expectNear(poly.points[2], {1.5f, 2.0f});  // local bottom right (1, -0.5)

  // A circle takes the larger scale and the offset through the transform.
  box.shape = SpriteShape::Circle;
  box.radius = 0.5f;
  box.offset = {1, 0};
  // Unequal scales show which one the radius uses: 0.5 * 3 = 1.5, where the x scale would give 1.
  box.transform().setLocalScale({2, 3, 1});
  const DrawCommand& circle = world.render().collect().commands().at(0);
  ASSERT_EQ(circle.kind, DrawCommand::Kind::Circle);
  EXPECT_NEAR(circle.radius, 1.5f, 1e-5f);
  expectNear(circle.points[0], {1.0f, 3.0f});  // (1, 0) scaled by 2, turned 90 degrees, moved by (1, 1)
}

TEST_F(RenderCollect, CapsulesAndPolygons) {
  SpriteRenderer& s = sprite("s");
  s.shape = SpriteShape::Capsule;
  s.size = {1, 3};
  const DrawCommand& capsule = world.render().collect().commands().at(0);
  // Each limit starts far beyond any real point, so the first point replaces it.
  float minY = 1e9f, maxY = -1e9f, maxX = -1e9f;
  for (Vec2 p : capsule.points) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
    maxX = std::max(maxX, p.x);
  }
  // The size covers the whole capsule, round ends included: a height of 3 reaches 1.5 up and down,
  // a width of 1 reaches 0.5 sideways.
  EXPECT_NEAR(minY, -1.5f, 1e-4f);
  EXPECT_NEAR(maxY, 1.5f, 1e-4f);
  EXPECT_NEAR(maxX, 0.5f, 1e-4f);

  s.shape = SpriteShape::Polygon;
  s.points = {{0, 0}, {1, 0}};
  EXPECT_TRUE(world.render().collect().commands().empty()) << "two points make no polygon";
  s.points.push_back({0, 1});
  // Flipping negates local x, so the corner (1, 0) is drawn at (-1, 0).
  s.flipX = true;
  const DrawCommand& tri = world.render().collect().commands().at(0);
  expectNear(tri.points[1], {-1, 0});
}

TEST_F(RenderCollect, TexturedBoxFlipsByItsCorners) {
  TempDir dir;
  std::string file = dir.file("tex.png");
  ASSERT_TRUE(eng::writePng(eng::PixelImage(2, 2, {255, 255, 255, 255}), file));
  SpriteRenderer& s = sprite("s");
  // The texture is named by its full file path here, not by a resource name under an assets
  // folder.
  s.texture = {file};
  const DrawCommand& plain = world.render().collect().commands().at(0);
  // With a texture the box becomes a Quad; the untextured box above was a Polygon.
  ASSERT_EQ(plain.kind, DrawCommand::Kind::Quad);
  // Id 0 stands for no texture, so this must hold before info() is asked and its result
  // dereferenced.
  ASSERT_NE(plain.texture, 0u);
  EXPECT_EQ(world.render().textures().info(plain.texture)->file, file);
  expectNear(plain.points[0], {-0.5f, 0.5f});  // texture's top left at the box's top left

  s.flipX = true;
  const DrawCommand& flipped = world.render().collect().commands().at(0);
  // The flip shows in the corner order: the corner that carries the texture's top left now sits at
  // the box's top right.
  expectNear(flipped.points[0], {0.5f, 0.5f});
  EXPECT_EQ(flipped.texture, plain.texture) << "one table entry per path";
}

TEST(RenderTextures, ResolvedUnderTheAssetsFolderAndMissingOnesReportedOnce) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("textures/Effects"));
  ASSERT_TRUE(eng::writePng(eng::PixelImage(4, 2), dir.file("textures/Effects/Flash1.png")));
  eng::World world(eng::WorldConfig{dir.path(), "", 1, true});
  eng::RenderState& rs = world.render();

  // The name gets the textures folder in front and .png behind, which leads to the file written
  // above.
  eng::TextureId id = rs.texture("Effects/Flash1");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(rs.texture("Effects/Flash1"), id);
  EXPECT_EQ(rs.textures().info(id)->file, dir.file("textures/Effects/Flash1.png"));

  // Started only after the successful lookups, so it holds nothing but the messages of the failing
  // ones.
  eng::log::Capture capture;
  EXPECT_EQ(rs.texture("Effects/Nope"), 0u);
  EXPECT_EQ(rs.texture("Effects/Nope"), 0u);
  EXPECT_EQ(rs.texture("../outside"), 0u);
  const std::string& text = capture.text();
  // Three failed lookups but two lines: asking again for the same missing name adds no message.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_TRUE(capture.contains("\"Effects/Nope\"")) << text;
}

TEST(RenderFollowCollider, DrawsTheCollidersShapesInWorldUnits) {
  eng::World world;
  eng::Entity& e = world.create("crate");
  e.transform().setPosition({2, 3, 0});
  e.add<eng::BoxCollider>().setSize({2, 4});
  auto& wheel = e.add<eng::CircleCollider>();
  wheel.setRadius(0.25f);
  wheel.setOffset({0, -2});
  auto& sprite = e.add<SpriteRenderer>();
  // The sprite now takes its geometry from the colliders on its entity, and its own shape and size
  // play no part.
  sprite.followCollider = true;
  sprite.color = {0, 1, 0, 1};

  const auto& cmds = world.render().collect().commands();
  ASSERT_EQ(cmds.size(), 2u);
  ASSERT_EQ(cmds[0].kind, DrawCommand::Kind::Polygon);
  // Starts from the first point, not from zero, so that the origin does not count as part of the
  // box.
  eng::Bounds b{cmds[0].points[0], cmds[0].points[0]};
  for (Vec2 p : cmds[0].points) {
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
  }
  // The box is 2 by 4 around (2, 3), so it spans 1 to 3 in x and 1 to 5 in y.
  expectNear(b.min, {1, 1});
  expectNear(b.max, {3, 5});
  ASSERT_EQ(cmds[1].kind, DrawCommand::Kind::Circle);
  // The wheel's offset (0, -2) is added to the entity's position (2, 3).
  expectNear(cmds[1].points[0], {2, 1});
  EXPECT_NEAR(cmds[1].radius, 0.25f, 1e-5f);
  EXPECT_EQ(cmds[1].color, sprite.color);

  wheel.setEnabled(false);
  EXPECT_EQ(world.render().collect().commands().size(), 1u) << "a disabled collider is not drawn";
}

}  // namespace
}  // namespace fftest
