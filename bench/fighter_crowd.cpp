// Fighters standing and walking through the whole engine and game, against the same bodies stepped in
// bare Box2D with exactly the same per-step work, so the ratio of the two is the cost of the layer.
//
// For 1, 10, 50 and 200 fighters spawned from the fighter template on a long floor, the engine side runs
// the game's 60 Hz frames (every component, the muscles, the locomotion, ground sensing, and the physics
// at its 50 Hz fixed step), first with the fighters standing, then walking on one move stick held fully
// right (side by side, so they do not pile up). The raw side is a bare b2World built like the engine's
// (the same bodies, shapes, masses and hinges, made in the same order, continuous collision only if a
// body asks for it) that replays what the engine
// handed each body before each Box2D step: the velocities game code set, gravity scales, inertia, and
// the muscles' rotation moves, turned into angular velocities and sub-steps as the engine turns them.
// The recording comes from a twin of the timed world (the runs are deterministic), so recording costs
// the timed engine run nothing. Both sides then run the same physics: the table shows the contacts per
// step of each and how far apart their bodies end.
//
// Prints milliseconds of CPU time per game second on each side, their ratio and how many times faster
// than real time the engine side runs (on one core: run it pinned, `taskset -c 3 ./build/fighter_crowd`;
// CPU time leaves out whatever else the core ran meanwhile, and each side keeps its fastest of a few
// runs), then the
// targets: the layer at most 1.2 times raw Box2D with 200 fighters standing and walking, 200 walking
// fighters at least 10 times faster than real time, and the game's default scene run headless (frames
// without drawing, as `flopfight --headless` runs them) at least 300 times faster than real time.
//   fighter_crowd N standing|walking [engine|raw]   one configuration; engine: the engine side alone,
//                                                   with a checksum of every body's pose at the end (a
//                                                   change made for speed must leave it as it was); raw:
//                                                   the raw side alone, once (both for profiling)

#include <box2d/box2d.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "control/simple_touch_controller.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/assets/template.h"
#include "engine/core/large_pages.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/core/world_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "match/game_play.h"
#include "support/fighters.h"

namespace {

constexpr float FRAME_TIME = 1.0f / 60.0f;
constexpr int WARMUP_FRAMES = 60;
constexpr int FRAMES = 300;
/// Each side runs this many times and keeps its fastest run, so that other work on the machine
/// disturbs the figures less.
constexpr int REPEATS = 3;
constexpr float SPACING = 2.5f;
constexpr int VELOCITY_ITERATIONS = 8;
constexpr int POSITION_ITERATIONS = 3;
constexpr double TARGET_RATIO = 1.2;
constexpr double TARGET_REAL_TIME = 10.0;
constexpr int TARGET_FIGHTERS = 200;
/// The game's default scene run headless, as `flopfight --headless --seconds 60` runs it.
constexpr const char* SANDBOX_SCENE = "FighterSandbox";
constexpr int SANDBOX_FRAMES = 3600;
constexpr double TARGET_SANDBOX_REAL_TIME = 300.0;

/// The CPU time of this thread, seconds: time taken by other work on the same core does not count.
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double secondsSince(double start) { return cpuSeconds() - start; }

// The engine's world -------------------------------------------------------------------------------------

struct Arena {
  eng::World world;
  std::vector<eng::RigidBody*> bodies;  // every rigid body, in the order their Box2D bodies were made
  std::vector<ff::RagdollLimb*> limbs;  // the limb on each body's entity, or nullptr
};

std::unique_ptr<Arena> buildArena(int fighters, bool walking) {
  auto arena = std::make_unique<Arena>();
  eng::World& world = arena->world;
  float width = SPACING * static_cast<float>(fighters) + 200.0f;
  fftest::addGround(world, "Floor", {width * 0.5f - 30.0f, -2.0f}, {width, 1.0f});

  eng::Entity& stickEntity = world.create("MoveStick");
  auto& stick = stickEntity.add<ff::SimpleTouchController>();
  stick.movementVector = {walking ? 1.0f : 0.0f, 0.0f};
  world.create("GamePlay").add<ff::GamePlay>().MoveController.reset(&stick);

  for (int i = 0; i < fighters; ++i)
    if (!fftest::spawnShippedFighter(world, {SPACING * static_cast<float>(i), -0.35f})) return nullptr;
  for (eng::Entity* root : world.roots())
    for (eng::RigidBody* rb : root->findAllInDescendants<eng::RigidBody>()) {
      arena->bodies.push_back(rb);
      arena->limbs.push_back(rb->entity().get<ff::RagdollLimb>());
    }
  return arena;
}

// What the engine handed Box2D --------------------------------------------------------------------------

/// One body's input to one fixed step, as the engine left it just before stepping Box2D.
struct BodyInput {
  eng::Vec2 velocity;
  float angularVelocity = 0.0f;  // degrees per second
  float gravityScale = 1.0f;
  float inertia = 0.0f;
  bool velocitySet = false;  // game code changed the velocity since the last step
  bool angularSet = false;
  bool hasMove = false;  // a muscle's rotation move to moveDegrees
  float moveDegrees = 0.0f;
};

struct Recording {
  std::vector<std::vector<BodyInput>> steps;
  std::vector<int> stepsBeforeFrame;    // fixed steps recorded before each frame
  std::vector<eng::Vec2> lastVelocity;  // after the previous step
  std::vector<float> lastAngularVelocity;
  std::vector<int> contacts;  // Box2D contacts after each step
};

/// Runs after every other component's fixed step (it is made last), just before the physics step.
class InputRecorder : public eng::Component {
 public:
  InputRecorder(Arena& arena, Recording& recording) : arena_(arena), recording_(recording) {}
  void fixedUpdate() override {
    std::vector<BodyInput>& step = recording_.steps.emplace_back(arena_.bodies.size());
    for (std::size_t i = 0; i < arena_.bodies.size(); ++i) {
      const eng::RigidBody& rb = *arena_.bodies[i];
      BodyInput& in = step[i];
      in.velocity = rb.velocity();
      in.angularVelocity = rb.angularVelocity();
      in.velocitySet = !(in.velocity == recording_.lastVelocity[i]);
      in.angularSet = in.angularVelocity != recording_.lastAngularVelocity[i];
      in.gravityScale = rb.gravityScale();
      in.inertia = rb.inertia();
      // The limb's muscle is the one caller of the rotation move here: the same angle it passed on.
      if (const ff::RagdollLimb* limb = arena_.limbs[i]; limb && limb->isMuscleActive) {
        in.hasMove = true;
        in.moveDegrees = limb->muscleRotation;
      }
    }
  }

 private:
  Arena& arena_;
  Recording& recording_;
};

/// Installed after the physics world: reads the velocities each Box2D step left.
class StepProbe : public eng::WorldSystem {
 public:
  StepProbe(eng::World& world, Arena& arena, Recording& recording)
      : WorldSystem(world), arena_(arena), recording_(recording) {}
  void fixedStep(float) override {
    for (std::size_t i = 0; i < arena_.bodies.size(); ++i) {
      recording_.lastVelocity[i] = arena_.bodies[i]->velocity();
      recording_.lastAngularVelocity[i] = arena_.bodies[i]->angularVelocity();
    }
    recording_.contacts.push_back(world().physics().contactCount());
  }

 private:
  Arena& arena_;
  Recording& recording_;
};

// Bare Box2D --------------------------------------------------------------------------------------------

float wrapRadians(float radians) { return eng::wrapAngle(radians * eng::RAD_TO_DEG) * eng::DEG_TO_RAD; }

/// The world position of an entity as the engine hands it to Box2D.
eng::Vec2 worldXY(const eng::Transform& t) {
  eng::Vec2 local = t.localPosition().xy();
  return t.parent() ? t.parent()->toWorld(local) : local;
}

/// A bare b2World made like the engine's: its ground body, then every body, shape and hinge in the
/// order the engine made them, with the same numbers. One fighter's limbs ignore each other through a
/// collision group, as the fighter's ignored collider pairs do.
class RawWorld {
 public:
  explicit RawWorld(const Arena& arena) : world_(b2Vec2(eng::DEFAULT_GRAVITY.x, eng::DEFAULT_GRAVITY.y)) {
    world_.SetAutoClearForces(false);
    b2BodyDef ground;
    world_.CreateBody(&ground);
    std::unordered_map<const eng::RigidBody*, b2Body*> made;
    int group = 0;
    for (eng::Entity* root : arena.world.roots()) {
      --group;
      root->walk(eng::Inactive::Skip, [&](const eng::Entity& e) {
        if (eng::RigidBody* rb = e.get<eng::RigidBody>()) made[rb] = addBody(*rb, group);
        std::vector<eng::Collider*> own = e.getAll<eng::Collider>();
        if (!own.empty() && !e.findInAncestors<eng::RigidBody>()) addStatic(e, own);
        for (eng::HingeJoint* hinge : e.getAll<eng::HingeJoint>()) addHinge(*hinge, made);
        return true;
      });
    }
    // The engine runs Box2D's continuous collision only while some body asks for it.
    bool continuous = false;
    for (const eng::RigidBody* rb : arena.bodies) {
      continuous = continuous || rb->continuousDetection();
      bodies_.push_back(made[rb]);
      mass_.push_back(rb->mass());
      centre_.push_back(b2Vec2(rb->centreOfMass().x, rb->centreOfMass().y));
      inertia_.push_back(rb->inertia());
      gravityScale_.push_back(rb->gravityScale());
    }
    world_.SetContinuousPhysics(continuous);
  }

  /// One fixed step of `dt` with the engine's input: sets, then moves, sub-steps and Box2D steps.
  void step(const std::vector<BodyInput>& inputs, float dt) {
    int steps = 1;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const BodyInput& in = inputs[i];
      b2Body* b = bodies_[i];
      if (in.gravityScale != gravityScale_[i]) {
        gravityScale_[i] = in.gravityScale;
        b->SetGravityScale(in.gravityScale);
        b->SetAwake(true);
      }
      if (in.inertia != inertia_[i]) {
        inertia_[i] = in.inertia;
        b2MassData md;
        md.mass = mass_[i];
        md.center = centre_[i];
        md.I = in.inertia + md.mass * b2Dot(md.center, md.center);
        b->SetMassData(&md);
      }
      if (in.velocitySet) b->SetLinearVelocity(b2Vec2(in.velocity.x, in.velocity.y));
      if (in.angularSet) b->SetAngularVelocity(in.angularVelocity * eng::DEG_TO_RAD);
      if (in.hasMove) {
        float turn = std::fabs(wrapRadians(in.moveDegrees * eng::DEG_TO_RAD - b->GetAngle()));
        steps = std::max(steps, static_cast<int>(std::ceil(turn / (0.9f * b2_maxRotation))));
      }
    }
    steps = std::clamp(steps, 1, eng::MAX_SUB_STEPS);
    float h = dt / static_cast<float>(steps);
    for (int s = 0; s < steps; ++s) {
      float remaining = dt - h * static_cast<float>(s);
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!inputs[i].hasMove) continue;
        b2Body* b = bodies_[i];
        float angle = b->GetAngle();
        float finalAngle = angle + wrapRadians(inputs[i].moveDegrees * eng::DEG_TO_RAD - angle);
        b->SetAngularVelocity((finalAngle - angle) / remaining * (1.0f + h * b->GetAngularDamping()));
      }
      world_.Step(h, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    }
    world_.ClearForces();
  }

  int contactCount() const { return world_.GetContactCount(); }
  b2Vec2 position(std::size_t body) const { return bodies_[body]->GetPosition(); }

 private:
  b2Body* addBody(const eng::RigidBody& rb, int group) {
    const eng::Transform& t = rb.transform();
    b2BodyDef def;
    def.type = rb.bodyType() == eng::BodyType::Dynamic     ? b2_dynamicBody
               : rb.bodyType() == eng::BodyType::Kinematic ? b2_kinematicBody
                                                           : b2_staticBody;
    eng::Vec2 p = worldXY(t);
    def.position.Set(p.x, p.y);
    def.angle = t.angle() * eng::DEG_TO_RAD;
    def.linearDamping = rb.linearDamping();
    def.angularDamping = rb.angularDamping();
    def.gravityScale = rb.gravityScale();
    def.fixedRotation = rb.fixedRotation();
    def.bullet = rb.continuousDetection();
    def.allowSleep = rb.sleepingAllowed();
    b2Body* body = world_.CreateBody(&def);
    for (eng::Collider* c : rb.colliders()) addFixtures(*body, rb.entity(), *c, group);
    b2MassData md;
    md.mass = rb.mass();
    md.center.Set(rb.centreOfMass().x, rb.centreOfMass().y);
    md.I = rb.inertia() + md.mass * b2Dot(md.center, md.center);
    body->SetMassData(&md);
    return body;
  }

  void addStatic(const eng::Entity& e, const std::vector<eng::Collider*>& colliders) {
    b2BodyDef def;
    eng::Vec2 p = worldXY(e.transform());
    def.position.Set(p.x, p.y);
    def.angle = e.transform().angle() * eng::DEG_TO_RAD;
    b2Body* body = world_.CreateBody(&def);
    for (eng::Collider* c : colliders) addFixtures(*body, e, *c, 0);
  }

  static void addFixtures(b2Body& body, const eng::Entity& carrier, const eng::Collider& c, int group) {
    eng::Vec2 origin = carrier.transform().position().xy();
    float angle = carrier.transform().angle();
    auto toBody = [&](eng::Vec2 w) {
      eng::Vec2 local = eng::rotate(w - origin, -angle);
      return b2Vec2(local.x, local.y);
    };
    b2FixtureDef def;
    def.density = c.density();
    def.friction = c.friction();
    def.restitution = c.bounciness();
    def.isSensor = c.isTrigger();
    def.filter.groupIndex = static_cast<int16>(group);
    for (const eng::ColliderShape& s : c.worldShapes()) {
      if (s.kind == eng::ColliderShape::Kind::Circle) {
        b2CircleShape circle;
        circle.m_p = toBody(s.centre);
        circle.m_radius = s.radius;
        def.shape = &circle;
        body.CreateFixture(&def);
        continue;
      }
      b2Vec2 points[b2_maxPolygonVertices];
      int count = static_cast<int>(std::min<std::size_t>(s.points.size(), b2_maxPolygonVertices));
      for (int i = 0; i < count; ++i) points[i] = toBody(s.points[static_cast<std::size_t>(i)]);
      b2PolygonShape polygon;
      polygon.Set(points, count);
      def.shape = &polygon;
      body.CreateFixture(&def);
    }
  }

  void addHinge(const eng::HingeJoint& hinge, const std::unordered_map<const eng::RigidBody*, b2Body*>& made) {
    auto a = made.find(hinge.connectedBody());
    auto b = made.find(hinge.body());
    if (a == made.end() || b == made.end()) return;
    eng::Vec2 anchor = hinge.transform().toWorld(hinge.anchor());
    b2RevoluteJointDef def;
    def.bodyA = a->second;
    def.bodyB = b->second;
    def.localAnchorA = a->second->GetLocalPoint(b2Vec2(anchor.x, anchor.y));
    def.localAnchorB = b->second->GetLocalPoint(b2Vec2(anchor.x, anchor.y));
    def.referenceAngle = hinge.referenceAngle() * eng::DEG_TO_RAD;
    def.enableLimit = hinge.useLimits();
    def.lowerAngle = hinge.lowerAngle() * eng::DEG_TO_RAD;
    def.upperAngle = hinge.upperAngle() * eng::DEG_TO_RAD;
    def.enableMotor = hinge.useMotor();
    def.motorSpeed = hinge.motorSpeed() * eng::DEG_TO_RAD;
    def.maxMotorTorque = hinge.maxMotorTorque();
    def.collideConnected = hinge.enableCollision();
    world_.CreateJoint(&def);
  }

  b2World world_;
  std::vector<b2Body*> bodies_;  // in the order of Arena::bodies
  std::vector<float> mass_;
  std::vector<b2Vec2> centre_;
  std::vector<float> inertia_;
  std::vector<float> gravityScale_;
};

// Measuring ---------------------------------------------------------------------------------------------

struct Figures {
  double engineSeconds = 0.0;   // wall time of the measured frames
  double rawSeconds = 0.0;      // wall time of the same fixed steps in bare Box2D
  double engineContacts = 0.0;  // mean Box2D contacts per measured step
  double rawContacts = 0.0;
  float drift = 0.0f;  // largest distance between a body's engine and raw positions at the end
  double gameSeconds() const { return FRAMES * static_cast<double>(FRAME_TIME); }
};

/// The measured frames of the engine side, apart so that an instruction count can be limited to them
/// (`valgrind --tool=callgrind --toggle-collect='*runEngineFrames*'`).
[[gnu::noinline]] void runEngineFrames(eng::World& world) {
  for (int i = 0; i < FRAMES; ++i) world.frame(FRAME_TIME);
}

/// FNV-1a over every body's position and angle bits, in the order the bodies were made: a change made
/// for speed must leave it as it was.
std::uint64_t poseChecksum(const Arena& arena) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  for (const eng::RigidBody* rb : arena.bodies) {
    mix(rb->position().x);
    mix(rb->position().y);
    mix(rb->angle());
  }
  return h;
}

double timeEngine(int fighters, bool walking, std::uint64_t* checksum = nullptr) {
  auto arena = buildArena(fighters, walking);
  if (!arena) return 0.0;
  for (int i = 0; i < WARMUP_FRAMES; ++i) arena->world.frame(FRAME_TIME);
  double start = cpuSeconds();
  runEngineFrames(arena->world);
  double seconds = secondsSince(start);
  if (checksum) *checksum = poseChecksum(*arena);
  return seconds;
}

/// Game seconds per CPU second of the default scene's frames (a headless run draws none of them).
double sandboxRealTime() {
  double best = 0.0;
  for (int r = 0; r < REPEATS; ++r) {
    eng::World world;
    if (!world.scenes().loadSceneNow(SANDBOX_SCENE)) return 0.0;
    double start = cpuSeconds();
    for (int i = 0; i < SANDBOX_FRAMES; ++i) world.frame(FRAME_TIME);
    best = std::max(best, SANDBOX_FRAMES * static_cast<double>(FRAME_TIME) / secondsSince(start));
  }
  return best;
}

/// The measured steps of the raw side (see runEngineFrames); returns the contacts summed over them.
[[gnu::noinline]] double runRawSteps(RawWorld& raw, const Recording& rec, std::size_t first, float dt) {
  double contacts = 0.0;
  for (std::size_t s = first; s < rec.steps.size(); ++s) {
    raw.step(rec.steps[s], dt);
    contacts += raw.contactCount();
  }
  return contacts;
}

/// Both sides, each run REPEATS times; with `rawOnly` the raw side runs once and the engine not at all.
Figures measure(int fighters, bool walking, bool rawOnly = false) {
  Figures f;
  // The recorded twin: the raw copy is made as the fighters are spawned, before the first frame.
  auto twin = buildArena(fighters, walking);
  if (!twin) return f;
  std::vector<std::unique_ptr<RawWorld>> raws;
  for (int i = 0; i < REPEATS; ++i) raws.push_back(std::make_unique<RawWorld>(*twin));
  Recording rec;
  rec.lastVelocity.assign(twin->bodies.size(), {});
  rec.lastAngularVelocity.assign(twin->bodies.size(), 0.0f);
  twin->world.create("Recorder").add<InputRecorder>(*twin, rec);
  twin->world.installSystem<StepProbe>(*twin, rec);
  for (int i = 0; i < WARMUP_FRAMES + FRAMES; ++i) {
    rec.stepsBeforeFrame.push_back(static_cast<int>(rec.steps.size()));
    twin->world.frame(FRAME_TIME);
  }
  rec.stepsBeforeFrame.push_back(static_cast<int>(rec.steps.size()));

  if (!rawOnly) {
    f.engineSeconds = timeEngine(fighters, walking);
    for (int i = 1; i < REPEATS; ++i) f.engineSeconds = std::min(f.engineSeconds, timeEngine(fighters, walking));
  }

  const float dt = twin->world.clock().fixedDeltaTime();
  const auto first = static_cast<std::size_t>(rec.stepsBeforeFrame[WARMUP_FRAMES]);
  double rawContacts = 0.0;
  for (auto& raw : raws) {
    for (std::size_t s = 0; s < first; ++s) raw->step(rec.steps[s], dt);
    double start = cpuSeconds();
    rawContacts = runRawSteps(*raw, rec, first, dt);
    double seconds = secondsSince(start);
    f.rawSeconds = f.rawSeconds > 0.0 ? std::min(f.rawSeconds, seconds) : seconds;
    if (rawOnly) return f;
  }
  RawWorld& raw = *raws.front();

  double engineContacts = 0.0;
  for (std::size_t s = first; s < rec.contacts.size(); ++s) engineContacts += rec.contacts[s];
  auto measured = static_cast<double>(rec.steps.size() - first);
  f.engineContacts = engineContacts / measured;
  f.rawContacts = rawContacts / measured;
  for (std::size_t i = 0; i < twin->bodies.size(); ++i) {
    b2Vec2 p = raw.position(i);
    f.drift = std::max(f.drift, (twin->bodies[i]->position() - eng::Vec2{p.x, p.y}).length());
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  eng::preferLargePages();
  eng::log::setConsoleLevel(eng::log::Level::Error);
  if (argc >= 3) {
    int fighters = std::atoi(argv[1]);
    bool walking = std::string(argv[2]) == "walking";
    const double gameSeconds = FRAMES * static_cast<double>(FRAME_TIME);
    if (argc >= 4 && std::string(argv[3]) == "engine") {
      std::uint64_t checksum = 0;
      double seconds = timeEngine(fighters, walking, &checksum);
      std::printf("engine %.2f ms per game second, pose checksum %016" PRIx64 "\n", seconds * 1e3 / gameSeconds,
                  checksum);
      return 0;
    }
    if (argc >= 4 && std::string(argv[3]) == "raw") {
      Figures f = measure(fighters, walking, true);
      std::printf("raw %.2f ms per game second\n", f.rawSeconds * 1e3 / gameSeconds);
      return 0;
    }
    Figures f = measure(fighters, walking);
    std::printf("engine %.2f ms, raw %.2f ms per game second, ratio %.2f\n", f.engineSeconds * 1e3 / f.gameSeconds(),
                f.rawSeconds * 1e3 / f.gameSeconds(), f.engineSeconds / f.rawSeconds);
    return 0;
  }

  std::printf("%d frames of %.4f s (%.1f game seconds) after %d warm-up frames; fixed step 0.02 s\n", FRAMES,
              static_cast<double>(FRAME_TIME), FRAMES * static_cast<double>(FRAME_TIME), WARMUP_FRAMES);
  std::printf("%-9s %-9s %15s %15s %7s %12s %17s %9s\n", "fighters", "mode", "engine ms/game s", "raw ms/game s",
              "ratio", "x real time", "contacts eng/raw", "drift");
  double ratioStanding = 0.0, ratioWalking = 0.0, realTimeWalking = 0.0;
  for (bool walking : {false, true}) {
    for (int n : {1, 10, 50, TARGET_FIGHTERS}) {
      Figures f = measure(n, walking);
      double ratio = f.engineSeconds / f.rawSeconds;
      double realTime = f.gameSeconds() / f.engineSeconds;
      std::printf("%-9d %-9s %15.2f %15.2f %7.2f %12.1f %8.0f/%-8.0f %9.2g\n", n, walking ? "walking" : "standing",
                  f.engineSeconds * 1e3 / f.gameSeconds(), f.rawSeconds * 1e3 / f.gameSeconds(), ratio, realTime,
                  f.engineContacts, f.rawContacts, static_cast<double>(f.drift));
      if (n == TARGET_FIGHTERS) (walking ? ratioWalking : ratioStanding) = ratio;
      if (n == TARGET_FIGHTERS && walking) realTimeWalking = realTime;
    }
  }
  auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("target: the layer at most %.1fx raw Box2D, %d standing: %.2fx, %s\n", TARGET_RATIO, TARGET_FIGHTERS,
              ratioStanding, verdict(ratioStanding <= TARGET_RATIO));
  std::printf("target: the layer at most %.1fx raw Box2D, %d walking: %.2fx, %s\n", TARGET_RATIO, TARGET_FIGHTERS,
              ratioWalking, verdict(ratioWalking <= TARGET_RATIO));
  std::printf("target: %d walking fighters at least %.0fx real time at 60 Hz frames: %.1fx, %s\n", TARGET_FIGHTERS,
              TARGET_REAL_TIME, realTimeWalking, verdict(realTimeWalking >= TARGET_REAL_TIME));
  double sandbox = sandboxRealTime();
  std::printf("target: the headless %s at least %.0fx real time: %.0fx, %s\n", SANDBOX_SCENE, TARGET_SANDBOX_REAL_TIME,
              sandbox, verdict(sandbox >= TARGET_SANDBOX_REAL_TIME));
  return 0;
}
