// Colliders: their shapes and bounds, which body carries them, and how they follow changes of fields,
// bodies and activity.

#include <cmath>

#include "engine/physics/capsule_collider.h"
#include "engine/physics/convex_split.h"
#include "engine/physics/polygon_collider.h"
#include "physics_fixture.h"

namespace fftest {
namespace {

using eng::Bounds;
using eng::ColliderShape;
using eng::RigidBody;
using eng::Vec2;

class PhysicsColliders : public PhysicsTest {};

void expectBounds(const Bounds& b, Vec2 min, Vec2 max) {
  EXPECT_NEAR(b.min.x, min.x, 1e-4f);
  EXPECT_NEAR(b.min.y, min.y, 1e-4f);
  EXPECT_NEAR(b.max.x, max.x, 1e-4f);
  EXPECT_NEAR(b.max.y, max.y, 1e-4f);
}

TEST_F(PhysicsColliders, BoundsFollowTheTransformOffsetAndScale) {
  eng::Entity& e = make("box", {3.0f, 4.0f}, 90.0f);
  auto& c = e.add<eng::BoxCollider>();
  c.setSize({2.0f, 1.0f});
  expectBounds(c.bounds(), {2.5f, 3.0f}, {3.5f, 5.0f});
  c.setOffset({1.0f, 0.0f});  // along the entity's x axis, which points up
  expectBounds(c.bounds(), {2.5f, 4.0f}, {3.5f, 6.0f});

  eng::Entity& parent = make("parent", {0.0f, 0.0f});
  parent.transform().setLocalScale({2.0f, 2.0f, 1.0f});
  eng::Entity& child = make("child", {1.0f, 0.0f}, 0.0f, &parent);
  auto& circle = child.add<eng::CircleCollider>();
  circle.setRadius(0.5f);
  expectBounds(circle.bounds(), {0.0f, -1.0f}, {2.0f, 1.0f});
}

TEST_F(PhysicsColliders, CapsulesAreOneRoundedPieceSpanningTheirSize) {
  struct Case {
    eng::CapsuleDirection direction;
    Vec2 size;
    std::size_t pieces;
    Vec2 max;
  };
  const Case cases[] = {
      {eng::CapsuleDirection::Vertical, {1.0f, 3.0f}, 1, {0.5f, 1.5f}},
      {eng::CapsuleDirection::Horizontal, {3.0f, 1.0f}, 1, {1.5f, 0.5f}},
      {eng::CapsuleDirection::Vertical, {1.0f, 0.8f}, 1, {0.5f, 0.5f}},  // no longer than wide: a circle
  };
  for (const auto& c : cases) {
    eng::Entity& e = make("capsule", {0.0f, 0.0f});
    auto& capsule = e.add<eng::CapsuleCollider>();
    capsule.setDirection(c.direction);
    capsule.setSize(c.size);
    std::vector<ColliderShape> shapes = capsule.worldShapes();
    EXPECT_EQ(shapes.size(), c.pieces);
    expectBounds(capsule.bounds(), -c.max, c.max);
    for (const auto& s : shapes) {
      if (s.kind == ColliderShape::Kind::Polygon) {
        EXPECT_GT(eng::signedArea2(s.points), 0.0f);
      }
    }
  }
}

TEST_F(PhysicsColliders, AConcavePolygonCollidesAsItsOutline) {
  // A U open at the top: a ball dropped into the middle falls into the notch, not onto a hull.
  eng::Entity& cup = make("cup", {0.0f, 0.0f});
  cup.add<eng::PolygonCollider>().setPoints({{-2.0f, 0.0f},
                                             {2.0f, 0.0f},
                                             {2.0f, 2.0f},
                                             {1.0f, 2.0f},
                                             {1.0f, 1.0f},
                                             {-1.0f, 1.0f},
                                             {-1.0f, 2.0f},
                                             {-2.0f, 2.0f}});
  RigidBody& marble = ball("marble", {0.0f, 3.0f}, 0.3f);
  step(100);
  EXPECT_NEAR(marble.transform().position().y, 1.3f, 0.05f);
}

TEST_F(PhysicsColliders, ACollidersBodyIsTheNearestRigidBodyAboveIt) {
  eng::Entity& root = make("root", {0.0f, 0.0f});
  auto& rootBody = root.add<RigidBody>();
  eng::Entity& limb = make("limb", {2.0f, 0.0f}, 0.0f, &root);
  eng::Entity& skin = make("skin", {3.0f, 0.0f}, 0.0f, &limb);
  auto& skinCollider = skin.add<eng::BoxCollider>();
  EXPECT_EQ(skinCollider.attachedBody(), &rootBody);
  EXPECT_NEAR(rootBody.centreOfMass().x, 3.0f, 1e-4f);  // the only shape sits at x = 3

  // A body added in between takes the colliders below it.
  auto& limbBody = limb.add<RigidBody>();
  EXPECT_EQ(skinCollider.attachedBody(), &limbBody);
  EXPECT_TRUE(rootBody.colliders().empty());
  EXPECT_EQ(limbBody.colliders(), (std::vector<eng::Collider*>{&skinCollider}));

  // Without it, they go back up at the next step.
  world.destroy(limbBody);
  step(2);  // destroyed at the end of the first frame, re-attached at the next step
  EXPECT_EQ(skinCollider.attachedBody(), &rootBody);
}

TEST_F(PhysicsColliders, ACollidersWithoutABodyIsStaticAndMovesWithItsEntity) {
  eng::BoxCollider& wall = ground();
  EXPECT_EQ(wall.attachedBody(), nullptr);
  EXPECT_TRUE(wall.isSimulated());
  EXPECT_EQ(physics->bodyCount(), 1);
  wall.entity().transform().setPosition({0.0f, -5.0f, 0.0f});
  RigidBody& crate = box("crate", {0.0f, 0.5f});
  step(30);
  EXPECT_LT(crate.transform().position().y, -1.0f);  // the wall moved away before it arrived
  world.destroy(wall.entity());
  step();
  EXPECT_EQ(physics->bodyCount(), 1);  // just the crate
}

TEST_F(PhysicsColliders, DisabledCollidersLeaveTheSimulationAndComeBack) {
  eng::BoxCollider& floor = ground();
  RigidBody& crate = box("crate", {0.0f, 0.5f});
  step(10);
  floor.setEnabled(false);
  EXPECT_FALSE(floor.isSimulated());
  step(20);
  EXPECT_LT(crate.transform().position().y, 0.0f);
  floor.setEnabled(true);
  EXPECT_TRUE(floor.isSimulated());
  EXPECT_EQ(physics->overlapCircle({10.0f, -0.5f}, 0.1f), (std::vector<eng::Collider*>{&floor}));
}

TEST_F(PhysicsColliders, MaterialFieldsChangeTheBounce) {
  ground();
  struct Case {
    float bounciness;
    bool bounces;
  };
  const Case cases[] = {{0.0f, false}, {0.9f, true}};
  float x = 0.0f;
  for (const auto& c : cases) {
    x += 5.0f;
    RigidBody& rb = ball("ball", {x, 2.0f});
    rb.entity().get<eng::CircleCollider>()->setBounciness(c.bounciness);
    float highest = 0.0f;
    bool landed = false;
    for (int i = 0; i < 100; ++i) {
      step();
      if (rb.velocity().y > 0.5f) landed = true;
      if (landed) highest = std::max(highest, rb.transform().position().y);
    }
    EXPECT_EQ(highest > 1.0f, c.bounces);
  }
}

}  // namespace
}  // namespace fftest
