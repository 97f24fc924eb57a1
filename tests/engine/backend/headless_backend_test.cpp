// The headless backend draws shapes, text and textures into an off-screen surface whose screenshot
// shows them at the right pixels.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/image_file.h"
#include "engine/core/log.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using eng::DrawCommand;
using eng::DrawList;
using eng::DrawSpace;
using Rgba = std::array<std::uint8_t, 4>;

// Matches the fixture's view.background, whose blue of 128/255 becomes 128.
const Rgba BACKGROUND{0, 0, 128, 255};
const Rgba RED{255, 0, 0, 255};
const Rgba GREEN{0, 255, 0, 255};
const Rgba BLUE{0, 0, 255, 255};
const Rgba WHITE{255, 255, 255, 255};

::testing::AssertionResult near(Rgba got, Rgba want, int tolerance = 3) {
  // Alpha is compared like the colour channels, and the first channel out of tolerance fails the
  // whole pixel. The small slack absorbs rounding in blending and in float to byte conversion.
  for (int i = 0; i < 4; ++i)
    if (std::abs(int(got[static_cast<std::size_t>(i)]) - int(want[static_cast<std::size_t>(i)])) > tolerance)
      return ::testing::AssertionFailure() << "pixel (" << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
                                           << "," << int(got[3]) << ") wanted (" << int(want[0]) << "," << int(want[1])
                                           << "," << int(want[2]) << "," << int(want[3]) << ")";
  return ::testing::AssertionSuccess();
}

// x1 and y1 are excluded. A pixel counts when red, green and blue all exceed 200, so the
// background and the faint edges of white glyphs are left out.
int brightPixels(const eng::PixelImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Rgba p = img.pixel(x, y);
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++n;
    }
  return n;
}

class HeadlessDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = eng::HeadlessBackend::create(320, 180);
    ASSERT_NE(backend, nullptr);
    // 10 pixels per unit: 180 pixels show 18 units; world (0, 0) is pixel (160, 90).
    view.orthographicSize = 9.0f;
    view.background = {0.0f, 0.0f, 128.0f / 255.0f, 1.0f};
  }

  // Goes through a PNG on disk and back, so the tests check what a screenshot really holds.
  // Another call in the same test overwrites the file.
  eng::PixelImage shoot() {
    std::string file = dir.file("shot.png");
    eng::Result saved = backend->saveScreenshot(file);
    // EXPECT rather than ASSERT, since gtest's fatal checks need a function returning void.
    EXPECT_TRUE(saved.ok) << saved.error;
    std::string error;
    auto img = eng::readImage(file, &error);
    EXPECT_TRUE(img.has_value()) << error;
    // The test has already failed by then; the 1 x 1 image just gives the caller a value to hold.
    return img ? *img : eng::PixelImage(1, 1);
  }

  TempDir dir;
  std::unique_ptr<eng::HeadlessBackend> backend;
  eng::CameraView view;
  // Keeps the load state of its textures between draws, so a test that draws twice must pass this
  // same table.
  eng::TextureTable textures;
};

TEST_F(HeadlessDrawing, ShapesLandAtTheirWorldPositions) {
  EXPECT_EQ(backend->screenSize(), (eng::Vec2{320, 180}));
  DrawList list;
  // x -14..-6, y -4..4 in world units: pixels x 20..100, y 50..130.
  list.polygon(DrawSpace::World, {{-14, -4}, {-6, -4}, {-6, 4}, {-14, 4}}, {1, 0, 0, 1});
  // Radius 3 is 30 pixels around (160, 90).
  list.circle(DrawSpace::World, {0, 0}, 3.0f, {0, 1, 0, 1});
  list.line(DrawSpace::World, {6, -8}, {6, 8}, 1.0f, {1, 1, 1, 1});  // 10 pixels wide at x 220
  backend->draw(list, view, textures);
  eng::PixelImage img = shoot();
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 180);

  EXPECT_TRUE(near(img.pixel(5, 5), BACKGROUND));
  EXPECT_TRUE(near(img.pixel(60, 90), RED));
  // Two pixels inside the square's top-left corner at (20, 50), while the next check is three
  // pixels outside its left edge. Together they pin the edge closely without touching its blended
  // pixels.
  EXPECT_TRUE(near(img.pixel(22, 52), RED));
  EXPECT_TRUE(near(img.pixel(17, 90), BACKGROUND));
  EXPECT_TRUE(near(img.pixel(60, 45), BACKGROUND)) << "y up: the square ends at world y 4 = pixel 50";
  EXPECT_TRUE(near(img.pixel(160, 90), GREEN));
  EXPECT_TRUE(near(img.pixel(160 + 27, 90), GREEN));
  // 22 pixels both ways is about 31.1 from the centre, just past the radius of 30. A circle filled
  // as its bounding square would fail here.
  EXPECT_TRUE(near(img.pixel(160 + 22, 90 + 22), BACKGROUND)) << "outside the circle's rim at the diagonal";
  EXPECT_TRUE(near(img.pixel(220, 30), WHITE));
  // The line covers x 215 to 225, so 212 is clear of it.
  EXPECT_TRUE(near(img.pixel(212, 30), BACKGROUND));
}

TEST_F(HeadlessDrawing, ScreenCommandsDrawOverWorldOnesAndBlend) {
  DrawList list;
  // The order values are set against the expected result: -100 for the screen quad, 100 for the
  // world one. If order were compared across spaces, the red would cover the white.
  list.polygon(DrawSpace::Screen, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {1, 1, 1, 0.5f}, -100);
  // 32 x 18 units at 10 pixels each fill the whole 320 x 180 picture.
  list.polygon(DrawSpace::World, {{-16, -9}, {16, -9}, {16, 9}, {-16, 9}}, {1, 0, 0, 1}, 100);
  backend->draw(list, view, textures);
  eng::PixelImage img = shoot();
  // Red stays at 255, while green and blue become half of 255, about 128.
  EXPECT_TRUE(near(img.pixel(50, 50), {255, 128, 128, 255}, 4)) << "half white over red";
  EXPECT_TRUE(near(img.pixel(200, 150), RED));
}

TEST_F(HeadlessDrawing, TexturesAreLoadedOnceAndStretchedOverTheQuad) {
  // Four different colours make a flipped, turned or transposed texture show up as a wrong pixel.
  eng::PixelImage tex(2, 2);
  tex.setPixel(0, 0, RED);
  tex.setPixel(1, 0, GREEN);
  tex.setPixel(0, 1, BLUE);
  tex.setPixel(1, 1, WHITE);
  std::string file = dir.file("quads.png");
  ASSERT_TRUE(eng::writePng(tex, file));
  eng::TextureId id = textures.add("quads", file);
  eng::TextureId missing = textures.add("missing", dir.file("nope.png"));

  DrawList list;
  // The corners run from top left clockwise on the screen. The quad is 60 pixels wide, so one
  // texel covers 30, and the samples sit 10 pixels in from the outer edges, away from the seams
  // between texels.
  list.quad(DrawSpace::Screen, {220, 100}, {280, 100}, {280, 160}, {220, 160}, id, {1, 1, 1, 1});
  list.quad(DrawSpace::Screen, {10, 10}, {30, 10}, {30, 30}, {10, 30}, missing, {0, 1, 0, 1});
  eng::log::Capture capture;
  backend->draw(list, view, textures);
  // The second draw shows that a failure is remembered: the missing file is not tried and logged
  // again, so the log stays at one line.
  backend->draw(list, view, textures);
  eng::PixelImage img = shoot();

  EXPECT_TRUE(near(img.pixel(230, 110), RED));
  EXPECT_TRUE(near(img.pixel(270, 110), GREEN));
  EXPECT_TRUE(near(img.pixel(230, 150), BLUE));
  EXPECT_TRUE(near(img.pixel(270, 150), WHITE));
  EXPECT_TRUE(near(img.pixel(20, 20), GREEN)) << "a texture that fails draws its tint flat";

  // Read after drawing because adding a texture does not load it: the failure line lands in a
  // capture that began after both adds.
  EXPECT_EQ(textures.info(id)->state, eng::TextureInfo::State::Loaded);
  EXPECT_EQ(textures.info(id)->width, 2);
  EXPECT_EQ(textures.info(missing)->state, eng::TextureInfo::State::Failed);
  const std::string& log = capture.text();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_TRUE(capture.contains("nope.png")) << log;
}

TEST_F(HeadlessDrawing, TextIsDrawnAlignedAndCached) {
  DrawList list;
  list.text(DrawSpace::Screen, {40, 20}, "Flopfight", 24.0f, {1, 1, 1, 1});
  list.text(DrawSpace::Screen, {300, 120}, "99", 24.0f, {1, 1, 1, 1}, eng::TextAlign::Right);
  for (int i = 0; i < 3; ++i) backend->draw(list, view, textures);
  eng::PixelImage img = shoot();

  EXPECT_GT(brightPixels(img, 40, 20, 200, 50), 100) << "the glyphs cover part of the text box";
  // The two columns before the anchor at x = 40 are left out as slack for glyph edges. The strip
  // runs the full height, so a misplaced second text would show up too.
  EXPECT_EQ(brightPixels(img, 0, 0, 38, 180), 0) << "nothing left of a left-aligned text";
  EXPECT_GT(brightPixels(img, 250, 120, 300, 150), 40) << "right-aligned text ends at its anchor";
  EXPECT_EQ(brightPixels(img, 302, 110, 320, 160), 0);
  // Three draws of two texts make six commands but two cache entries.
  EXPECT_EQ(backend->cachedTextCount(), 2u) << "each distinct text is rendered once";
}

TEST_F(HeadlessDrawing, CommandsAtNaNOrFarBeyondTheScreenAreDrawnClampedAndTheFrameGoesOn) {
  DrawList list;
  // From here to the clipped polygon the commands carry NaN, infinite or huge values for position,
  // size, colour and clip. Their own pixels are not checked; the draw has to return and leave the
  // picture usable.
  list.circle(DrawSpace::World, {0, 0}, NAN, {1, 1, 1, 1});
  list.circle(DrawSpace::World, {1e30f, -1e30f}, 1e30f, {0, 0, 1, 1});
  list.line(DrawSpace::World, {NAN, 0}, {INFINITY, 3}, 1e30f, {1, 1, 1, 1});
  list.polygon(DrawSpace::Screen, {{-3e38f, 0}, {3e38f, 0}, {0, NAN}}, {NAN, 1, 1, 1});
  list.text(DrawSpace::Screen, {1e30f, 1e30f}, "far", 1e30f, {1, 1, 1, 1});
  // Filled in by hand to set the clip rectangle, which the list calls in these tests do not pass.
  DrawCommand clipped;
  clipped.kind = DrawCommand::Kind::Polygon;
  clipped.space = DrawSpace::Screen;
  clipped.points = {{0, 0}, {10, 0}, {10, 10}};
  clipped.clip = {{-1e30f, NAN}, {1e30f, 1e30f}};
  list.push(clipped);
  // Order 10 puts this square above the broken commands, whatever they painted, so the red at
  // (150, 80) depends on the frame having gone on to its end.
  list.polygon(DrawSpace::Screen, {{100, 50}, {200, 50}, {200, 120}, {100, 120}}, {1, 0, 0, 1}, 10);
  backend->draw(list, view, textures);
  eng::PixelImage img = shoot();
  EXPECT_TRUE(near(img.pixel(150, 80), RED));
}

TEST_F(HeadlessDrawing, ScreenshotToAnUnwritablePlaceIsAFailureToCheck) {
  // An ordinary frame comes first, so the failure below comes from the path and not from a backend
  // that has drawn nothing.
  backend->draw(DrawList{}, view, textures);
  eng::Result r = backend->saveScreenshot(dir.file("no/such/folder/shot.png"));
  EXPECT_FALSE(r.ok);
  // The message must name the path, so that whoever reports the error need not add it.
  EXPECT_NE(r.error.find("no/such/folder/shot.png"), std::string::npos) << r.error;
}

}  // namespace
}  // namespace fftest
