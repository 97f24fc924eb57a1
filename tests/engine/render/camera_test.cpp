// The orthographic view: conversions between world, screen and viewport points, and which camera is main.

#include <cctype>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/render_state.h"
#include "support/case_name.h"

namespace fftest {
namespace {

using eng::CameraView;
using eng::Vec2;

// Compares two points axis by axis within a tolerance, for the checks of two halves of the camera
// code. The parameterised suite builds a CameraView by hand from a table row and converts points
// there and back, so it needs no world. The MainCamera tests put cameras into a World and ask its
// render state which one is in charge and what view it gives. The last of them joins the halves,
// tracing an entity's position and the reported screen size into converted points.
void expectNear(Vec2 a, Vec2 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

struct ViewCase {
  const char* label;
  Vec2 position;
  float angle;
  float orthographicSize;
  Vec2 screen;
};
FFTEST_PRINTS_AS_LABEL(ViewCase)

const ViewCase VIEWS[] = {
    {"centred", {0, 0}, 0, 5, {1280, 720}},
    {"moved", {12.5f, -3}, 0, 5, {1280, 720}},
    {"zoomed in, portrait", {-4, 7}, 0, 1.5f, {720, 1280}},
    {"turned", {2, 1}, 30, 8, {1920, 1080}},
};

class CameraConversions : public ::testing::TestWithParam<ViewCase> {
 protected:
  // Copies the row's plain values into the view, so the conversions depend on nothing but
  // position, angle, size and screen.
  CameraView view() const {
    const ViewCase& c = GetParam();
    CameraView v;
    v.position = c.position;
    v.angle = c.angle;
    v.orthographicSize = c.orthographicSize;
    v.screenSize = c.screen;
    return v;
  }
};

TEST_P(CameraConversions, RoundTripsBetweenAllThreeKindsOfPoint) {
  CameraView v = view();
  // The last point lies outside the picture in the centred case, where 5 units reach up and about
  // 8.9 sideways. Conversions must therefore not clamp to the screen.
  for (Vec2 world : {Vec2{0, 0}, Vec2{3.25f, -1.5f}, Vec2{-40, 22}}) {
    expectNear(v.screenToWorld(v.worldToScreen(world)), world, 1e-3f);
    expectNear(v.viewportToWorld(v.worldToViewport(world)), world, 1e-3f);
  }
  for (Vec2 screen : {Vec2{0, 0}, Vec2{17, 600}, v.screenSize}) {
    expectNear(v.worldToScreen(v.screenToWorld(screen)), screen, 1e-2f);
    expectNear(v.viewportToScreen(v.screenToViewport(screen)), screen, 1e-3f);
  }
}

TEST_P(CameraConversions, OrthographicSizeIsHalfTheVisibleHeight) {
  CameraView v = view();
  const ViewCase& c = GetParam();
  // The camera's own position is the screen centre; its up axis reaches the top edge after one size.
  expectNear(v.worldToScreen(c.position), {c.screen.x / 2, c.screen.y / 2}, 1e-3f);
  // The up offset is turned with the view, so even in the turned case it must land straight above
  // the centre, with x unchanged.
  Vec2 up = eng::rotate({0, c.orthographicSize}, c.angle);
  // Screen y runs downwards: going up in the world reaches y = 0, going down reaches the full
  // screen height.
  expectNear(v.worldToScreen(c.position + up), {c.screen.x / 2, 0}, 1e-2f);
  expectNear(v.worldToScreen(c.position - up), {c.screen.x / 2, c.screen.y}, 1e-2f);
  // For the centred row this is 720 / (2 * 5) = 72 pixels per unit.
  EXPECT_NEAR(v.pixelsPerUnit(), c.screen.y / (2 * c.orthographicSize), 1e-4f);
  // Viewport corners: (0, 0) top left, (1, 1) bottom right.
  expectNear(v.worldToViewport(c.position + up), {0.5f, 0.0f}, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Views, CameraConversions, ::testing::ValuesIn(VIEWS), fftest::CaseName{});

TEST(CameraView, VisibleBoundsOfAnUnturnedView) {
  CameraView v;
  v.position = {10, 0};
  v.orthographicSize = 5;
  v.screenSize = {1600, 800};  // 2:1, so 20 units wide
  // Half the height is 5 and the screen is 2:1, so half the width is 10. Around x = 10 that gives
  // 0 to 20.
  eng::Bounds b = v.visibleWorldBounds();
  expectNear(b.min, {0, -5}, 1e-4f);
  expectNear(b.max, {20, 5}, 1e-4f);
}

class MainCamera : public ::testing::Test {
 protected:
  void SetUp() override {}
  eng::Camera& addCamera(const char* name) { return world.create(name).add<eng::Camera>(); }
  eng::World world;
};

TEST_F(MainCamera, FirstEnabledCameraUnlessOneIsFlagged) {
  eng::RenderState& rs = world.render();
  EXPECT_EQ(rs.mainCamera(), nullptr);
  // Without a camera mainView() still returns a usable view, so callers need not test for null
  // first.
  EXPECT_FLOAT_EQ(rs.mainView().orthographicSize, 5.0f);  // the default view

  eng::Camera& first = addCamera("first");
  eng::Camera& second = addCamera("second");
  EXPECT_EQ(rs.mainCamera(), &first);

  // The flag is a plain field and the answer changes on the next query, with no frame in between.
  second.isMain = true;
  EXPECT_EQ(rs.mainCamera(), &second);

  // The flag counts only while the camera is active; otherwise the choice falls back to the first
  // enabled one.
  second.entity().setActive(false);
  EXPECT_EQ(rs.mainCamera(), &first);
  first.setEnabled(false);
  EXPECT_EQ(rs.mainCamera(), nullptr);
  second.entity().setActive(true);
  EXPECT_EQ(rs.mainCamera(), &second);
}

TEST_F(MainCamera, FollowsItsEntityAndTheReportedScreen) {
  eng::Camera& cam = addCamera("cam");
  cam.orthographicSize = 4;
  cam.transform().setPosition({3, 2, -10});
  world.render().setScreenSize({800, 400});

  CameraView v = world.render().mainView();
  expectNear(v.position, {3, 2}, 1e-5f);
  EXPECT_EQ(v.screenSize, (Vec2{800, 400}));
  // 400 pixels for 8 units is 50 pixels per unit. The point is 4 units above the camera, so it
  // lies 200 pixels above the centre (400, 200).
  expectNear(cam.worldToScreenPoint(eng::Vec3{3, 6, 0}), {400, 0}, 1e-3f);
  // The left edge is 400 pixels, or 8 units, from the centre: 3 - 8 = -5.
  expectNear(cam.screenToWorldPoint({0, 200}), {-5, 2}, 1e-3f);
}

}  // namespace
}  // namespace fftest
