// UI rectangles: where anchors, pivots, offsets and scale put them, and how canvases scale to screens.

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "ui_test_world.h"
#include "support/case_name.h"

namespace fftest {
namespace {

// Compares edge by edge, so a failure shows which side is off; the label tells which of the many
// calls it came from.
void expectBounds(const eng::Bounds& got, eng::Bounds want, const std::string& label) {
  EXPECT_NEAR(got.min.x, want.min.x, 1e-3f) << label;
  EXPECT_NEAR(got.min.y, want.min.y, 1e-3f) << label;
  EXPECT_NEAR(got.max.x, want.max.x, 1e-3f) << label;
  EXPECT_NEAR(got.max.y, want.max.y, 1e-3f) << label;
}

struct Layout {
  const char* label;
  // Anchors are fractions of the parent with y up. Where they coincide, sizeOffset is the size;
  // where they differ, it is added to the span between them: 1280 - 20 = 1260, so "stretched with
  // margins" runs from 10 to 1270.
  eng::Vec2 anchorMin, anchorMax, pivot, position, sizeOffset;
  float scale;
  // The flip in y, for "bottom left": 20 up from the lower edge puts the bottom at 720 - 20 = 700,
  // and a height of 50 puts the top at 650.
  eng::Bounds screen;  // on a 1280 x 720 screen, y down
};
FFTEST_PRINTS_AS_LABEL(Layout)

const Layout LAYOUTS[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, 1, {{540, 310}, {740, 410}}},
    {"bottom left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, 1, {{10, 650}, {110, 700}}},
    {"top right, inset", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, 1, {{1170, 10}, {1270, 110}}},
    {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, 1, {{10, 10}, {1270, 710}}},
    {"stretched across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, 1, {{0, 0}, {1280, 80}}},
    {"scaled about its centre",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {200, 100},
     2,
     {{440, 260}, {840, 460}}},
    {"scaled about its corner", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 100}, 2, {{640, 160}, {1040, 360}}},
};

class RectLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(RectLayouts, LandWhereTheirAnchorsPivotAndOffsetsSay) {
  const Layout& c = GetParam();
  UiWorld w;
  eng::Entity& e = w.rect("R", nullptr, {}, {}, {});
  auto& r = *e.get<eng::UiRect>();
  r.anchorMin = c.anchorMin;
  r.anchorMax = c.anchorMax;
  r.pivot = c.pivot;
  r.anchoredPosition = c.position;
  r.sizeOffset = c.sizeOffset;
  // Scale works about the pivot. Doubling 200 x 100 about its centre gives x from 440 to 840;
  // about its lower left corner, which sits at (640, 360), it gives 640 to 1040.
  e.transform().setLocalScale({c.scale, c.scale, 1});
  expectBounds(r.screenRect(), c.screen, c.label);
  // Local points measure from the pivot, y up, in the rectangle's own units.
  eng::Vec2 corner = r.screenToLocal(c.screen.min);
  EXPECT_NEAR(corner.x, -c.pivot.x * r.size().x, 1e-3f) << c.label;
  // The smallest screen y is the top edge, which lies above the pivot in local terms. A 200 x 100
  // rectangle with a centred pivot gives (-100, 50), and the same when scaled by 2, because size()
  // leaves the scale out.
  EXPECT_NEAR(corner.y, (1 - c.pivot.y) * r.size().y, 1e-3f) << c.label;
  eng::Vec2 back = r.localToScreen(corner);
  EXPECT_NEAR(back.x, c.screen.min.x, 1e-3f) << c.label;
  EXPECT_NEAR(back.y, c.screen.min.y, 1e-3f) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Cases, RectLayouts, ::testing::ValuesIn(LAYOUTS), fftest::CaseName{});

TEST(RectNesting, ChildrenLayOutInsideTheirParentAndFollowItsScale) {
  UiWorld w;
  eng::Entity& parent = w.rect("Parent", nullptr, {0, 0}, {100, 100}, {400, 200});
  eng::Entity& child = w.rect("Child", &parent, {1, 1}, {0, 0}, {50, 50});
  // The bottom is 100 above the lower edge, at 620, and the height of 200 puts the top at 420.
  expectBounds(parent.get<eng::UiRect>()->screenRect(), {{100, 420}, {500, 620}}, "parent");
  expectBounds(child.get<eng::UiRect>()->screenRect(), {{450, 420}, {500, 470}}, "child at its parent's top right");
  parent.transform().setLocalScale({0.5f, 0.5f, 1});
  // The parent shrinks about its lower left corner (100, 620) to x 100..300 and y 520..620. The
  // child's 50 units become 25 pixels, still in the top right corner.
  expectBounds(child.get<eng::UiRect>()->screenRect(), {{275, 520}, {300, 545}}, "child of a halved parent");
  // An entity without a UiRect passes its parent's space through.
  eng::Entity& plain = w.world.create("Plain", &parent);
  eng::Entity& inner = w.rect("Inner", &plain, {0, 0}, {0, 0}, {10, 10});
  // The halving still reaches the inner rectangle, whose 10 units cover 5 pixels.
  expectBounds(inner.get<eng::UiRect>()->screenRect(), {{100, 615}, {105, 620}}, "through a plain entity");
}

TEST(RectNesting, SetSizeAccountsForStretchedAnchors) {
  UiWorld w;
  eng::Entity& e = w.rect("Bar", nullptr, {0, 0}, {}, {});
  auto& r = *e.get<eng::UiRect>();
  r.anchorMax = {1, 0};
  r.setSize({1000, 40});
  // The anchors span the canvas width of 1280, so a width of 1000 needs 1000 - 1280 = -280.
  // Vertically they coincide, and 40 is stored as it is.
  EXPECT_EQ(r.sizeOffset, (eng::Vec2{-280, 40}));
  EXPECT_EQ(r.size(), (eng::Vec2{1000, 40}));
}

struct Scaling {
  const char* label;
  eng::CanvasScaling mode;
  // pixelScale is what counts in the constant mode. match weighs the two screen ratios in the
  // other mode: 0 takes the width, 1 the height.
  float pixelScale, match;
  eng::Vec2 screen;
  // The scaled rows rest on a design size of 1920 x 1080. A 2400 x 1080 screen has ratios 1.25 and
  // 1, and halfway between them is sqrt(1.25) = 1.1180340, a geometric mean and not 1.125. At 1280
  // x 720 both ratios are 2/3, so match makes no difference.
  float scale;
};
FFTEST_PRINTS_AS_LABEL(Scaling)

const Scaling SCALINGS[] = {
    {"constant", eng::CanvasScaling::ConstantPixelSize, 1, 0, {1280, 720}, 1},
    {"constant doubled", eng::CanvasScaling::ConstantPixelSize, 2, 0, {1280, 720}, 2},
    {"design size", eng::CanvasScaling::ScaleWithScreenSize, 1, 0, {1920, 1080}, 1},
    {"smaller screen", eng::CanvasScaling::ScaleWithScreenSize, 1, 0.3f, {1280, 720}, 2.0f / 3.0f},
    {"wide screen by width", eng::CanvasScaling::ScaleWithScreenSize, 1, 0, {2400, 1080}, 1.25f},
    {"wide screen by height", eng::CanvasScaling::ScaleWithScreenSize, 1, 1, {2400, 1080}, 1},
    {"wide screen halfway", eng::CanvasScaling::ScaleWithScreenSize, 1, 0.5f, {2400, 1080}, 1.1180340f},
};

class CanvasScalings : public ::testing::TestWithParam<Scaling> {};

TEST_P(CanvasScalings, MapCanvasUnitsOntoTheScreen) {
  const Scaling& c = GetParam();
  UiWorld w;
  w.ui.setScreenSize(c.screen);
  auto& canvas = *w.canvasEntity.get<eng::Canvas>();
  canvas.scaling = c.mode;
  canvas.pixelScale = c.pixelScale;
  canvas.match = c.match;
  EXPECT_NEAR(canvas.scale(), c.scale, 1e-5f) << c.label;
  // A larger scale leaves fewer units: 2400 pixels at 1.25 are 1920 units, and 1280 at 2/3 are
  // 1920 as well.
  EXPECT_NEAR(canvas.size().x, c.screen.x / c.scale, 1e-2f) << c.label;
  // The canvas's own rectangle is the whole screen whatever its fields say.
  expectBounds(w.canvasEntity.get<eng::UiRect>()->screenRect(), {{0, 0}, c.screen}, c.label);
  eng::Entity& box = w.rect("Box", nullptr, {0.5f, 0.5f}, {0, 0}, {192, 108});
  eng::Vec2 size = box.get<eng::UiRect>()->screenRect().size();
  // For example, 192 units at 1.25 cover 240 pixels.
  EXPECT_NEAR(size.x, 192 * c.scale, 1e-3f) << c.label;
  eng::Vec2 centre = canvas.screenToCanvas(c.screen * 0.5f);
  EXPECT_NEAR(centre.x, 0, 1e-4f);
  eng::Vec2 topLeft = canvas.screenToCanvas({0, 0});
  EXPECT_NEAR(topLeft.x, -canvas.size().x / 2, 1e-2f);
  // Canvas coordinates start at the middle of the screen with y up, so the top left corner has a
  // negative x and a positive y.
  EXPECT_NEAR(topLeft.y, canvas.size().y / 2, 1e-2f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CanvasScalings, ::testing::ValuesIn(SCALINGS), fftest::CaseName{});

TEST(UiDrawing, GraphicsDrawInHierarchyOrderWithFillAlignmentAndClip) {
  UiWorld w;
  w.canvasEntity.get<eng::Canvas>()->sortOrder = 5;
  eng::Entity& bar = w.panel("Bar", nullptr, {0, 0}, {100, 100}, {200, 20});
  auto& fill = *bar.get<eng::Image>();
  fill.fillMethod = eng::ImageFill::Horizontal;
  fill.setFillAmount(1.5f);  // held at 1
  EXPECT_FLOAT_EQ(fill.fillAmount, 1.0f);
  fill.fillAmount = 0.25f;
  // A quarter of 200 is 50 pixels, measured from x = 100.
  expectBounds(fill.filledScreenRect(), {{100, 600}, {150, 620}}, "a quarter from the left");
  fill.fillFromEnd = true;
  expectBounds(fill.filledScreenRect(), {{250, 600}, {300, 620}}, "a quarter from the right");
  fill.fillMethod = eng::ImageFill::Vertical;
  fill.fillFromEnd = false;
  // Vertical filling starts at the lower edge: a quarter of 20 is 5, so it covers y from 615 to
  // 620.
  expectBounds(fill.filledScreenRect(), {{100, 615}, {300, 620}}, "a quarter from the bottom");

  eng::Entity& label = w.rect("Label", &bar, {1, 1}, {0, 0}, {100, 40});
  auto& text = label.add<eng::Text>();
  text.text = "hi";
  text.fontSize = 20;
  text.alignment = eng::TextAlignment::Center;
  bar.get<eng::UiRect>()->clipChildren = true;
  eng::Entity& hidden = w.panel("Hidden", nullptr, {0, 0}, {}, {10, 10});
  hidden.get<eng::Image>()->visible = false;

  eng::DrawList list;
  w.ui.draw(list);
  // The bar and its label make two commands, parent first; the invisible image adds none.
  ASSERT_EQ(list.commands().size(), 2u);
  const eng::DrawCommand& quad = list.commands()[0];
  EXPECT_EQ(quad.kind, eng::DrawCommand::Kind::Quad);
  EXPECT_EQ(quad.space, eng::DrawSpace::Screen);
  EXPECT_EQ(quad.order, 5);
  const eng::DrawCommand& t = list.commands()[1];
  EXPECT_EQ(t.kind, eng::DrawCommand::Kind::Text);
  EXPECT_EQ(t.align, eng::TextAlign::Center);
  // Centred in its rectangle (200..300 wide, 600..640 high, hanging out of the bar): top-centre at (250, 610).
  EXPECT_NEAR(t.points[0].x, 250, 1e-3f);
  // The rectangle's middle is at y = 620, and text 20 high starts half its height above that.
  EXPECT_NEAR(t.points[0].y, 610, 1e-3f);
  EXPECT_NEAR(t.textSize, 20, 1e-3f);
  expectBounds(t.clip, {{100, 600}, {300, 620}}, "clipped to the bar");
}

TEST(UiDrawing, ARoundImageIsTheEllipseInscribedInItsRectangle) {
  UiWorld w;
  eng::Entity& knob = w.panel("Knob", nullptr, {0, 0}, {100, 100}, {200, 80});
  knob.get<eng::Image>()->round = true;
  eng::DrawList list;
  w.ui.draw(list);
  ASSERT_EQ(list.commands().size(), 1u);
  const eng::DrawCommand& shape = list.commands()[0];
  ASSERT_EQ(shape.kind, eng::DrawCommand::Kind::Polygon);
  eng::Bounds rect = knob.get<eng::UiRect>()->screenRect();
  eng::Vec2 centre = rect.center(), half = rect.size() * 0.5f;
  float left = INFINITY, right = -INFINITY, top = INFINITY, bottom = -INFINITY;
  for (eng::Vec2 p : shape.points) {
    float dx = (p.x - centre.x) / half.x, dy = (p.y - centre.y) / half.y;
    // Offsets are divided by the half extents, 100 and 40 here, which turns the ellipse into a
    // unit circle and lets one equation test each point.
    EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 1e-3f);  // on the ellipse
    left = std::min(left, p.x), right = std::max(right, p.x);
    top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  }
  // It reaches the middle of each side of the rectangle, not its corners.
  EXPECT_NEAR(left, rect.min.x, 1e-3f);
  // A polygon has a limited number of corners, and none need fall exactly on this extreme. One per
  // cent of the half extent is allowed: 1 pixel across and 0.4 up or down.
  EXPECT_NEAR(right, rect.max.x, 0.01f * half.x);
  EXPECT_NEAR(top, rect.min.y, 0.01f * half.y);
  EXPECT_NEAR(bottom, rect.max.y, 0.01f * half.y);
}

}  // namespace
}  // namespace fftest
