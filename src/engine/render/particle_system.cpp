/*
 * Emits, moves and draws the particles held in one vector, with simulate driving each step: it
 * emits the waiting burst and the rate's share, moves everything, erases the dead and finally
 * reports hits to listeners on the same entity. play and stop only set flags and counters that the
 * next simulate reads, so a stopped system still moves what is in flight. draw derives fade and
 * size from each particle's age and changes nothing.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace eng {

namespace {

/// Largest growth of a particle over its life: a puff may spread a lot, not without bound.
constexpr double MAX_END_SIZE_SCALE = 100.0;

// Fields registered without a Range are limited where they are used instead: emitOne clamps the
// spread and both randomness shares, and moveParticles clamps lifetimeLoss and keeps bounce from
// going negative.
const ComponentRegistration<ParticleSystem> registration("ParticleSystem", [](TypeBuilder<ParticleSystem>& type) {
  type.field("startColor", &ParticleSystem::startColor)
      .field("startSize", &ParticleSystem::startSize)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("speedRandomness", &ParticleSystem::speedRandomness)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("lifetimeRandomness", &ParticleSystem::lifetimeRandomness)
      .field("burstCount", &ParticleSystem::burstCount, Range::between(0, MAX_PARTICLES))
      .field("rateOverTime", &ParticleSystem::rateOverTime, Range::atLeast(0.0))
      .field("duration", &ParticleSystem::duration)
      .field("looping", &ParticleSystem::looping)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("spreadAngle", &ParticleSystem::spreadAngle)
      .field("maxParticles", &ParticleSystem::maxParticles, Range::between(0, MAX_PARTICLES))
      .field("gravityModifier", &ParticleSystem::gravityModifier)
      .field("fadeOut", &ParticleSystem::fadeOut)
      .field("endSizeScale", &ParticleSystem::endSizeScale, Range::between(0.0, MAX_END_SIZE_SCALE))
      .field("sortingOrder", &ParticleSystem::sortingOrder)
      .field("collision", &ParticleSystem::collision)
      .field("collisionMask", &ParticleSystem::collisionMask)
      .field("bounce", &ParticleSystem::bounce)
      .field("lifetimeLoss", &ParticleSystem::lifetimeLoss)
      .op("Play", &ParticleSystem::play)
      .op("Stop", &ParticleSystem::stop)
      .op("Clear", &ParticleSystem::clear);
});

}  // namespace

namespace {

// A hit particle is put back this far along the normal, so its next ray does not start on the surface.
constexpr float SURFACE_GAP = 1e-3f;

// Mirrors v about the surface; n must have unit length or the speed changes. With v (3, -4) and n
// (0, 1) the dot product is -4, so the result is (3, 4).
Vec2 reflect(Vec2 v, Vec2 n) { return v - n * (2.0f * dot(v, n)); }

}  // namespace

void ParticleSystem::onEnable() {
  if (playOnAwake) play();
}

void ParticleSystem::update() { simulate(world().clock().deltaTime()); }

// Only arms the cycle; simulate does the emitting. Clearing the debt keeps a fraction owed by the
// previous run from leaking into this one.
void ParticleSystem::play() {
  playing_ = true;
  emitting_ = true;
  burstPending_ = true;
  cycleTime_ = 0.0f;
  rateDebt_ = 0.0f;
}

void ParticleSystem::stop(bool clearParticles) {
  playing_ = false;
  emitting_ = false;
  burstPending_ = false;
  if (clearParticles) particles_.clear();
}

void ParticleSystem::emit(int count) {
  // Trims to the room left: with 495 live of 500, a request for 10 emits 5. If maxParticles was
  // lowered below the live count the result is negative and the loop does nothing.
  count = std::min(count, maxParticles - static_cast<int>(particles_.size()));
  for (int i = 0; i < count; ++i) emitOne();
}

void ParticleSystem::emitOne() {
  if (static_cast<int>(particles_.size()) >= maxParticles) return;
  // The capacity check comes before the draws, so a particle that finds no room uses up no random
  // numbers.
  Random& rng = world().random();
  // Always three draws per particle, in this order, so a run depends on the seed alone.
  float half = std::clamp(spreadAngle, 0.0f, 360.0f) * 0.5f;
  float turn = rng.range(-half, half);
  float speedShare = rng.range(1.0f - std::clamp(speedRandomness, 0.0f, 1.0f), 1.0f);
  float lifeShare = rng.range(1.0f - std::clamp(lifetimeRandomness, 0.0f, 1.0f), 1.0f);

  Particle p;
  p.position = transform().position().xy();
  p.velocity = rotate(transform().right(), turn) * (startSpeed * speedShare);
  // The floor keeps lifetime above zero, because draw divides age by it.
  p.lifetime = std::max(startLifetime * lifeShare, 1e-4f);
  p.size = startSize;
  p.color = startColor;
  particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
  if (dt < 0.0f) dt = 0.0f;
  if (playing_ && emitting_) {
    if (burstPending_) {
      burstPending_ = false;
      emit(burstCount);
    }
    // A cycle that does not loop earns particles only for the time it has left: at 0.75 s of a 1 s
    // duration, a step of 0.5 s counts as 0.25 s. A looping one earns for the whole step.
    float activeTime = std::min(dt, std::max(duration - cycleTime_, 0.0f));
    rateDebt_ += std::max(rateOverTime, 0.0f) * (looping ? dt : activeTime);
    // The debt only ever pays for particles there is room for; the rest is dropped, not kept owing.
    rateDebt_ =
        std::clamp(std::isnan(rateDebt_) ? 0.0f : rateDebt_, 0.0f, static_cast<float>(std::max(maxParticles, 0)));
    // Whole particles are emitted and the fraction carries over, so low rates still add up across
    // short frames. At 10 per second and steps of 0.25 s the debt is 2.5, which emits 2 and keeps
    // 0.5; the next step reaches 3 and emits 3.
    int count = static_cast<int>(rateDebt_);
    rateDebt_ -= static_cast<float>(count);
    emit(count);
    cycleTime_ += dt;
    if (cycleTime_ >= duration) {
      if (looping) {
        // Keeps the overshoot so cycles do not drift: 1.25 s into a 1 s cycle continues at 0.25 s.
        // The new burst waits for the next step, and a step that spans several cycles still arms
        // just one.
        cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-4f));
        burstPending_ = true;
      } else {
        emitting_ = false;
      }
    }
  }

  std::vector<ParticleCollision> hits;
  moveParticles(dt, hits);
  // Has to run before the check below, which ends playback once emission is over and no particle
  // is left.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
  // Comes last because a listener may play, clear or emit on this system; by now no loop is
  // walking particles_, and the hits are a local list.
  if (!hits.empty()) report(hits);
}

void ParticleSystem::moveParticles(float dt, std::vector<ParticleCollision>& hits) {
  if (particles_.empty() || dt <= 0.0f) return;
  PhysicsWorld* physicsWorld = world().findSystem<PhysicsWorld>();
  Vec2 gravity = (physicsWorld ? physicsWorld->gravity() : DEFAULT_GRAVITY) * gravityModifier;
  // The collision flag gates only the ray casts. Gravity is taken from the physics world either
  // way, with the default used when the world has none.
  PhysicsWorld* physics = collision ? physicsWorld : nullptr;
  for (Particle& p : particles_) {
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    // Velocity changes before position, so the ray and the reported hit velocity both include this
    // step's gravity.
    p.velocity += gravity * dt;
    Vec2 to = p.position + p.velocity * dt;
    if (!physics) {
      p.position = to;
      continue;
    }
    std::optional<RayHit> hit = physics->raycast(p.position, to, collisionMask);
    if (!hit || !hit->collider) {
      p.position = to;
      continue;
    }
    Entity* other = &hit->collider->entity();
    // Groups by entity, not by collider, so an entity hit on two of its colliders still gets one
    // report. The linear search keeps groups in the order of first contact.
    auto group = std::find_if(hits.begin(), hits.end(), [&](const ParticleCollision& c) { return c.other == other; });
    if (group == hits.end()) {
      hits.push_back({this, other, {}});
      group = hits.end() - 1;
    }
    // Must be recorded before the bounce below overwrites p.velocity, since listeners are promised
    // the speed before the hit.
    group->hits.push_back({hit->collider, hit->point, hit->normal, p.velocity});
    // The rest of this step's travel is dropped; the particle moves on from here in the next step.
    p.position = hit->point + hit->normal * SURFACE_GAP;
    p.velocity = reflect(p.velocity, hit->normal) * std::max(bounce, 0.0f);
    // A loss of 1 adds the full lifetime, so simulate erases the particle in this same step; 0.25
    // of a 2 s life ages it by 0.5 s.
    p.age += std::clamp(lifetimeLoss, 0.0f, 1.0f) * p.lifetime;
  }
}

void ParticleSystem::report(const std::vector<ParticleCollision>& hits) {
  // Listeners are gathered first: one of them may add components to this entity.
  std::vector<ParticleCollisionListener*> listeners;
  // The cast is needed because the listener is a mixin unrelated to Component. Disabled or
  // destroyed components are left out.
  for (const auto& c : entity().components())
    if (auto* l = dynamic_cast<ParticleCollisionListener*>(c.get()); l && c->isActiveAndEnabled() && !c->isDestroyed())
      listeners.push_back(l);
  for (const ParticleCollision& c : hits)
    for (ParticleCollisionListener* l : listeners) l->onParticleCollision(c);
}

void ParticleSystem::draw(DrawList& list) const {
  for (const Particle& p : particles_) {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    Color c = p.color;
    if (fadeOut) c.a *= 1.0f - t;
    // Interpolates the diameter, which is halved for the circle: size 0.5 with endSizeScale 3 at
    // half its life gives 1.0, so a radius of 0.5.
    const float size = p.size * (1.0f + (endSizeScale - 1.0f) * t);
    list.circle(DrawSpace::World, p.position, size * 0.5f, c, sortingOrder);
  }
}

}  // namespace eng
