// Circle overlap queries and ray casts.

#include <box2d/box2d.h>

#include <algorithm>
#include <functional>

#include "engine/physics/capsule_collider.h"
#include "physics_fixture.h"

namespace fftest {
namespace {

using eng::Collider;
using eng::Vec2;

// Places colliders at chosen spots and compares what circle overlaps and ray casts report with
// results worked out by hand or by Box2D itself. The helpers create static circles and turn found
// colliders into entity names, so that a whole result can be compared as one list. Where a test
// runs several cases in one world, it moves each along the x axis, far enough that colliders left
// by earlier cases stay out of reach. Changes to a collider are tried both with and without a step
// before the query, because some are seen at once and others only after a step.
class PhysicsQueries : public PhysicsTest {
 protected:
  // The circle has no rigid body, which makes it static. The layer is set before the collider is
  // added, so the collider starts out on it.
  Collider& staticCircle(const std::string& name, Vec2 at, float radius, int layer = 0) {
    eng::Entity& e = make(name, at);
    e.setLayer(layer);
    auto& c = e.add<eng::CircleCollider>();
    c.setRadius(radius);
    return c;
  }
  // Keeps order and duplicates, so comparing its result also checks the order of the colliders and
  // that none is listed twice.
  static std::vector<std::string> names(const std::vector<Collider*>& found) {
    std::vector<std::string> out;
    for (Collider* c : found) out.push_back(c->entity().name());
    return out;
  }
};

TEST_F(PhysicsQueries, OverlapListsEachColliderOnceInCreationOrder) {
  // Created far from near, so that neither distance nor the broad phase's order could explain the result.
  staticCircle("first", {0.9f, 0.0f}, 0.2f);
  // Nearer to the query's centre than "first", 0.3 against 0.9, yet expected after it.
  staticCircle("second", {-0.3f, 0.0f}, 0.2f);
  eng::Entity& cap = make("third", {0.0f, 0.5f}, 90.0f);
  cap.add<eng::RigidBody>();
  cap.add<eng::CapsuleCollider>().setSize({0.2f, 1.0f});  // three fixtures, one collider
  // Triggers count as overlaps, unlike in a ray cast, which passes through them.
  eng::Entity& trigger = make("fourth", {0.0f, -0.5f});
  trigger.add<eng::BoxCollider>().setTrigger(true);
  // Its nearest edge is at x = 4.8, well outside the query's radius of 1.
  staticCircle("far", {5.0f, 0.0f}, 0.2f);
  EXPECT_EQ(names(physics->overlapCircle({0.0f, 0.0f}, 1.0f)),
            (std::vector<std::string>{"first", "second", "third", "fourth"}));
  // The first that a check accepts is the oldest of those, whatever order the trees report them in.
  auto firstNotIn = [&](std::vector<std::string> refused) -> std::string {
    // The check accepts every collider whose name is not refused, so each longer list of refusals
    // should move the answer on to the next oldest.
    Collider* first = physics->firstOverlap({0.0f, 0.0f}, 1.0f, eng::ALL_LAYERS, [&](const Collider& c) {
      return std::find(refused.begin(), refused.end(), c.entity().name()) == refused.end();
    });
    // firstOverlap returns null when the check accepts nothing; the dash makes that comparable
    // with a name.
    return first ? first->entity().name() : "-";
  };
  EXPECT_EQ(firstNotIn({}), "first");
  EXPECT_EQ(firstNotIn({"first"}), "second");
  EXPECT_EQ(firstNotIn({"first", "second", "third"}), "fourth");
  EXPECT_EQ(firstNotIn({"first", "second", "third", "fourth"}), "-");
}

TEST_F(PhysicsQueries, OverlapConfirmsTheExactShapes) {
  // Its box overlaps the query's box, but the circles are 1.7 apart and their radii sum to 1.5.
  staticCircle("corner", {1.2f, 1.2f}, 0.5f);
  // The centres are 1.4 apart and the radii sum to 1.5, so these circles do overlap.
  staticCircle("touching", {-1.4f, 0.0f}, 0.5f);
  EXPECT_EQ(names(physics->overlapCircle({0.0f, 0.0f}, 1.0f)), (std::vector<std::string>{"touching"}));
  // A negative radius finds nothing, even at a spot where a valid one finds a collider.
  EXPECT_TRUE(physics->overlapCircle({0.0f, 0.0f}, -1.0f).empty());
}

TEST_F(PhysicsQueries, OverlapAgreesWithBox2DsOwnOverlapTestAllAroundEachKindOfShape) {
  // Circles on a grid around a turned box, a turned capsule (a rounded polygon and two circles) and a
  // circle, each shape at its own spot: the engine's answer must be Box2D's b2TestOverlap on the same
  // shapes.
  struct Case {
    const char* name;
    std::function<Collider&(Vec2 spot)> make;
  };
  const Case cases[] = {
      {"box",
       [&](Vec2 spot) -> Collider& {
         auto& c = make("box", spot, 30.0f).add<eng::BoxCollider>();
         c.setSize({1.2f, 0.5f});
         return c;
       }},
      {"capsule",
       [&](Vec2 spot) -> Collider& {
         auto& c = make("capsule", spot, -50.0f).add<eng::CapsuleCollider>();
         c.setSize({0.4f, 1.4f});
         return c;
       }},
      {"circle",
       [&](Vec2 spot) -> Collider& {
         // Set off from the spot, so that the grid is not centred on the circle.
         return staticCircle("circle", spot + Vec2{0.1f, -0.05f}, 0.45f);
       }},
  };
  const float radius = 0.3f;
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The grid reaches about 1.07 from its centre and the probe 0.3 further, so 10 units keep the
    // shapes of earlier cases out of every query.
    x += 10.0f;
    Collider& collider = c.make({x, 0.0f});
    std::vector<eng::ColliderShape> shapes = collider.worldShapes();
    int overlaps = 0;
    for (int i = -20; i <= 20; ++i)
      for (int j = -20; j <= 20; ++j) {
        Vec2 centre{x + 0.0537f * static_cast<float>(i), 0.0491f * static_cast<float>(j)};
        b2CircleShape probe;
        probe.m_radius = radius;
        b2Transform at(b2Vec2(centre.x, centre.y), b2Rot(0.0f));
        b2Transform identity;
        // The engine's shapes are already in world coordinates, so they must not be moved again. A
        // default b2Transform is left uninitialised, hence the explicit call.
        identity.SetIdentity();
        bool expected = false;
        for (const eng::ColliderShape& s : shapes) {
          b2CircleShape circle;
          b2PolygonShape polygon;
          // Both shapes are declared outside the branches because this pointer must stay valid
          // until the overlap test below.
          const b2Shape* shape = &circle;
          if (s.kind == eng::ColliderShape::Kind::Circle) {
            circle.m_p.Set(s.centre.x, s.centre.y);
            circle.m_radius = s.radius;
          } else {
            std::vector<b2Vec2> points;
            for (Vec2 p : s.points) points.emplace_back(p.x, p.y);
            polygon.Set(points.data(), static_cast<int32>(points.size()));
            shape = &polygon;
          }
          // A collider of several shapes overlaps when any one of them does. The zeros are child
          // indices; circles and polygons have a single child.
          expected = expected || b2TestOverlap(&probe, 0, shape, 0, at, identity);
        }
        overlaps += expected ? 1 : 0;
        EXPECT_EQ(!physics->overlapCircle(centre, radius).empty(), expected) << centre.x << ", " << centre.y;
      }
    // Agreement would prove little if every probe hit or every probe missed, so the 1681 grid
    // points must include both.
    EXPECT_GT(overlaps, 100) << "the grid reaches into the shape";
    EXPECT_LT(overlaps, 41 * 41) << "and out of it";
  }
}

TEST_F(PhysicsQueries, OverlapKeepsToTheLayerMask) {
  staticCircle("zero", {0.0f, 0.0f}, 0.5f, 0);
  staticCircle("eight", {0.1f, 0.0f}, 0.5f, 8);
  staticCircle("nine", {0.2f, 0.0f}, 0.5f, 9);
  struct Case {
    // Bit n admits layer n: (1u << 9) | 1u admits layers 9 and 0, and a mask of 0 admits none.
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
    // The query reaches all three circles, the farthest centre being 0.2 away, so only the mask
    // can leave one out.
    EXPECT_EQ(names(physics->overlapCircle({0.0f, 0.0f}, 0.3f, c.mask)), c.found);
  }
}

TEST_F(PhysicsQueries, OverlapSeesBodiesWhereTheLastStepLeftThem) {
  eng::RigidBody& rb = ball("mover", {0.0f, 0.0f}, 0.25f);
  rb.setKinematic(true);
  // At 50 units per second one step of 0.02 carries the ball exactly 1 unit; being kinematic, it
  // does not fall.
  rb.setVelocity({50.0f, 0.0f});
  step();
  EXPECT_TRUE(physics->overlapCircle({0.0f, 0.0f}, 0.1f).empty());
  EXPECT_EQ(names(physics->overlapCircle({1.0f, 0.0f}, 0.1f)), (std::vector<std::string>{"mover"}));
}

TEST_F(PhysicsQueries, OverlapOnLayersOfStaticCollidersFollowsEveryChangeToThem) {
  // Layer 8 holds only static colliders until a case adds a moving one, so these queries go through the
  // static colliders' own index, which must follow every change. Each case has its own spot on the x
  // axis and a pad 0.3 right of it; the query circle sits on the spot.
  constexpr int GROUND = 8;
  constexpr std::uint32_t MASK = 1u << GROUND;
  struct Case {
    const char* name;
    std::function<void(Collider& pad, Vec2 spot)> change;
    std::vector<std::string> found;
  };
  // The plate overlaps the query: its centre is 0.2 from the spot and the radii sum to 0.1 + 0.15
  // = 0.25. It is created after the pad and so is listed second.
  auto plate = [&](Vec2 spot, eng::BodyType type) -> eng::RigidBody& {
    eng::Entity& e = make("plate", spot + Vec2{-0.2f, 0.0f});
    e.setLayer(GROUND);
    auto& rb = e.add<eng::RigidBody>();
    rb.setBodyType(type);
    e.add<eng::CircleCollider>().setRadius(0.1f);
    return rb;
  };
  const Case cases[] = {
      {"unchanged", [](Collider&, Vec2) {}, {"pad"}},
      {"moved away by game code, not stepped yet",
       [](Collider& pad, Vec2 spot) {
         // Without a step the query still finds the pad at its old place, since moves of a
         // transform reach physics only with the next step.
         pad.transform().setPosition({spot.x + 5.0f, 0.0f, 0.0f});
       },
       {"pad"}},
      {"moved away by game code",
       [&](Collider& pad, Vec2 spot) {
         pad.transform().setPosition({spot.x + 5.0f, 0.0f, 0.0f});
         step();
       },
       {}},
      {"moved onto the spot",
       [&](Collider& pad, Vec2 spot) {
         pad.transform().setPosition({spot.x + 0.1f, 0.0f, 0.0f});
         step();
       },
       {"pad"}},
      {"shrunk", [](Collider& pad, Vec2) { static_cast<eng::CircleCollider&>(pad).setRadius(0.05f); }, {}},
      {"disabled", [](Collider& pad, Vec2) { pad.setEnabled(false); }, {}},
      {"destroyed",
       [&](Collider& pad, Vec2) {
         // After the step the pad reference is dead; nothing later in the loop may use it.
         world.destroy(pad.entity());
         step();
       },
       {}},
      {"put on another layer",
       [&](Collider& pad, Vec2) {
         pad.entity().setLayer(GROUND + 1);
         step();
       },
       {}},
      {"a static rigid body joins",
       [&](Collider&, Vec2 spot) { plate(spot, eng::BodyType::Static); },
       {"pad", "plate"}},
      {"a static rigid body switched off",
       [&](Collider&, Vec2 spot) { plate(spot, eng::BodyType::Static).setEnabled(false); },
       {"pad"}},
      {"a static rigid body turned kinematic",
       [&](Collider&, Vec2 spot) { plate(spot, eng::BodyType::Static).setBodyType(eng::BodyType::Kinematic); },
       {"pad", "plate"}},
      {"a moving body joins", [&](Collider&, Vec2 spot) { plate(spot, eng::BodyType::Kinematic); }, {"pad", "plate"}},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A pad moved away lands 5 units on, still 15 short of the next case's spot.
    x += 20.0f;
    Vec2 spot{x, 0.0f};
    // The pad starts just within reach: 0.3 away, with radii summing to 0.35. Shrunk to a radius
    // of 0.05 it is out of reach, as the sum is then only 0.2.
    Collider& pad = staticCircle("pad", spot + Vec2{0.3f, 0.0f}, 0.2f, GROUND);
    // Lies right on the spot but on layer 10, outside the mask, so its name in a result would mean
    // that the layer was ignored.
    staticCircle("elsewhere", spot, 0.2f, GROUND + 2);
    c.change(pad, spot);
    EXPECT_EQ(names(physics->overlapCircle(spot, 0.15f, MASK)), c.found);
  }
}

TEST_F(PhysicsQueries, RayHitsTheNearestSolidColliderOnTheMask) {
  eng::Entity& near = make("near", {0.0f, 0.0f});
  near.setLayer(4);
  near.add<eng::BoxCollider>();
  // Lies in the ray's path before "near", so it would be the first hit if triggers stopped rays.
  eng::Entity& zone = make("zone", {-2.0f, 0.0f});
  zone.add<eng::BoxCollider>().setTrigger(true);
  make("far", {3.0f, 0.0f}).add<eng::BoxCollider>();

  auto hit = physics->raycast({-5.0f, 0.25f}, {5.0f, 0.25f});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->entity().name(), "near");  // the trigger was passed through
  EXPECT_NEAR(hit->point.x, -0.5f, 1e-4f);
  EXPECT_NEAR(hit->point.y, 0.25f, 1e-4f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
  // The ray is 10 long and meets the box's left face after 4.5, at x = -0.5.
  EXPECT_NEAR(hit->fraction, 0.45f, 1e-4f);

  // Clearing bit 4 removes "near", so the ray must go on through it to the next solid box.
  auto masked = physics->raycast({-5.0f, 0.25f}, {5.0f, 0.25f}, eng::ALL_LAYERS & ~(1u << 4));
  ASSERT_TRUE(masked);
  EXPECT_EQ(masked->collider->entity().name(), "far");
  EXPECT_FALSE(physics->raycast({-5.0f, 3.0f}, {5.0f, 3.0f}));
  // A ray of no length has no direction to travel in and reports no hit.
  EXPECT_FALSE(physics->raycast({-5.0f, 0.0f}, {-5.0f, 0.0f}));
}

}  // namespace
}  // namespace fftest
