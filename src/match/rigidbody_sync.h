#pragma once
// Keeps one rigid body of a networked object in step across the participants: the owner of the object's
// network view streams the body's pose and velocities, every other participant pulls its copy toward the
// last pose it received (at a rate of RIGIDBODY_SYNC_BLEND per second) and gives it the received
// velocities each frame, so the copy moves on under its own physics between two states. No past states
// are kept and no send time is used. The view on the same object observes it.
//
// A state is ten floats: position x, y, z; rotation x, y, z, w (a unit quaternion); linear velocity x, y;
// angular velocity (degrees per second). A state that does not fit (non-finite, out of bounds, not a
// rotation) is refused whole.

#include <cstddef>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "platform/multiplayer.h"

namespace eng {
class RigidBody;
}

namespace ff {

class NetworkView;

/// Share per second of the remaining distance to the received pose that a remote copy covers.
inline constexpr float RIGIDBODY_SYNC_BLEND = 5.0f;
/// Values in one state.
inline constexpr std::size_t RIGIDBODY_SYNC_VALUES = 10;
/// Largest position coordinate (units) and speed (units or degrees per second) a state may carry.
inline constexpr float RIGIDBODY_SYNC_MAX_POSITION = 1.0e5f;
inline constexpr float RIGIDBODY_SYNC_MAX_SPEED = 1.0e5f;

class RigidbodySync final : public eng::Component, public StreamObserved {
 public:
  /// The body on the same object, taken at start-up.
  eng::Ref<eng::RigidBody> r;
  /// The last received state.
  eng::Vec3 latestPos;
  eng::Quat latestRot;
  eng::Vec2 velocity;
  float angularVelocity = 0.0f;
  /// Set by the first received state; nothing is applied before it.
  bool valuesReceived = false;
  /// The object's network view, taken at start-up.
  eng::Ref<NetworkView> quellView;

  void writeStream(RpcArgs& out) override;
  bool readStream(const RpcArgs& in, std::size_t& at, bool apply) override;

  /// One frame of a remote copy's blend over `dt` seconds (update does this with the frame time).
  void follow(float dt);

 protected:
  void start() override;
  void update() override;
};

/// The normalised linear blend of two rotations, `t` of the way from `from` to `to`, along the shorter
/// way round.
eng::Quat blendRotation(const eng::Quat& from, const eng::Quat& to, float t);

}  // namespace ff
