// Shapes for the scenery and for short effects: a pulse shows only within its life, grows easing out
// and blends its colour, drawn as a disc or a ring; a parallax layer follows its share of the main
// camera's movement, placed only when a picture is collected. Their data, and a particle's growth, are
// bounded.

#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/parallax_layer.h"
#include "engine/render/render_state.h"
#include "engine/render/shape_pulse.h"
#include "engine/render/sprite_renderer.h"
#include "support/field_ranges.h"

namespace fftest {
namespace {

using eng::Vec2;

class SceneryEffects : public ::testing::Test {
 protected:
  eng::ShapePulse& pulse(eng::PulseShape shape) {
    eng::Entity& e = world.create("pulse");
    e.transform().setPosition({1.0f, 2.0f, 0.0f});
    auto& p = e.add<eng::ShapePulse>();
    p.shape = shape;
    p.startRadius = 1.0f;
    p.endRadius = 3.0f;
    p.startColor = {1.0f, 1.0f, 0.0f, 1.0f};
    p.endColor = {1.0f, 0.0f, 0.0f, 0.0f};
    p.delay = 0.1f;
    p.lifetime = 0.4f;
    return p;
  }
  const std::vector<eng::DrawCommand>& drawn() { return world.render().collect().commands(); }
  /// Frames of 0.05 s until the clock reads `t`.
  void until(double t) {
    while (world.clock().preciseTime() < t - 1e-6) world.frame(0.05f);
  }
  eng::World world;
};

TEST_F(SceneryEffects, APulseShowsOnlyWithinItsLifeGrowingEasedOutAndFading) {
  eng::ShapePulse& disc = pulse(eng::PulseShape::Disc);
  EXPECT_TRUE(drawn().empty()) << "before its delay";
  struct Moment {
    double at;
    float radius;
    float green;
    float alpha;
  };
  // A quarter of the life: eased 1 - 0.75^2 = 0.4375 of the way; half: 0.75 of it.
  const Moment moments[] = {{0.2, 1.875f, 0.75f, 0.75f}, {0.3, 2.5f, 0.5f, 0.5f}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.at);
    until(m.at);
    const auto& cmds = drawn();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].kind, eng::DrawCommand::Kind::Circle);
    EXPECT_NEAR(cmds[0].radius, m.radius, 1e-4f);
    EXPECT_NEAR(cmds[0].color.g, m.green, 1e-4f);
    EXPECT_NEAR(cmds[0].color.a, m.alpha, 1e-4f);
    EXPECT_EQ(cmds[0].points[0], (Vec2{1.0f, 2.0f}));
  }
  disc.entity().transform().setLocalScale({2.0f, 0.5f, 1.0f});
  EXPECT_NEAR(drawn()[0].radius, 5.0f, 1e-4f) << "scaled by the larger scale";
  until(0.55);
  EXPECT_TRUE(drawn().empty()) << "after its life";
}

TEST_F(SceneryEffects, ARingIsABandOfQuadsAroundItsRadiusThinningAsItGrows) {
  eng::ShapePulse& ring = pulse(eng::PulseShape::Ring);
  ring.startWidth = 0.4f;
  ring.endWidth = 0.0f;
  until(0.3);  // half its life: radius 2.5, width 0.2
  const auto& cmds = drawn();
  ASSERT_EQ(cmds.size(), static_cast<std::size_t>(eng::PULSE_RING_SEGMENTS));
  for (const eng::DrawCommand& quad : cmds) {
    ASSERT_EQ(quad.points.size(), 4u);
    for (Vec2 p : quad.points) {
      const float d = (p - Vec2{1.0f, 2.0f}).length();
      EXPECT_TRUE(std::fabs(d - 2.4f) < 1e-3f || std::fabs(d - 2.6f) < 1e-3f) << d;
    }
  }
}

TEST_F(SceneryEffects, AParallaxLayerFollowsItsShareOfTheCameraWhenAPictureIsMade) {
  eng::Entity& cam = world.create("camera");
  cam.add<eng::Camera>().isMain = true;
  struct Layer {
    float follow;
    eng::Entity* entity;
  };
  Layer layers[] = {{0.0f, nullptr}, {0.5f, nullptr}, {1.0f, nullptr}};
  for (Layer& l : layers) {
    l.entity = &world.create("layer");
    l.entity->transform().setPosition({2.0f, 1.0f, 0.0f});
    l.entity->setActive(false);
    l.entity->add<eng::ParallaxLayer>().follow = l.follow;
    world.create("shape", l.entity).add<eng::SpriteRenderer>();
    l.entity->setActive(true);
  }
  world.frame(0.02f);
  cam.transform().setPosition({10.0f, 4.0f, -10.0f});
  world.frame(0.02f);
  for (const Layer& l : layers)
    EXPECT_EQ(l.entity->transform().position().xy(), (Vec2{2.0f, 1.0f})) << "frames nobody draws move nothing";

  const auto& cmds = drawn();
  for (const Layer& l : layers) {
    SCOPED_TRACE(l.follow);
    const Vec2 want = Vec2{2.0f, 1.0f} + Vec2{10.0f, 4.0f} * l.follow;
    EXPECT_EQ(l.entity->transform().position().xy(), want);
  }
  // The picture shows the layers where they were placed for it.
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_NEAR(cmds[1].points[0].x, 7.0f - 0.5f, 1e-4f);
}

const FieldRangeCase CASES[] = {
    {"a pulse without a life", R"({"type": "ShapePulse", "lifetime": 0})", "/lifetime",
     "expected a number above 0, up to 60"},
    {"a layer ahead of the screen", R"({"type": "ParallaxLayer", "follow": 1.5})", "/follow",
     "expected a number from 0 to 1"},
    {"a particle shrinking past nothing", R"({"type": "ParticleSystem", "endSizeScale": -1})", "/endSizeScale",
     "expected a number from 0 to 100"},
};

class SceneryRanges : public ::testing::TestWithParam<FieldRangeCase> {};

TEST_P(SceneryRanges, RefuseValuesOutsideTheirKind) { expectFieldRange(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SceneryRanges, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
