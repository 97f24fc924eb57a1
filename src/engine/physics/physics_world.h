#pragma once
// The world's 2D physics: a Box2D world stepped once per fixed step, with 32 collision layers, pairs of
// colliders that ignore each other, circle overlap and ray queries, and contact events delivered after
// each step.
//
// Circle queries on layers that hold only static colliders (the usual ground check) walk a tree of the
// static colliders alone, not Box2D's tree of every moving body. Box2D's continuous collision runs only
// while some body asks for it (RigidBody::setContinuousDetection, for fast bodies such as projectiles):
// it would otherwise sweep every limb that touches the floor.
//
// Each fixed step runs, in order: poses of entities that game code moved since the last step (teleports,
// kinematic bodies following their parents) are pushed to Box2D; rotation and position moves set their
// bodies' velocities; Box2D steps (in sub-steps when asked to, or when a move needs more than Box2D's
// per-step limits of a quarter turn and two units); the poses of moving bodies are written back to their
// entities, parents first; then the step's contact and trigger events are delivered.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world_system.h"

class b2Body;
class b2Contact;
class b2DynamicTree;
class b2Fixture;
class b2Joint;
class b2World;

namespace eng {

class Collider;
class Entity;
class Joint;
class RigidBody;
class Transform;
struct BodyLink;

inline constexpr int LAYER_COUNT = 32;
inline constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;
inline constexpr Vec2 DEFAULT_GRAVITY{0.0f, -9.81f};
/// Sub-steps a single fixed step may be cut into.
inline constexpr int MAX_SUB_STEPS = 8;
/// Solver iterations per step: past this a step costs much and gains nothing.
inline constexpr int MAX_SOLVER_ITERATIONS = 100;
/// Largest gravity on either axis, world units per second squared (a hundred times the default). Bodies
/// under more would cross a body's length in one step and tunnel, and their forces would overflow.
inline constexpr float MAX_GRAVITY = 1000.0f;
/// Largest gravity scale of a body either way: with MAX_GRAVITY a step still integrates it in floats.
inline constexpr double MAX_GRAVITY_SCALE = 100.0;

/// The first collider a ray meets.
struct RayHit {
  Collider* collider = nullptr;
  /// World point where the ray enters the collider.
  Vec2 point;
  /// Unit surface normal there, pointing out of the collider.
  Vec2 normal;
  /// Share of the ray from `from` to `to` at the hit, 0 to 1.
  float fraction = 0.0f;
};

class PhysicsWorld : public WorldSystem {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  // Settings -------------------------------------------------------------------------------------
  /// World units per second squared; (0, -9.81) by default. Each axis is clamped to MAX_GRAVITY; a value
  /// that is not a number is logged and ignored.
  Vec2 gravity() const;
  void setGravity(Vec2 gravity);
  int velocityIterations() const { return velocityIterations_; }
  int positionIterations() const { return positionIterations_; }
  /// Solver iterations per (sub-)step, 1 to MAX_SOLVER_ITERATIONS. Defaults 8 and 3.
  void setIterations(int velocity, int position);
  /// Box2D steps per fixed step (1 to MAX_SUB_STEPS; 1 by default). Two help chains of joints that stretch.
  int subSteps() const { return subSteps_; }
  void setSubSteps(int count);

  // Layers ---------------------------------------------------------------------------------------
  /// Whether colliders on layers `a` and `b` (0 to 31) collide; every pair does by default. Changing a
  /// pair re-filters the colliders on both layers (touching pairs that stop colliding exit next step).
  void setLayerCollision(int a, int b, bool collide);
  bool layersCollide(int a, int b) const;
  /// The layers that collide with `layer`, one bit per layer.
  std::uint32_t collisionMask(int layer) const;
  /// Every pair of layers collides again.
  void resetLayerCollisions();
  /// Reads a scene's physics settings; keys missing keep their defaults:
  ///   { "gravity": [0, -9.81], "velocityIterations": 8, "positionIterations": 3, "subSteps": 1,
  ///     "ignore": [[8, 8], [8, 9]] }
  /// "ignore" lists pairs of layer indices that do not collide. A bad entry logs one line and is skipped.
  /// applySceneSettings calls it with a scene's "physics" object after resetting to the defaults.
  void loadLayerSettings(const nlohmann::json& settings);

  // Pairs of colliders ---------------------------------------------------------------------------
  /// Makes two colliders pass through each other (or collide again with `ignore` false). Touching pairs
  /// exit at the next step; un-ignored pairs that overlap enter then. The pair is forgotten when either
  /// collider is destroyed. A collider paired with itself is accepted and changes nothing.
  void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool isIgnoring(const Collider& a, const Collider& b) const;

  // Queries --------------------------------------------------------------------------------------
  /// Colliders on `layerMask` layers whose shapes overlap the circle, triggers included, each once, in
  /// the engine's order: by creation (Component::serial()), oldest first. Colliders are where, and on the
  /// layer, the last step left them: an entity moved or put on another layer by game code since then is
  /// seen so after the next step. Cheap on layers without moving bodies.
  std::vector<Collider*> overlapCircle(Vec2 centre, float radius, std::uint32_t layerMask = ALL_LAYERS) const;
  /// The first of overlapCircle's colliders that `accept` takes, or nullptr, without making the list
  /// (for checks that run every frame, such as ground sensing).
  Collider* firstOverlap(Vec2 centre, float radius, std::uint32_t layerMask,
                         const std::function<bool(const Collider&)>& accept) const;
  /// The nearest solid collider (triggers are passed through) on `layerMask` layers along the segment,
  /// or nothing. Equally near hits go to the older collider. A zero-length segment hits nothing.
  std::optional<RayHit> raycast(Vec2 from, Vec2 to, std::uint32_t layerMask = ALL_LAYERS) const;

  // Stepping -------------------------------------------------------------------------------------
  /// One fixed step of `dt` seconds (see the order at the top of this file). Called by the world.
  void fixedStep(float dt) override;
  /// Resets gravity, iterations and the layer matrix, then reads `settings["physics"]` if present.
  void applySceneSettings(const nlohmann::json& settings) override;
  /// Seconds of the last fixed step (for joint reaction forces).
  float lastStepTime() const { return lastDt_; }

  /// Box2D bodies that exist (rigid bodies and static collider bodies), for checks and tools.
  int bodyCount() const;
  /// Box2D contacts that exist (pairs whose boxes overlap, touching or not), for checks and tools.
  int contactCount() const;

 private:
  friend class RigidBody;
  friend class Collider;
  friend class Joint;
  struct Callbacks;
  struct CallbacksDeleter {
    void operator()(Callbacks* callbacks) const;
  };
  struct PairKey {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool operator==(const PairKey&) const = default;
  };
  struct PairHash {
    std::size_t operator()(const PairKey& k) const noexcept {
      return std::size_t(k.low * 0x9E3779B97F4A7C15ull ^ k.high);
    }
  };
  struct TouchState {
    int fixturePairs = 0;
    bool trigger = false;
  };
  /// One enter or exit of a pair of colliders, kept until delivery.
  struct PendingEvent {
    bool enter = false;
    bool trigger = false;
    Ref<Collider> colliders[2];
    Ref<RigidBody> bodies[2];
    Ref<Entity> bodyEntities[2];
    Vec2 velocities[2];
    /// From side 0 toward side 1.
    Vec2 normal;
    std::vector<Vec2> points;
  };

  static PairKey pairOf(const Collider& a, const Collider& b);
  // Cliques: groups of colliders that all ignore one another (a ragdoll's limbs). Their fixtures carry
  // the clique's number as their filter group, so the contact filter rejects such a pair without
  // reading either collider. Only a shortcut: every ignored pair is in the colliders' own lists too.
  /// After a and b began to ignore each other: one joins the other's clique if it ignores all of it.
  void joinClique(Collider& a, Collider& b);
  bool ignoresAllOf(const Collider& c, int clique) const;
  void setClique(Collider& c, int clique);
  void leaveClique(Collider& c);
  /// The entity's world position as pose syncing reads it (without the depth, which Box2D does not need).
  static Vec2 worldXY(const Transform& t);
  /// Notes the link's entity's transform as in step with its body (see BodyLink::syncedLocalPosition).
  static void stamp(BodyLink& link);
  /// Whether the link's entity (and its parents) stayed as the last exchange with Box2D left them.
  static bool unmoved(const BodyLink& link);
  /// Whether nothing wrote the link's entity's transform, nor its parent when that is a root, since the
  /// last exchange: the quick half of unmoved (deeper parents are compared by value).
  static bool untouched(const BodyLink& link);

  // Bodies and colliders (physics_world.cpp)
  b2World& b2world() { return *b2world_; }
  b2Body* groundBody() const { return ground_; }
  void addLink(BodyLink& link);
  void removeLink(BodyLink& link);
  BodyLink& staticLinkFor(Entity& entity);
  void attach(Collider& collider);
  void attachTo(Collider& collider, BodyLink& link);
  void detach(Collider& collider);
  void forgetAttached(Collider& collider);
  void refilter(Collider& collider);
  /// A collider goes away: its fixtures and pairs go; with `deliver`, its queued events are delivered first.
  void colliderDestroyed(Collider& collider, bool deliver);
  void queueReattach(Collider& collider);
  void queueJoint(Joint& joint);
  void forgetJoint(Joint& joint);
  /// A body's rotation or position move for the coming step (see RigidBody::moveRotation). The step
  /// reads its moves from this one array rather than from every moving body.
  struct Move {
    RigidBody* rigidBody = nullptr;  // both nullptr once the body is gone
    b2Body* body = nullptr;
    bool hasAngle = false;
    bool hasPosition = false;
    bool driven = false;     // the step has set its velocities (and saved the earlier ones)
    bool kinematic = false;  // as driven: gets its earlier velocities back after the step
    float angle = 0.0f;      // radians
    Vec2 position;
    int subSteps = 1;  // Box2D steps it needs, from the body's pose when queued
    Vec2 savedVelocity;
    float savedAngularVelocity = 0.0f;
  };
  /// The body's move for the coming step, made on first use in this step.
  Move& queueMove(RigidBody& body);
  void forgetMoves(RigidBody& body);
  /// Works out again the sub-steps of the body's queued move, if it has one (its pose changed).
  void remeasureMove(RigidBody& body);
  /// Box2D steps a move needs to stay under Box2D's per-step limits of turn and travel.
  static int subStepsFor(const Move& move);
  /// Pushes the entity's pose to Box2D if game code moved it since the last exchange.
  void pushPose(BodyLink& link);
  void retryPending();
  void pollLayers();
  int subStepsNeeded() const;
  void driveMoves(float h, float remaining);
  void endMoves();
  void pullPoses();
  void writePose(BodyLink& link);
  /// Keeps the query index of `collider` in step with its body: proxies in the static tree while it is
  /// on an enabled static body, else a count on its layer while it is on a moving one. Call after any
  /// change of its fixtures, layer, body type, enabled state or static pose.
  void reindex(Collider& collider);
  void reindexColliders(BodyLink& link);
  /// The world has a body that asked for continuous collision, or not (see the top of this file).
  void countContinuous(bool asked, int change);
  /// Logs once per body that it met a non-finite state (`what` says how and what was done).
  void reportNonFinite(BodyLink& link, const char* what);
  /// Puts a body back at its last finite pose, at rest, and its entity with it.
  void restoreFinite(BodyLink& link);

  // Contacts (physics_contacts.cpp)
  void installCallbacks();
  bool shouldCollide(b2Fixture* a, b2Fixture* b) const;
  void contactBegan(b2Contact* contact);
  void contactEnded(b2Contact* contact);
  void jointGone(b2Joint* joint);
  void queueEvent(b2Contact* contact, bool enter, bool trigger);
  void deliverEvents();
  /// Delivers now the queued events that involve `collider`, before it goes away.
  void deliverEventsOf(const Collider& collider);
  void deliver(const PendingEvent& event);
  void deliverSide(const PendingEvent& event, int side);

  std::unique_ptr<b2World> b2world_;
  std::unique_ptr<Callbacks, CallbacksDeleter> callbacks_;
  b2Body* ground_ = nullptr;
  int velocityIterations_ = 8;
  int positionIterations_ = 3;
  int subSteps_ = 1;
  float lastDt_ = 0.02f;

  std::vector<BodyLink*> links_;  // sorted by (depth, order)
  std::unordered_map<const Entity*, std::unique_ptr<BodyLink>> staticLinks_;
  std::uint64_t nextLinkOrder_ = 1;
  std::vector<Collider*> attached_;  // every collider with a body
  std::vector<Ref<Collider>> reattach_;
  std::vector<Ref<Joint>> pendingJoints_;
  std::vector<Move> moves_;
  int kinematicMoves_ = 0;       // driven moves of kinematic bodies, which endMoves restores
  std::uint64_t polledLayerWrites_ = 0;  // the world's layer writes when layers were last compared
  /// The world's watched transform writes when the last step's poses had been written back (none
  /// before the first step).
  std::uint64_t pulledWrites_ = ~std::uint64_t{0};
  /// Since this step's poses started to be written: one was written above another body's entity.
  bool wroteUnderBody_ = false;
  std::uint64_t moveRound_ = 1;  // a body with this round's stamp has a move in moves_

  // The query index (see reindex): a tree of the fixtures on static bodies, and the number of colliders
  // on moving bodies per layer, with a bit per layer that has any.
  std::unique_ptr<b2DynamicTree> staticTree_;
  std::array<int, LAYER_COUNT> movingColliders_{};
  std::uint32_t movingLayers_ = 0;
  int continuousBodies_ = 0;

  std::array<std::uint32_t, LAYER_COUNT> layerMasks_{};

  std::vector<std::vector<Collider*>> cliques_;  // members by clique number - 1
  std::vector<int> freeCliques_;

  std::unordered_map<PairKey, TouchState, PairHash> touching_;
  std::vector<PendingEvent> events_;
};

}  // namespace eng
