#pragma once
// A rigid body: makes its entity (and the colliders on it and on descendants without a body of their
// own) move under physics. The Box2D body is made when the component first becomes active and enabled,
// from the fields as they are then; setters apply at once afterwards.
//
// Units: world units, seconds, degrees (angular velocities in degrees per second); mass in mass units,
// inertia in mass units times world units squared, about the centre of mass.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/math.h"
#include "engine/physics/body_link.h"

class b2Body;

namespace eng {

class Collider;
class PhysicsWorld;

enum class BodyType : std::uint8_t { Dynamic, Kinematic, Static };

template <>
struct EnumNames<BodyType> {
  static constexpr std::pair<const char*, BodyType> values[] = {
      {"Dynamic", BodyType::Dynamic},
      {"Kinematic", BodyType::Kinematic},
      {"Static", BodyType::Static},
  };
};

/// A force acts over the next step (and is then cleared); an impulse changes the velocity at once.
enum class ForceMode : std::uint8_t { Force, Impulse };

class RigidBody final : public Component {
 public:
  RigidBody() = default;
  ~RigidBody() override;

  // Kind -----------------------------------------------------------------------------------------
  /// Dynamic bodies move under forces and contacts; kinematic ones by their velocity or by their
  /// transform (which they follow when game code or a parent moves it); static ones never.
  BodyType bodyType() const { return bodyType_; }
  void setBodyType(BodyType type);
  bool isKinematic() const { return bodyType_ == BodyType::Kinematic; }
  /// Kinematic, or back to dynamic.
  void setKinematic(bool on) { setBodyType(on ? BodyType::Kinematic : BodyType::Dynamic); }
  /// Has a Box2D body that takes part in the simulation (active, enabled, not destroyed).
  bool isSimulated() const;

  // Motion ---------------------------------------------------------------------------------------
  /// Velocity of the centre of mass. Setting a non-zero one wakes the body. Motion and force calls need
  /// the Box2D body: until the component has first been active and enabled they do nothing.
  Vec2 velocity() const;
  void setVelocity(Vec2 velocity);
  /// Degrees per second, counter-clockwise positive.
  float angularVelocity() const;
  void setAngularVelocity(float degreesPerSecond);
  /// The body origin (its entity's world position as of the last step) and its angle in degrees.
  Vec2 position() const;
  float angle() const;
  /// Velocity of a world point moving with the body.
  Vec2 pointVelocity(Vec2 worldPoint) const;

  // Mass -----------------------------------------------------------------------------------------
  /// With auto mass the mass comes from the colliders' densities; otherwise it is the mass field, and
  /// the densities only spread it (the inertia from the shapes is scaled to match).
  float mass() const;
  /// Turns auto mass off. Mass must be positive (otherwise logged and ignored).
  void setMass(float mass);
  bool useAutoMass() const { return useAutoMass_; }
  void setUseAutoMass(bool on);
  /// Rotational inertia about the centre of mass, positive. Set values stay until resetInertia(), also
  /// when colliders change. Non-positive values are logged and ignored. Cheap enough to set every step.
  float inertia() const;
  void setInertia(float inertia);
  void resetInertia();
  /// Centre of mass relative to the body origin, in the body's frame (unscaled). A set centre stays until
  /// resetCentreOfMass(); the inertia about the centre is kept when it moves.
  Vec2 centreOfMass() const;
  void setCentreOfMass(Vec2 local);
  void resetCentreOfMass();
  Vec2 worldCentreOfMass() const;

  // Tuning ---------------------------------------------------------------------------------------
  /// Multiplies the world's gravity for this body. Changing it wakes the body.
  float gravityScale() const { return gravityScale_; }
  void setGravityScale(float scale);
  /// Velocity damping, per second (0: none); negative or non-finite values count as 0.
  float linearDamping() const { return linearDamping_; }
  void setLinearDamping(float damping);
  float angularDamping() const { return angularDamping_; }
  void setAngularDamping(float damping);
  /// The body does not turn (its inertia is then ignored).
  bool fixedRotation() const { return fixedRotation_; }
  void setFixedRotation(bool on);
  /// Continuous collision: the body is swept through each step, also against other dynamic bodies, so
  /// that it cannot pass through thin ones (fast, small bodies such as projectiles). Other bodies are
  /// stepped discretely; while any body asks for this, Box2D sweeps every body against static ones.
  bool continuousDetection() const { return continuousDetection_; }
  void setContinuousDetection(bool on);
  bool sleepingAllowed() const { return sleepingAllowed_; }
  void setSleepingAllowed(bool on);

  // Forces ---------------------------------------------------------------------------------------
  /// Pushes at the centre of mass. Forces act in the next step only; impulses at once. Dynamic only.
  /// Here and in every setter of motion, a value that is not finite is logged once and ignored.
  void addForce(Vec2 force, ForceMode mode = ForceMode::Force);
  /// Pushes at a world point (which also turns the body).
  void addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
  /// Torque (force mode) or angular impulse, in Box2D units (mass x units^2 per s^2, or per s).
  void addTorque(float torque, ForceMode mode = ForceMode::Force);

  // Moves ----------------------------------------------------------------------------------------
  /// Moves the body origin to `position` during the next step by setting the velocity that gets it
  /// there, so it collides on the way. A dynamic body keeps the velocity the step left it with; a
  /// kinematic one gets its earlier velocity back; a static one is placed there.
  void movePosition(Vec2 position);
  /// Turns the body to `degrees` (world angle) during the next step, the shortest way round, by the
  /// angular velocity that gets it there, so it collides on the way. Box2D turns a body at most a quarter
  /// turn per step: a larger move makes the world take that step in sub-steps, so the angle is still
  /// reached within the one fixed step. Joints and contacts may hold the body short of the angle; a
  /// dynamic body keeps the angular velocity the step left it with, a kinematic one its earlier one.
  /// The last call before a step wins.
  void moveRotation(float degrees);

  // Sleep ----------------------------------------------------------------------------------------
  bool isAwake() const;
  void wakeUp();
  void sleep();

  /// The colliders whose shapes this body carries, in the order they were attached.
  const std::vector<Collider*>& colliders() const { return link_.colliders; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  friend class Joint;
  friend struct PhysicsFields;

  PhysicsWorld* physics() const;
  /// Makes the Box2D body if the component is active and enabled and there is none yet; attaches the
  /// colliders below it. Returns the body (possibly disabled) or nullptr.
  b2Body* ensureBody();
  /// The Box2D body, made on demand.
  b2Body* body() const { return const_cast<RigidBody*>(this)->ensureBody(); }
  void attachSubtree(Entity& e);
  void destroyBody(bool reattach);
  /// Recomputes mass, centre and inertia from the fixtures and the overrides and hands them to Box2D.
  void applyMass();
  void pushMassData();
  /// False, after one warning per body, when a value handed in is not finite (the call is then ignored).
  bool acceptFinite(float v, const char* what);
  // The logging halves of the checks, apart so that the accepting path stays short.
  [[gnu::cold, gnu::noinline]] void refuseNonFinite(const char* what);
  [[gnu::cold, gnu::noinline]] void refuseInertia(float inertia);
  bool acceptFinite(Vec2 v, const char* what);

  // Data fields
  BodyType bodyType_ = BodyType::Dynamic;
  float mass_ = 1.0f;
  bool useAutoMass_ = false;
  float inertiaOverride_ = 0.0f;  // 0: from the shapes
  float linearDamping_ = 0.0f;
  float angularDamping_ = 0.05f;
  float gravityScale_ = 1.0f;
  bool fixedRotation_ = false;
  bool continuousDetection_ = false;
  bool sleepingAllowed_ = true;

  mutable PhysicsWorld* physics_ = nullptr;
  BodyLink link_;
  bool hasCentre_ = false;
  Vec2 centreOverride_;
  float effectiveMass_ = 1.0f;
  Vec2 effectiveCentre_;
  float effectiveInertia_ = 0.0f;

  bool reportedInput_ = false;
  bool reportedMass_ = false;

  // Where this body's queued move sits in the physics world's list, valid while moveRound_ is the world's.
  std::size_t moveIndex_ = 0;
  std::uint64_t moveRound_ = 0;
};

}  // namespace eng
