#pragma once
// A simple 2D particle system: particles leave the entity's position along its right axis (within a
// spread angle), fly under scaled gravity, optionally collide with colliders, and are drawn as circles.
// Particles live in world space: moving or restarting the system leaves those in flight where they are.
// Every random draw comes from the world's random source.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"
#include "engine/render/particle_collision.h"

namespace eng {

/// Most particles one system may hold or burst at once: each is moved and drawn every frame, and a
/// shipped effect uses a few hundred.
inline constexpr int MAX_PARTICLES = 10000;

struct Particle {
  Vec2 position;
  Vec2 velocity;
  float age = 0.0f;       ///< seconds since emission
  float lifetime = 1.0f;  ///< seconds it lives in all
  float size = 0.1f;      ///< diameter, world units
  Color color;
};

class ParticleSystem final : public Component, public Drawable {
 public:
  // Emission -------------------------------------------------------------------------------------
  /// Colour given to each particle as it is emitted.
  Color startColor;
  /// Diameter of new particles, world units.
  float startSize = 0.1f;
  /// Speed of new particles, world units per second; each draws from
  /// [startSpeed * (1 - speedRandomness), startSpeed].
  float startSpeed = 5.0f;
  float speedRandomness = 0.0f;
  /// Seconds a particle lives, drawn from [startLifetime * (1 - lifetimeRandomness), startLifetime].
  float startLifetime = 1.0f;
  float lifetimeRandomness = 0.0f;
  /// Particles emitted at once at the start of each cycle.
  int burstCount = 10;
  /// Particles per second while emitting.
  float rateOverTime = 0.0f;
  /// Seconds of one emission cycle.
  float duration = 1.0f;
  /// Start a new cycle (with its burst) when one ends, until stopped.
  bool looping = false;
  /// Play whenever the component is enabled.
  bool playOnAwake = true;
  /// Full angle in degrees of the cone around the entity's right axis that particles leave in (360: all round).
  float spreadAngle = 360.0f;
  /// Live particles at most; emission beyond it is dropped.
  int maxParticles = 500;

  // Motion and looks -----------------------------------------------------------------------------
  /// Multiplies the world's gravity (0: particles fly straight).
  float gravityModifier = 0.0f;
  /// Alpha falls linearly to 0 over each particle's life.
  bool fadeOut = false;
  /// Size at the end of a particle's life as a multiple of its start size, reached linearly (a puff of
  /// smoke that spreads: above 1; a spark that dwindles: below 1). Applied when drawn.
  float endSizeScale = 1.0f;
  int sortingOrder = 0;

  // Collision ------------------------------------------------------------------------------------
  /// Particles meet colliders (by a ray along each step) and are reported to listeners.
  bool collision = false;
  /// Physics layers particles collide with.
  std::uint32_t collisionMask = 0xFFFFFFFFu;
  /// Share of speed kept when bouncing off (0: the particle stops at the surface).
  float bounce = 0.0f;
  /// Share of its lifetime a particle loses per hit (1: it dies on the first hit).
  float lifetimeLoss = 1.0f;

  // Control --------------------------------------------------------------------------------------
  /// Starts a new cycle: its burst is emitted at the next particle step, at the entity's position then.
  /// Playing while playing restarts the cycle; particles already out stay.
  void play();
  /// Ends emission; the particles out live on unless `clearParticles`.
  void stop(bool clearParticles = false);
  /// Removes every live particle.
  void clear() { particles_.clear(); }
  /// Emits `count` particles now at the entity's position, whether playing or not.
  void emit(int count);
  /// From play() until stopped, or until the cycle ended and its last particle died.
  bool isPlaying() const { return playing_ && (emitting_ || !particles_.empty()); }
  bool isEmitting() const { return playing_ && emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  /// Advances emission, motion and collisions by `dt` seconds and reports the hits. Runs each frame
  /// from update with the frame's (scaled) time; tests may call it directly.
  void simulate(float dt);

  void draw(DrawList& list) const override;

 protected:
  void onEnable() override;
  void update() override;

 private:
  void emitOne();
  void moveParticles(float dt, std::vector<ParticleCollision>& hits);
  void report(const std::vector<ParticleCollision>& hits);

  std::vector<Particle> particles_;
  float cycleTime_ = 0.0f;
  float rateDebt_ = 0.0f;
  bool playing_ = false;
  bool emitting_ = false;
  bool burstPending_ = false;
};

}  // namespace eng
