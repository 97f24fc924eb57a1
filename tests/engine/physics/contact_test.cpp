// Contact and trigger events: their records, their order, exits caused by disabling and destroying, and
// the filters that keep pairs apart (ignored pairs and the layer matrix).

#include <functional>
#include <map>
#include <set>

#include "engine/core/log.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "physics_fixture.h"

namespace fftest {
namespace {

using eng::BodyType;
using eng::RigidBody;
using eng::Vec2;

class PhysicsContacts : public PhysicsTest {
 protected:
  /// A ball dropped onto the ground, both listening, stepped until it lands.
  void dropBall() {
    groundCollider = &ground();
    listen(groundCollider->entity());
    dropped = &ball("ball", {0.0f, 1.0f});
    listen(dropped->entity());
    for (int i = 0; i < 100 && heard.empty(); ++i) step();
    ASSERT_FALSE(heard.empty());
  }
  eng::BoxCollider* groundCollider = nullptr;
  RigidBody* dropped = nullptr;
};

TEST_F(PhysicsContacts, EnterRecordsNameBothSidesWithVelocityPointsAndNormal) {
  dropBall();
  ASSERT_EQ(heard.size(), 2u);
  // The ground's collider is older, so it hears first.
  const HeardEvent& g = heard[0];
  const HeardEvent& b = heard[1];
  EXPECT_EQ(g.listener, "ground");
  EXPECT_EQ(g.kind, "enter");
  EXPECT_EQ(g.own, "ground");
  EXPECT_EQ(g.other, "ball");
  EXPECT_TRUE(g.otherHasBody);
  EXPECT_EQ(b.listener, "ball");
  EXPECT_EQ(b.own, "ball");
  EXPECT_EQ(b.other, "ground");
  EXPECT_FALSE(b.otherHasBody);

  // Own minus other, measured at impact: the ball falls onto the resting ground.
  EXPECT_LT(b.relativeVelocity.y, -2.0f);
  EXPECT_FLOAT_EQ(g.relativeVelocity.y, -b.relativeVelocity.y);
  EXPECT_NEAR(b.normal.y, 1.0f, 1e-4f);  // from the ground toward the ball
  EXPECT_NEAR(g.normal.y, -1.0f, 1e-4f);
  ASSERT_EQ(b.points.size(), 1u);
  EXPECT_NEAR(b.points[0].x, 0.0f, 1e-3f);
  EXPECT_NEAR(b.points[0].y, 0.0f, 0.05f);
  EXPECT_EQ(g.points, b.points);
}

TEST_F(PhysicsContacts, ExitFollowsWhenTheyPartWithAnEmptyRecord) {
  dropBall();
  heard.clear();
  dropped->addForce({0.0f, 20.0f}, eng::ForceMode::Impulse);
  for (int i = 0; i < 20 && heard.empty(); ++i) step();
  ASSERT_EQ(heard.size(), 2u);
  for (const HeardEvent& h : heard) {
    EXPECT_EQ(h.kind, "exit");
    EXPECT_TRUE(h.points.empty());
    EXPECT_EQ(h.normal, (Vec2{0.0f, 0.0f}));
  }
  EXPECT_GT(heardBy("ball")[0].relativeVelocity.y, 0.0f);
}

TEST_F(PhysicsContacts, ExitsFireWhenACollidersGoesAway) {
  struct Case {
    const char* name;
    void (*remove)(eng::World&, RigidBody&);
    std::vector<std::string> ballHears;  // after the removal
  };
  const Case cases[] = {
      {"collider disabled",
       [](eng::World&, RigidBody& b) { b.entity().get<eng::CircleCollider>()->setEnabled(false); },
       {"exit"}},
      {"body disabled", [](eng::World&, RigidBody& b) { b.setEnabled(false); }, {"exit"}},
      // The ball's listener is inactive with it, and destroyed with it: only the ground hears.
      {"entity deactivated", [](eng::World&, RigidBody& b) { b.entity().setActive(false); }, {}},
      {"entity destroyed", [](eng::World& w, RigidBody& b) { w.destroy(b.entity()); }, {}},
      {"collider destroyed",
       [](eng::World& w, RigidBody& b) { w.destroy(*b.entity().get<eng::CircleCollider>()); },
       {"exit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    dropBall();
    heard.clear();
    eng::Ref<eng::Entity> ballEntity(&dropped->entity());
    c.remove(world, *dropped);
    step(2);
    EXPECT_EQ(kindsHeardBy("ground"), (std::vector<std::string>{"exit"}));
    EXPECT_EQ(kindsHeardBy("ball"), c.ballHears);
    if (!heardBy("ground").empty()) {
      EXPECT_EQ(heardBy("ground")[0].other, "ball");
    }
    // Clear the stage for the next case.
    if (eng::Entity* b = ballEntity.get()) world.destroy(*b);
    world.destroy(groundCollider->entity());
    step();
  }
}

TEST_F(PhysicsContacts, ExitOnDestructionReachesTheSurvivorBeforeTheColliderIsGone) {
  dropBall();
  heard.clear();
  world.destroy(dropped->entity());
  world.frame(0.0f);  // no fixed step: the destroy at the end of this frame delivers the exit at once
  EXPECT_EQ(kindsHeardBy("ground"), (std::vector<std::string>{"exit"}));
  EXPECT_EQ(heardBy("ground")[0].other, "ball");
  step(3);
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(PhysicsContacts, TriggersReportEnterAndExitOnBothSides) {
  physics->setGravity({0.0f, -5.0f});
  eng::Entity& zone = make("zone", {0.0f, 0.0f});
  zone.add<eng::BoxCollider>().setTrigger(true);
  listen(zone);
  RigidBody& falling = ball("ball", {0.0f, 2.0f}, 0.2f);
  listen(falling.entity());
  step(100);
  EXPECT_EQ(kindsHeardBy("zone"), (std::vector<std::string>{"trigger-enter", "trigger-exit"}));
  EXPECT_EQ(kindsHeardBy("ball"), (std::vector<std::string>{"trigger-enter", "trigger-exit"}));
  EXPECT_EQ(heardBy("zone")[0].other, "ball");
  EXPECT_EQ(heardBy("ball")[0].other, "zone");
  // A trigger does not push.
  EXPECT_LT(falling.transform().position().y, -1.0f);
}

TEST_F(PhysicsContacts, TriggerPairsNeedADynamicBody) {
  eng::Entity& zone = make("zone", {0.0f, 0.0f});
  zone.add<eng::BoxCollider>().setTrigger(true);
  listen(zone);
  RigidBody& mover = box("mover", {-3.0f, 0.0f}, {0.5f, 0.5f}, BodyType::Kinematic);
  mover.setVelocity({10.0f, 0.0f});
  step(60);
  EXPECT_GT(mover.transform().position().x, 3.0f);
  EXPECT_TRUE(heard.empty());  // kinematic against static: Box2D makes no contact at all
}

TEST_F(PhysicsContacts, AListenerOnAChildColliderAndOneOnTheBodyBothHear) {
  ground();
  RigidBody& torso = box("torso", {0.0f, 2.0f}, {0.4f, 0.4f});
  eng::Entity& foot = make("foot", {0.0f, 1.0f}, 0.0f, &torso.entity());
  foot.add<eng::CircleCollider>().setRadius(0.3f);
  listen(torso.entity());
  listen(foot);
  ASSERT_EQ(foot.get<eng::CircleCollider>()->attachedBody(), &torso);
  for (int i = 0; i < 100 && heard.size() < 2; ++i) step();
  ASSERT_EQ(heard.size(), 2u);
  // The collider's own entity first, then its body's.
  EXPECT_EQ(heard[0].listener, "foot");
  EXPECT_EQ(heard[1].listener, "torso");
  EXPECT_EQ(heard[1].own, "foot");
}

TEST_F(PhysicsContacts, ListenersAddedWhileAnEventIsHeardHearFromTheNextOneAndDisabledOnesNever) {
  // Enough added at once that the entity's list of components moves while it is walked.
  struct Spawner : eng::Component, eng::ContactListener {
    std::vector<HeardEvent>* out = nullptr;
    bool done = false;
    void onContactEnter(const eng::Contact&) override {
      if (done) return;
      done = true;
      for (int i = 0; i < 8; ++i) entity().add<ContactLog>().out = out;
    }
  };
  ground();
  RigidBody& ball = this->ball("ball", {0.0f, 1.0f});
  listen(ball.entity());
  listen(ball.entity()).setEnabled(false);
  ball.entity().add<Spawner>().out = &heard;
  for (int i = 0; i < 100 && heard.empty(); ++i) step();
  EXPECT_EQ(kindsHeardBy("ball"), (std::vector<std::string>{"enter"}));
  heard.clear();
  ball.transform().setPosition({0.0f, 5.0f, 0.0f});
  step();
  EXPECT_EQ(kindsHeardBy("ball"), std::vector<std::string>(9, "exit"));
}

TEST_F(PhysicsContacts, ACapsuleOfSeveralPiecesEntersOnce) {
  ground();
  eng::Entity& e = make("capsule", {0.0f, 1.0f}, 90.0f);  // lying down: both round ends and the box touch
  e.add<RigidBody>();
  e.add<eng::CapsuleCollider>().setSize({0.5f, 2.0f});
  listen(e);
  step(100);
  EXPECT_EQ(kindsHeardBy("capsule"), (std::vector<std::string>{"enter"}));
}

TEST_F(PhysicsContacts, IgnoredPairsNeverTouchAndUnIgnoringRestoresContact) {
  eng::BoxCollider& floor = ground(0.0f, 3.0f);
  listen(floor.entity());
  RigidBody& crate = box("crate", {0.0f, 0.5f}, {0.5f, 0.5f});
  auto& crateCollider = *crate.entity().get<eng::BoxCollider>();
  step(20);
  ASSERT_EQ(kindsHeardBy("ground"), (std::vector<std::string>{"enter"}));

  physics->ignoreCollision(crateCollider, floor);
  physics->ignoreCollision(floor, floor);  // a collider paired with itself is accepted and changes nothing
  EXPECT_TRUE(physics->isIgnoring(floor, crateCollider));
  heard.clear();
  for (int i = 0; i < 100 && crate.transform().position().y > -1.0f; ++i) step();
  EXPECT_EQ(kindsHeardBy("ground"), (std::vector<std::string>{"exit"}));  // and no enter while ignored
  EXPECT_LT(crate.transform().position().y, -1.0f);                       // sunk into the thick floor

  heard.clear();
  physics->ignoreCollision(crateCollider, floor, false);
  EXPECT_FALSE(physics->isIgnoring(floor, crateCollider));
  step(2);  // the pair is found again at the end of one step and touches in the next
  EXPECT_EQ(kindsHeardBy("ground"), (std::vector<std::string>{"enter"}));
}

TEST_F(PhysicsContacts, CollidersThatAllIgnoreOneAnotherStillTouchEveryoneElse) {
  // Four boxes on one spot (each case has its own): a, b and c ignore one another, the way a
  // ragdoll's limbs do, then each case changes who ignores whom; the pairs that touch must follow.
  using Colliders = std::map<std::string, eng::Collider*>;
  struct Case {
    const char* name;
    std::function<void(Colliders&)> change;
    std::set<std::string> touching;
  };
  auto unignore = [&](const char* x, const char* y) {
    return [=, this](Colliders& c) { physics->ignoreCollision(*c[x], *c[y], false); };
  };
  auto destroyB = [&](Colliders& c) {
    world.destroy(c["b"]->entity());
    c.erase("b");
    world.frame(0.0f);  // carries the destroy out without a step
  };
  const Case cases[] = {
      {"as they are", [](Colliders&) {}, {"a-d", "b-d", "c-d"}},
      {"a and c collide again", unignore("a", "c"), {"a-c", "a-d", "b-d", "c-d"}},
      {"b and c collide again", unignore("c", "b"), {"a-d", "b-c", "b-d", "c-d"}},
      {"b is gone", destroyB, {"a-d", "c-d"}},
      {"b is gone, then a and c collide again",
       [&](Colliders& c) {
         destroyB(c);
         physics->ignoreCollision(*c["a"], *c["c"], false);
       },
       {"a-c", "a-d", "c-d"}},
      {"d ignores each of them too",
       [&](Colliders& c) {
         for (const char* x : {"a", "b", "c"}) physics->ignoreCollision(*c["d"], *c[x]);
       },
       {}},
      {"d ignores two of them",
       [&](Colliders& c) {
         for (const char* x : {"a", "c"}) physics->ignoreCollision(*c[x], *c["d"]);
       },
       {"b-d"}},
  };
  physics->setGravity({0.0f, 0.0f});
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x += 10.0f;
    Colliders colliders;
    for (std::string name : {"a", "b", "c", "d"}) {
      RigidBody& rb = box(name, {x, 0.0f});
      colliders[name] = rb.entity().get<eng::BoxCollider>();
      listen(rb.entity());
    }
    for (const char* p : {"a", "b", "c"})
      for (const char* q : {"a", "b", "c"}) physics->ignoreCollision(*colliders[p], *colliders[q]);
    c.change(colliders);
    heard.clear();
    step(2);
    std::set<std::string> touching;
    for (const HeardEvent& e : heard)
      if (e.kind == "enter") touching.insert(std::min(e.own, e.other) + "-" + std::max(e.own, e.other));
    EXPECT_EQ(touching, c.touching);
    for (const auto& [name, collider] : colliders) world.destroy(collider->entity());
  }
}

TEST_F(PhysicsContacts, TheLayerMatrixKeepsLayersApart) {
  eng::BoxCollider& floor = ground();
  floor.entity().setLayer(9);
  RigidBody& crate = box("crate", {0.0f, 0.5f});
  crate.entity().setLayer(8);
  physics->setLayerCollision(8, 9, false);
  EXPECT_FALSE(physics->layersCollide(9, 8));
  EXPECT_EQ(physics->collisionMask(8) & (1u << 9), 0u);
  EXPECT_TRUE(physics->layersCollide(8, 8));
  step(30);
  EXPECT_LT(crate.transform().position().y, -0.5f);

  physics->setLayerCollision(8, 9, true);
  RigidBody& second = box("second", {3.0f, 0.5f});
  second.entity().setLayer(8);
  step(30);
  EXPECT_GT(second.transform().position().y, 0.4f);
}

TEST_F(PhysicsContacts, ChangingAnEntitysLayerRefiltersItsColliders) {
  eng::BoxCollider& floor = ground();
  floor.entity().setLayer(9);
  physics->setLayerCollision(8, 9, false);
  RigidBody& crate = box("crate", {0.0f, 0.5f});
  step(30);
  EXPECT_GT(crate.transform().position().y, 0.4f);  // layer 0 stands on the floor
  crate.entity().setLayer(8);
  step(30);
  EXPECT_LT(crate.transform().position().y, -0.5f);
}

TEST_F(PhysicsContacts, SceneSettingsSetGravityIterationsAndIgnoredLayers) {
  auto settings = nlohmann::json::parse(R"({"physics": {"gravity": [0, -5], "subSteps": 2,
      "velocityIterations": 10, "ignore": [[8, 9], [3, 3]]}})");
  physics->applySceneSettings(settings);
  EXPECT_EQ(physics->gravity(), (Vec2{0.0f, -5.0f}));
  EXPECT_EQ(physics->subSteps(), 2);
  EXPECT_EQ(physics->velocityIterations(), 10);
  EXPECT_FALSE(physics->layersCollide(8, 9));
  EXPECT_FALSE(physics->layersCollide(3, 3));
  EXPECT_TRUE(physics->layersCollide(3, 4));

  // The next scene starts from the defaults; bad entries are logged and skipped.
  eng::log::Capture capture;
  physics->applySceneSettings(nlohmann::json::parse(R"({"physics": {"ignore": [[8, 40], "x", [1, 2]],
      "gravity": "down", "speed": 3}})"));
  EXPECT_EQ(physics->gravity(), eng::DEFAULT_GRAVITY);
  EXPECT_EQ(physics->subSteps(), 1);
  EXPECT_TRUE(physics->layersCollide(8, 9));
  EXPECT_FALSE(physics->layersCollide(1, 2));
  EXPECT_TRUE(capture.contains("physics settings /ignore/0"));
  EXPECT_TRUE(capture.contains("physics settings /ignore/1"));
  EXPECT_TRUE(capture.contains("physics settings /gravity"));
  EXPECT_TRUE(capture.contains("unknown key \"speed\""));
}

}  // namespace
}  // namespace fftest
