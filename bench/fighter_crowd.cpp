// Fighters standing and walking, through the whole engine and game, against the same bodies and joints
// stepped in raw Box2D.
//
// For 1, 10, 50 and 200 fighters spawned from the fighter template on a long floor, the engine side runs
// whole frames of one fixed step each (every component, the muscles, the locomotion, the physics step),
// first with the fighters standing, then walking. The raw side copies every body, shape and hinge of that
// world into a bare b2World and steps it with the same muscle work done by hand (a rotation move to the
// standing pose and the inertia set on every limb, and for walking the same velocity drive on every
// torso), so the two do comparable physics. Walking fighters all follow one move stick held fully right,
// so they walk side by side instead of piling up. Prints fixed steps
// per wall second, the cost per fighter per step, and the ratio of engine to raw time (targets: at most
// 1.5, and 200 fighters at least 4 times faster than real time on one core).

#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "control/simple_touch_controller.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "match/game_play.h"

namespace {

constexpr float DT = 0.02f;
constexpr int WARMUP = 50;
constexpr int STEPS = 300;
constexpr float SPACING = 2.5f;

using Clock = std::chrono::steady_clock;

struct Figures {
  double engineSeconds = 0.0;
  double rawSeconds = 0.0;
};

void buildArena(eng::World& world, int fighters) {
  float width = SPACING * static_cast<float>(fighters) + 200.0f;
  eng::Entity& floor = world.create("Floor");
  floor.setLayer(8);
  floor.transform().setPosition({width * 0.5f - 30.0f, -2.0f, 0.0f});
  floor.add<eng::BoxCollider>().setSize({width, 1.0f});
}

std::vector<ff::RagdollCreature*> spawnFighters(eng::World& world, int count) {
  auto tpl = world.resources().loadTemplate("Fighters/Fighter");
  std::vector<ff::RagdollCreature*> out;
  if (!tpl) return out;
  for (int i = 0; i < count; ++i) {
    eng::Entity* e = world.spawn(*tpl, {SPACING * static_cast<float>(i), -0.35f, 0.0f});
    if (e) out.push_back(e->get<ff::RagdollCreature>());
  }
  return out;
}

/// A bare Box2D copy of every simulated body, shape and hinge of `world`, posed as they are now.
struct RawCopy {
  b2World world{b2Vec2(0.0f, -9.81f)};
  std::vector<b2Body*> limbs;
  std::vector<float> inertia;
  std::vector<b2Body*> torsos;

  explicit RawCopy(eng::World& source) {
    std::unordered_map<const eng::RigidBody*, b2Body*> bodies;
    int group = 0;
    for (eng::Entity* root : source.roots()) {
      --group;  // one ragdoll's limbs ignore each other, as the fighter's collider pairs do
      for (eng::Collider* c : root->findAllInDescendants<eng::Collider>()) {
        eng::RigidBody* rb = c->attachedBody();
        b2Body*& body = bodies[rb];
        if (!body) {
          b2BodyDef def;
          eng::Transform& t = rb ? rb->transform() : c->transform();
          def.type = rb ? b2_dynamicBody : b2_staticBody;
          def.position.Set(t.position().x, t.position().y);
          def.angle = t.angle() * eng::DEG_TO_RAD;
          def.angularDamping = rb ? rb->angularDamping() : 0.0f;
          body = world.CreateBody(&def);
          if (rb) {
            limbs.push_back(body);
            inertia.push_back(rb->inertia());
          }
        }
        for (const eng::ColliderShape& s : c->worldShapes()) addShape(*body, s, c->friction(), rb ? group : 0);
        if (rb) {
          b2MassData mass;
          mass.mass = rb->mass();
          mass.center.Set(rb->centreOfMass().x, rb->centreOfMass().y);
          mass.I = rb->inertia() + rb->mass() * b2Dot(mass.center, mass.center);
          body->SetMassData(&mass);
        }
      }
    }
    for (auto* creature : source.findAll<ff::RagdollCreature>())
      if (creature->centerOfMass) torsos.push_back(bodies[creature->centerOfMass->rigidbody.get()]);
    for (auto* hinge : source.findAll<eng::HingeJoint>()) {
      b2Body* a = bodies[hinge->body()];
      b2Body* b = bodies[hinge->connectedBody()];
      if (!a || !b) continue;
      eng::Vec2 anchor = hinge->transform().toWorld(hinge->anchor());
      b2RevoluteJointDef def;
      def.Initialize(a, b, b2Vec2(anchor.x, anchor.y));
      def.enableLimit = hinge->useLimits();
      def.lowerAngle = hinge->lowerAngle() * eng::DEG_TO_RAD;
      def.upperAngle = hinge->upperAngle() * eng::DEG_TO_RAD;
      world.CreateJoint(&def);
    }
  }

  static void addShape(b2Body& body, const eng::ColliderShape& s, float friction, int group) {
    b2FixtureDef def;
    def.friction = friction;
    def.density = 0.0f;
    def.filter.groupIndex = static_cast<int16>(group);
    b2Vec2 origin = body.GetPosition();
    if (s.kind == eng::ColliderShape::Kind::Circle) {
      b2CircleShape circle;
      circle.m_p = body.GetLocalPoint(b2Vec2(s.centre.x, s.centre.y));
      circle.m_radius = s.radius;
      def.shape = &circle;
      body.CreateFixture(&def);
      return;
    }
    std::vector<b2Vec2> points;
    for (eng::Vec2 p : s.points) points.push_back(body.GetLocalPoint(b2Vec2(p.x, p.y)));
    (void)origin;
    b2PolygonShape polygon;
    polygon.Set(points.data(), static_cast<int32>(points.size()));
    def.shape = &polygon;
    body.CreateFixture(&def);
  }

  /// The muscle work of one step done by hand: turn every limb to upright within the step, reset inertia.
  void step(float walkSpeed) {
    for (b2Body* t : torsos) {
      b2Vec2 v = t->GetLinearVelocity();
      t->SetLinearVelocity(b2Vec2(v.x + (walkSpeed - v.x) * 0.5f, v.y));
    }
    for (std::size_t i = 0; i < limbs.size(); ++i) {
      b2Body* b = limbs[i];
      float error = std::remainder(0.0f - b->GetAngle(), 2.0f * b2_pi);
      b->SetAngularVelocity(error / DT);
      b2MassData mass;
      b->GetMassData(&mass);
      mass.I = inertia[i] + mass.mass * b2Dot(mass.center, mass.center);
      b->SetMassData(&mass);
    }
    world.Step(DT, 8, 3);
  }
};

Figures measure(int fighters, bool walking) {
  eng::World world;
  buildArena(world, fighters);
  eng::Entity& stickEntity = world.create("MoveStick");
  auto& stick = stickEntity.add<ff::SimpleTouchController>();
  stick.movementVector = {walking ? 1.0f : 0.0f, 0.0f};
  world.create("GamePlay").add<ff::GamePlay>().MoveController.reset(&stick);
  spawnFighters(world, fighters);
  for (int i = 0; i < WARMUP; ++i) world.frame(DT);

  Figures f;
  RawCopy raw(world);
  auto t0 = Clock::now();
  for (int i = 0; i < STEPS; ++i) world.frame(DT);
  f.engineSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
  auto t1 = Clock::now();
  // The drive's target on the ground: stick x times the human ground speed factor.
  for (int i = 0; i < STEPS; ++i) raw.step(walking ? 10.0f : 0.0f);
  f.rawSeconds = std::chrono::duration<double>(Clock::now() - t1).count();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  eng::log::setConsoleLevel(eng::log::Level::Error);
  // fighter_crowd N walking|standing: one configuration only (for profiling).
  if (argc == 3) {
    Figures f = measure(std::atoi(argv[1]), std::string(argv[2]) == "walking");
    std::printf("engine %.2f us/step, raw %.2f us/step\n", f.engineSeconds / STEPS * 1e6, f.rawSeconds / STEPS * 1e6);
    return 0;
  }
  std::printf("%-9s %-8s %14s %16s %16s %8s %12s\n", "fighters", "mode", "steps/s", "us/fighter/step", "raw us/f/step",
              "ratio", "x real time");
  for (bool walking : {false, true}) {
    for (int n : {1, 10, 50, 200}) {
      Figures f = measure(n, walking);
      double perStep = f.engineSeconds / STEPS;
      double rawPerStep = f.rawSeconds / STEPS;
      std::printf("%-9d %-8s %14.0f %16.2f %16.2f %8.2f %12.1f\n", n, walking ? "walking" : "standing", 1.0 / perStep,
                  perStep * 1e6 / n, rawPerStep * 1e6 / n, perStep / rawPerStep, DT / perStep);
    }
  }
  return 0;
}
