/*
 * Keeps a Box2D body in step with a component's settings and passes forces, velocities and moves
 * on to it. The body is made on demand, takes over the colliders below its entity down to the next
 * rigid body, and then gets its mass from them. Disabling only switches the body off; destroying
 * it releases the colliders to be attached elsewhere. Mass, centre and inertia are worked out here
 * and pushed to Box2D, again after each Box2D call that resets them. Angles are degrees outside
 * and radians inside, and input that is not finite is kept from Box2D.
 */
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <box2d/box2d.h>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_fields.h"
#include "engine/physics/physics_world.h"

namespace eng {

namespace {
const ComponentRegistration<RigidBody> registration("RigidBody", &PhysicsFields::rigidBody);
}  // namespace

void PhysicsFields::rigidBody(TypeBuilder<RigidBody>& type) {
  // A mass or inertia of 0 means "from the colliders".
  type.field("bodyType", &RigidBody::bodyType_)
      .field("mass", &RigidBody::mass_, NOT_NEGATIVE)
      .field("useAutoMass", &RigidBody::useAutoMass_)
      .field("inertia", &RigidBody::inertiaOverride_, NOT_NEGATIVE)
      .field("linearDamping", &RigidBody::linearDamping_, NOT_NEGATIVE)
      .field("angularDamping", &RigidBody::angularDamping_, NOT_NEGATIVE)
      .field("gravityScale", &RigidBody::gravityScale_, Range::between(-MAX_GRAVITY_SCALE, MAX_GRAVITY_SCALE))
      .field("fixedRotation", &RigidBody::fixedRotation_)
      .field("continuousDetection", &RigidBody::continuousDetection_)
      .field("sleepingAllowed", &RigidBody::sleepingAllowed_);
}

namespace {

b2BodyType toBox2d(BodyType type) {
  switch (type) {
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      return b2_staticBody;
    case BodyType::Dynamic:
      break;
  }
  return b2_dynamicBody;
}

b2Vec2 toBox2d(Vec2 v) { return {v.x, v.y}; }
Vec2 fromBox2d(const b2Vec2& v) { return {v.x, v.y}; }

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
/// Damping as Box2D takes it: finite and not negative (it asserts otherwise when a body is made).
float usableDamping(float d) { return std::isfinite(d) && d > 0.0f ? d : 0.0f; }

}  // namespace

bool RigidBody::acceptFinite(float v, const char* what) {
  if (std::isfinite(v)) return true;
  refuseNonFinite(what);
  return false;
}

// One flag serves all kinds of input, so a body logs only its first refusal and drops later ones
// silently.
void RigidBody::refuseNonFinite(const char* what) {
  if (!reportedInput_)
    log::warning("RigidBody on \"" + entity().path() + "\": " + what + " is not a finite number; ignored");
  reportedInput_ = true;
}

// Folds both axes into one number, 0 or NaN, so that the scalar overload does the test and the
// logging.
bool RigidBody::acceptFinite(Vec2 v, const char* what) { return acceptFinite(finite(v) ? 0.0f : NAN, what); }

RigidBody::~RigidBody() {
  // Normally gone in onDestroy; this covers a body made before its awake and discarded with it.
  if (link_.body) destroyBody(false);
}

PhysicsWorld* RigidBody::physics() const {
  // Only a system that was found is cached; after a null result the next call looks again.
  if (!physics_) physics_ = world().findSystem<PhysicsWorld>();
  return physics_;
}

// Lifecycle ----------------------------------------------------------------------------------------------

void RigidBody::awake() { ensureBody(); }

void RigidBody::onEnable() {
  b2Body* b = ensureBody();
  // A body that ensureBody has just made is enabled already and has its colliders, so the rest is
  // only for one that onDisable switched off.
  if (!b || b->IsEnabled()) return;
  // Colliders that were switched off while the body was off must not come back with it.
  std::vector<Collider*> kept = link_.colliders;
  // Walks a copy, so that a detach which edits link_.colliders cannot upset the loop.
  for (Collider* c : kept)
    if (!c->isActiveAndEnabled()) physics_->detach(*c);
  // The pose goes first: Box2D enters the fixtures in its broad phase where the body stands when
  // enabled, and the entity may have moved while it was off.
  physics_->pushPose(link_);
  b->SetEnabled(true);
  physics_->reindexColliders(link_);
}

void RigidBody::onDisable() {
  if (!link_.body) return;
  // The body is kept with its fixtures and joints; Box2D drops its contacts and leaves it out of
  // the simulation until onEnable.
  link_.body->SetEnabled(false);
  physics_->reindexColliders(link_);
}

void RigidBody::onDestroy() { destroyBody(true); }

// Returns the existing body or makes one. The result is nullptr while the component is destroyed
// or inactive, or when the world has no physics system, so callers must check it.
b2Body* RigidBody::ensureBody() {
  if (link_.body) return link_.body;
  if (isDestroyed() || !isActiveAndEnabled()) return nullptr;
  PhysicsWorld* pw = physics();
  if (!pw) return nullptr;
  const Transform& t = transform();
  Vec2 p = PhysicsWorld::worldXY(t);
  float a = t.angle();
  // Box2D asserts on a body made at NaN: such an entity's body starts at the origin.
  if (!acceptFinite(p, "the entity's position") || !acceptFinite(a, "the entity's angle")) {
    p = {};
    a = 0.0f;
  }
  b2BodyDef def;
  def.type = toBox2d(bodyType_);
  def.position = toBox2d(p);
  def.angle = a * DEG_TO_RAD;
  def.linearDamping = usableDamping(linearDamping_);
  def.angularDamping = usableDamping(angularDamping_);
  // Unlike damping, a gravity scale that is not finite falls back to 1, normal gravity, not to 0.
  def.gravityScale = std::isfinite(gravityScale_) ? gravityScale_ : 1.0f;
  def.fixedRotation = fixedRotation_;
  def.bullet = continuousDetection_;
  def.allowSleep = sleepingAllowed_;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
  link_.body = pw->b2world().CreateBody(&def);
  link_.entity = &entity();
  link_.rigidBody = this;
  // Records the entity's pose as already exchanged, so that the new body is not taken for one that
  // game code has moved.
  PhysicsWorld::stamp(link_);
  // Gives restoreFinite a valid pose to return to even if the first step goes wrong.
  link_.lastFinitePosition = p;
  link_.lastFiniteAngle = def.angle;
  link_.awakeAtLastPull = true;
  pw->addLink(link_);
  pw->countContinuous(continuousDetection_, 1);
  // Must come before applyMass, which reads the body's fixtures: without them it would settle for
  // the default unit mass.
  attachSubtree(entity());
  applyMass();
  return link_.body;
}

// Takes over the active colliders of an entity and its descendants, also those now on another
// body, which are detached first. Inactive children are skipped with all below them. The rigid
// body test is made on children only, since the first entity passed in is the one that holds this
// body.
void RigidBody::attachSubtree(Entity& e) {
  for (Collider* c : e.getAll<Collider>())
    if (c->link_ != &link_ && c->isActiveAndEnabled()) {
      physics_->detach(*c);
      physics_->attachTo(*c, link_);
    }
  for (Transform* child : e.transform().children()) {
    Entity& ce = child->entity();
    if (!ce.activeSelf()) continue;
    // A rigid body further down carries its own subtree.
    if (ce.get<RigidBody>()) continue;
    attachSubtree(ce);
  }
}

// Undoes ensureBody. With `reattach` the colliders are queued to find another body; the destructor
// passes false, as by then they are only to be let go. Queued moves and the link hold the b2Body
// pointer, so both are dropped before Box2D frees it.
void RigidBody::destroyBody(bool reattach) {
  b2Body* b = link_.body;
  if (!b) return;
  PhysicsWorld* pw = physics_;
  pw->forgetMoves(*this);
  pw->removeLink(link_);
  pw->countContinuous(continuousDetection_, -1);
  // Box2D ends the touching contacts (the colliders still know this body) and says goodbye to the joints.
  pw->b2world().DestroyBody(b);
  link_.body = nullptr;
  for (Collider* c : link_.colliders) {
    // DestroyBody has already freed the fixtures, so the pointers are only forgotten. The link is
    // cleared before reindex, which must see a collider without a body.
    c->fixtures_.clear();
    c->link_ = nullptr;
    pw->reindex(*c);
    pw->forgetAttached(*c);
    // A collider that outlives its body moves to the next body up, or becomes static.
    if (reattach) pw->queueReattach(*c);
  }
  link_.colliders.clear();
}

// Mass -------------------------------------------------------------------------------------------------

void RigidBody::applyMass() {
  b2Body* b = link_.body;
  if (!b) return;
  // Sums mass, mass-weighted centre and inertia about the body origin over all fixtures; the
  // centre is divided out and the inertia shifted to it afterwards.
  float m = 0.0f, originInertia = 0.0f;
  b2Vec2 centre(0.0f, 0.0f);
  auto accumulate = [&](bool unitDensity) {
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      // Box2D's fixtures carry no density (see PhysicsWorld::attachTo): it is the collider's.
      const auto* c = reinterpret_cast<const Collider*>(f->GetUserData().pointer);
      float density = unitDensity ? 1.0f : (c ? c->density() : 0.0f);
      // Written this way round so that a NaN density is skipped along with zero and negative ones.
      if (!(density > 0.0f)) continue;
      b2MassData md;
      f->GetShape()->ComputeMass(&md, density);
      m += md.mass;
      centre += md.mass * md.center;
      originInertia += md.I;
    }
  };
  accumulate(false);
  // Colliders without density still give a shape to spread an explicit mass over.
  if (m <= 0.0f) accumulate(true);
  float inertia;
  if (m > 0.0f) {
    // Parallel axis theorem: a unit square of density 3 centred at (2, 0) has mass 3 and origin
    // inertia 12.5, which leaves 12.5 - 3 * 4 = 0.5 about its own centre.
    centre *= 1.0f / m;
    inertia = originInertia - m * b2Dot(centre, centre);
  } else {
    m = 1.0f;
    inertia = 1.0f / 6.0f;  // a unit square of unit mass
  }
  if (!useAutoMass_) {
    float target = mass_ > 0.0f ? mass_ : 1.0f;
    // Inertia grows in proportion to mass for the same shape: colliders of mass 2 and inertia 0.5
    // set to mass 6 get inertia 1.5.
    inertia *= target / m;
    m = target;
  }
  effectiveMass_ = m;
  effectiveCentre_ = hasCentre_ ? centreOverride_ : fromBox2d(centre);
  effectiveInertia_ = inertiaOverride_ > 0.0f ? inertiaOverride_ : inertia;
  // Catches zero, negative and NaN results, since Box2D needs a positive inertia on a body that
  // can rotate.
  if (!(effectiveInertia_ > 0.0f)) effectiveInertia_ = 1e-6f * m;
  pushMassData();
}

void RigidBody::pushMassData() {
  b2Body* b = link_.body;
  // Static and kinematic bodies have no mass in Box2D. The effective values stay stored, and
  // setBodyType works them out again when the body becomes dynamic.
  if (!b || b->GetType() != b2_dynamicBody) return;
  b2MassData md;
  md.mass = effectiveMass_;
  md.center = toBox2d(effectiveCentre_);
  // Box2D takes the inertia about the body origin and asserts that, less mass times the centre's
  // distance squared, it is still positive. Far from the origin that difference can round to nothing
  // (or overflow): then the inertia is raised until it survives the rounding, and failing that the
  // centre goes to the origin.
  auto aboutCentre = [&] { return md.I - md.mass * b2Dot(md.center, md.center); };
  md.I = effectiveInertia_ + md.mass * b2Dot(md.center, md.center);
  // With mass 1, inertia 0.1 and the centre 10000 units out, the sum is 1e8, where floats lie 8
  // apart, so the 0.1 is lost and the difference is 0. One pass adds about 100, which survives.
  for (int i = 0; i < 4 && std::isfinite(md.I) && !(aboutCentre() > 0.0f); ++i)
    md.I += std::max(effectiveInertia_, std::fabs(md.I) * 1e-6f);
  bool usable = std::isfinite(md.mass) && md.mass > 0.0f && std::isfinite(md.I) && aboutCentre() > 0.0f;
  if (!usable) {
    if (!reportedMass_)
      log::warning("RigidBody on \"" + entity().path() + "\": mass " + std::to_string(effectiveMass_) + ", inertia " +
                   std::to_string(effectiveInertia_) +
                   " and centre of mass cannot be simulated; a unit mass at the "
                   "body origin is used");
    reportedMass_ = true;
    md.mass = std::isfinite(md.mass) && md.mass > 0.0f ? md.mass : 1.0f;
    // At the origin the mass term is zero, so the inertia needs no shift and cannot be rounded
    // away.
    md.center.SetZero();
    md.I = std::isfinite(effectiveInertia_) && effectiveInertia_ > 0.0f ? effectiveInertia_ : md.mass / 6.0f;
  }
  b->SetMassData(&md);
}

float RigidBody::mass() const { return body() ? effectiveMass_ : mass_; }

void RigidBody::setMass(float mass) {
  if (!(mass > 0.0f) || !std::isfinite(mass)) {
    log::warning("RigidBody on \"" + entity().path() + "\": mass must be positive, got " + std::to_string(mass) +
                 "; kept " + std::to_string(this->mass()));
    return;
  }
  mass_ = mass;
  // An explicit mass ends automatic mass. mass_ stays stored if setUseAutoMass turns it on again,
  // and returns when that is switched off.
  useAutoMass_ = false;
  applyMass();
}

void RigidBody::setUseAutoMass(bool on) {
  useAutoMass_ = on;
  applyMass();
}

float RigidBody::inertia() const { return body() ? effectiveInertia_ : inertiaOverride_; }

void RigidBody::setInertia(float inertia) {
  // Muscles set the same inertia every step: handing Box2D the same mass data again would only cost.
  // (A value equal to both was accepted before, so it needs no check.)
  if (inertia == inertiaOverride_ && inertia == effectiveInertia_ && inertia > 0.0f) return;
  if (!(inertia > 0.0f) || !std::isfinite(inertia)) {
    refuseInertia(inertia);
    return;
  }
  // Mass and centre do not depend on the inertia, so the fixtures need not be summed again as
  // applyMass would.
  inertiaOverride_ = inertia;
  effectiveInertia_ = inertia;
  pushMassData();
}

void RigidBody::refuseInertia(float inertia) {
  log::warning("RigidBody on \"" + entity().path() + "\": inertia must be positive, got " + std::to_string(inertia) +
               "; kept " + std::to_string(this->inertia()));
}

void RigidBody::resetInertia() {
  // Zero stands for no override, so applyMass goes back to the inertia of the colliders.
  inertiaOverride_ = 0.0f;
  applyMass();
}

Vec2 RigidBody::centreOfMass() const { return body() ? effectiveCentre_ : (hasCentre_ ? centreOverride_ : Vec2{}); }

void RigidBody::setCentreOfMass(Vec2 local) {
  if (!acceptFinite(local, "the centre of mass")) return;
  hasCentre_ = true;
  centreOverride_ = local;
  // The effective inertia is left alone and now counts as inertia about the new centre;
  // pushMassData shifts it to the origin from there.
  effectiveCentre_ = local;
  pushMassData();
}

void RigidBody::resetCentreOfMass() {
  hasCentre_ = false;
  applyMass();
}

Vec2 RigidBody::worldCentreOfMass() const {
  if (const b2Body* b = body()) return fromBox2d(b->GetWorldCenter());
  return transform().position().xy() + rotate(centreOfMass(), transform().angle());
}

// Kind and motion ------------------------------------------------------------------------------------------

void RigidBody::setBodyType(BodyType type) {
  // Stored even without a body, for ensureBody to use when it makes one.
  bodyType_ = type;
  b2Body* b = link_.body;
  if (!b || b->GetType() == toBox2d(type)) return;
  b->SetType(toBox2d(type));  // resets Box2D's mass data
  link_.awakeAtLastPull = true;
  // The query index files colliders on static and on moving bodies differently, so a change of
  // type must move them across.
  physics_->reindexColliders(link_);
  physics_->remeasureMove(*this);
  // Box2D's own reset found fixtures without density, so the collider-based mass has to be put
  // back last.
  applyMass();
}

bool RigidBody::isSimulated() const { return link_.body && link_.body->IsEnabled(); }

Vec2 RigidBody::velocity() const {
  const b2Body* b = body();
  return b ? fromBox2d(b->GetLinearVelocity()) : Vec2{};
}

void RigidBody::setVelocity(Vec2 velocity) {
  if (!acceptFinite(velocity, "the velocity")) return;
  if (b2Body* b = body()) b->SetLinearVelocity(toBox2d(velocity));
}

float RigidBody::angularVelocity() const {
  const b2Body* b = body();
  return b ? b->GetAngularVelocity() * RAD_TO_DEG : 0.0f;
}

void RigidBody::setAngularVelocity(float degreesPerSecond) {
  if (!acceptFinite(degreesPerSecond, "the angular velocity")) return;
  if (b2Body* b = body()) b->SetAngularVelocity(degreesPerSecond * DEG_TO_RAD);
}

Vec2 RigidBody::position() const {
  const b2Body* b = body();
  return b ? fromBox2d(b->GetPosition()) : transform().position().xy();
}

float RigidBody::angle() const {
  const b2Body* b = body();
  return b ? b->GetAngle() * RAD_TO_DEG : transform().angle();
}

Vec2 RigidBody::pointVelocity(Vec2 worldPoint) const {
  const b2Body* b = body();
  // Adds the turn about the centre of mass to the linear velocity: at 2 radians per second, a
  // point 3 units to the right of a resting centre moves at (0, 6).
  return b ? fromBox2d(b->GetLinearVelocityFromWorldPoint(toBox2d(worldPoint))) : Vec2{};
}

// Tuning ---------------------------------------------------------------------------------------------------

void RigidBody::setGravityScale(float scale) {
  // An unchanged scale returns early and so does not wake the body. NaN equals nothing, so it
  // still reaches the check.
  if (scale == gravityScale_ || !acceptFinite(scale, "the gravity scale")) return;
  gravityScale_ = scale;
  if (b2Body* b = link_.body) {
    b->SetGravityScale(scale);
    // Box2D leaves a sleeping body asleep, which would hide the change.
    b->SetAwake(true);
  }
}

void RigidBody::setLinearDamping(float damping) {
  // A bad value is replaced, not refused: -2 or NaN sets the damping to 0.
  linearDamping_ = usableDamping(damping);
  if (b2Body* b = link_.body) b->SetLinearDamping(linearDamping_);
}

void RigidBody::setAngularDamping(float damping) {
  angularDamping_ = usableDamping(damping);
  if (b2Body* b = link_.body) b->SetAngularDamping(angularDamping_);
}

void RigidBody::setFixedRotation(bool on) {
  fixedRotation_ = on;
  if (b2Body* b = link_.body; b && b->IsFixedRotation() != on) {
    b->SetFixedRotation(on);  // resets Box2D's mass data
    // The reset worked from fixtures without density; the effective values are still right and
    // only need handing over again.
    pushMassData();
  }
}

void RigidBody::setContinuousDetection(bool on) {
  if (b2Body* b = link_.body; b && on != continuousDetection_) {
    b->SetBullet(on);
    // The first argument is true both ways, because the body whose flag changes either joins the
    // count or leaves it. The flag itself is updated after the comparison, and destroyBody later
    // relies on it to take the body out of the count.
    physics_->countContinuous(true, on ? 1 : -1);
  }
  continuousDetection_ = on;
}

void RigidBody::setSleepingAllowed(bool on) {
  sleepingAllowed_ = on;
  // Forbidding sleep also wakes a sleeping body in Box2D.
  if (b2Body* b = link_.body) b->SetSleepingAllowed(on);
}

// Forces and moves -----------------------------------------------------------------------------------------

void RigidBody::addForce(Vec2 force, ForceMode mode) {
  b2Body* b = body();
  // A zero force returns before Box2D is called, since applying it would still wake a sleeping
  // body.
  if (!b || (force.x == 0.0f && force.y == 0.0f) || !acceptFinite(force, "a force")) return;
  if (mode == ForceMode::Force)
    b->ApplyForceToCenter(toBox2d(force), true);
  else
    b->ApplyLinearImpulseToCenter(toBox2d(force), true);
}

void RigidBody::addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode) {
  b2Body* b = body();
  if (!b || (force.x == 0.0f && force.y == 0.0f) || !acceptFinite(force, "a force") ||
      !acceptFinite(worldPoint, "a force's point"))
    return;
  // Away from the centre of mass the force also turns the body: (0, 10) applied 2 units to its
  // right gives a torque of 20.
  if (mode == ForceMode::Force)
    b->ApplyForce(toBox2d(force), toBox2d(worldPoint), true);
  else
    b->ApplyLinearImpulse(toBox2d(force), toBox2d(worldPoint), true);
}

void RigidBody::addTorque(float torque, ForceMode mode) {
  b2Body* b = body();
  if (!b || torque == 0.0f || !acceptFinite(torque, "a torque")) return;
  if (mode == ForceMode::Force)
    b->ApplyTorque(torque, true);
  else
    b->ApplyAngularImpulse(torque, true);
}

void RigidBody::movePosition(Vec2 position) {
  if (!body() || !acceptFinite(position, "a move's position")) return;
  // A position and a rotation asked for in the same step share one Move, and a repeated call
  // replaces the earlier target. The reference is used at once, because queueing another body's
  // move may grow the array and invalidate it.
  PhysicsWorld::Move& move = physics_->queueMove(*this);
  move.hasPosition = true;
  move.position = position;
  move.subSteps = PhysicsWorld::subStepsFor(move);
}

void RigidBody::moveRotation(float degrees) {
  if (!body() || !acceptFinite(degrees, "a move's angle")) return;
  PhysicsWorld::Move& move = physics_->queueMove(*this);
  move.hasAngle = true;
  move.angle = degrees * DEG_TO_RAD;
  // Measured last, since the count depends on the target just set as well as on any position
  // already queued.
  move.subSteps = PhysicsWorld::subStepsFor(move);
}

bool RigidBody::isAwake() const {
  const b2Body* b = body();
  return b && b->IsAwake();
}

void RigidBody::wakeUp() {
  if (b2Body* b = body()) b->SetAwake(true);
}

void RigidBody::sleep() {
  // Box2D also clears the velocities and pending forces of a body put to sleep, so waking it does
  // not resume its motion.
  if (b2Body* b = body()) b->SetAwake(false);
}

}  // namespace eng
