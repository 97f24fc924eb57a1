// Circle overlap queries and ray casts.

#include "engine/physics/capsule_collider.h"
#include "physics_fixture.h"

namespace fftest {
namespace {

using eng::Collider;
using eng::Vec2;

class PhysicsQueries : public PhysicsTest {
 protected:
  Collider& staticCircle(const std::string& name, Vec2 at, float radius, int layer = 0) {
    eng::Entity& e = make(name, at);
    e.setLayer(layer);
    auto& c = e.add<eng::CircleCollider>();
    c.setRadius(radius);
    return c;
  }
  static std::vector<std::string> names(const std::vector<Collider*>& found) {
    std::vector<std::string> out;
    for (Collider* c : found) out.push_back(c->entity().name());
    return out;
  }
};

TEST_F(PhysicsQueries, OverlapListsEachColliderOnceInCreationOrder) {
  // Created far from near, so that neither distance nor the broad phase's order could explain the result.
  staticCircle("first", {0.9f, 0.0f}, 0.2f);
  staticCircle("second", {-0.3f, 0.0f}, 0.2f);
  eng::Entity& cap = make("third", {0.0f, 0.5f}, 90.0f);
  cap.add<eng::RigidBody>();
  cap.add<eng::CapsuleCollider>().setSize({0.2f, 1.0f});  // three fixtures, one collider
  eng::Entity& trigger = make("fourth", {0.0f, -0.5f});
  trigger.add<eng::BoxCollider>().setTrigger(true);
  staticCircle("far", {5.0f, 0.0f}, 0.2f);
  EXPECT_EQ(names(physics->overlapCircle({0.0f, 0.0f}, 1.0f)),
            (std::vector<std::string>{"first", "second", "third", "fourth"}));
}

TEST_F(PhysicsQueries, OverlapConfirmsTheExactShapes) {
  // Its box overlaps the query's box, but the circles are 1.7 apart and their radii sum to 1.5.
  staticCircle("corner", {1.2f, 1.2f}, 0.5f);
  staticCircle("touching", {-1.4f, 0.0f}, 0.5f);
  EXPECT_EQ(names(physics->overlapCircle({0.0f, 0.0f}, 1.0f)), (std::vector<std::string>{"touching"}));
  EXPECT_TRUE(physics->overlapCircle({0.0f, 0.0f}, -1.0f).empty());
}

TEST_F(PhysicsQueries, OverlapKeepsToTheLayerMask) {
  staticCircle("zero", {0.0f, 0.0f}, 0.5f, 0);
  staticCircle("eight", {0.1f, 0.0f}, 0.5f, 8);
  staticCircle("nine", {0.2f, 0.0f}, 0.5f, 9);
  struct Case {
    std::uint32_t mask;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {eng::ALL_LAYERS, {"zero", "eight", "nine"}},
      {1u << 8, {"eight"}},
      {(1u << 9) | 1u, {"zero", "nine"}},
      {1u << 3, {}},
      {0u, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(names(physics->overlapCircle({0.0f, 0.0f}, 0.3f, c.mask)), c.found);
  }
}

TEST_F(PhysicsQueries, OverlapSeesBodiesWhereTheLastStepLeftThem) {
  eng::RigidBody& rb = ball("mover", {0.0f, 0.0f}, 0.25f);
  rb.setKinematic(true);
  rb.setVelocity({50.0f, 0.0f});
  step();
  EXPECT_TRUE(physics->overlapCircle({0.0f, 0.0f}, 0.1f).empty());
  EXPECT_EQ(names(physics->overlapCircle({1.0f, 0.0f}, 0.1f)), (std::vector<std::string>{"mover"}));
}

TEST_F(PhysicsQueries, RayHitsTheNearestSolidColliderOnTheMask) {
  eng::Entity& near = make("near", {0.0f, 0.0f});
  near.setLayer(4);
  near.add<eng::BoxCollider>();
  eng::Entity& zone = make("zone", {-2.0f, 0.0f});
  zone.add<eng::BoxCollider>().setTrigger(true);
  make("far", {3.0f, 0.0f}).add<eng::BoxCollider>();

  auto hit = physics->raycast({-5.0f, 0.25f}, {5.0f, 0.25f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->entity().name(), "near");  // the trigger was passed through
  EXPECT_NEAR(hit->point.x, -0.5f, 1e-4f);
  EXPECT_NEAR(hit->point.y, 0.25f, 1e-4f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
  EXPECT_NEAR(hit->fraction, 0.45f, 1e-4f);

  auto masked = physics->raycast({-5.0f, 0.25f}, {5.0f, 0.25f}, eng::ALL_LAYERS & ~(1u << 4));
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->collider->entity().name(), "far");
  EXPECT_FALSE(physics->raycast({-5.0f, 3.0f}, {5.0f, 3.0f}));
  EXPECT_FALSE(physics->raycast({-5.0f, 0.0f}, {-5.0f, 0.0f}));
}

}  // namespace
}  // namespace fftest
