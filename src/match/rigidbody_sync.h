#pragma once
// Keeps one rigid body of a networked object in step across the participants: the owner of the object's
// network view streams the body's pose and velocities, and every other participant shows its copy a
// fixed interval behind the owner's newest state, from a short buffer of the owner's timed states. Between
// two states the pose follows the curve their positions and velocities make (cubic Hermite); past the
// newest it runs on with the newest velocities for a short time and then holds. The copy's body is made
// kinematic and moved onto that pose each fixed step: the owner alone decides where its body goes, so
// nothing on this side (a hit, a joint, a ledge the owner passed) pushes the copy off its owner's path,
// while weapons, bullets and limbs still meet it where the owner's body was. A correction (the pose moved
// when a late state came in) is spread over RIGIDBODY_SYNC_CORRECTION_TIME; one past
// RIGIDBODY_SYNC_SNAP_DISTANCE is a jump of the whole fighter at once. Every rate is per second of time,
// not per frame. The view on the same object observes it.
//
// A state is ten floats: position x, y, z; rotation x, y, z, w (a unit quaternion); linear velocity x, y;
// angular velocity (degrees per second); the time it was sent travels with the stream itself. A state
// that does not fit (non-finite, out of bounds, not a rotation) is refused whole.

#include <cstddef>
#include <deque>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "platform/multiplayer.h"

namespace eng {
class RigidBody;
}

namespace ff {

class NetworkView;

/// Values in one state.
inline constexpr std::size_t RIGIDBODY_SYNC_VALUES = 10;
/// Largest position coordinate (units) and speed (units or degrees per second) a state may carry.
inline constexpr float RIGIDBODY_SYNC_MAX_POSITION = 1.0e5f;
inline constexpr float RIGIDBODY_SYNC_MAX_SPEED = 1.0e5f;
/// Seconds a copy is shown behind its owner's states as they would arrive on the link's usual delay:
/// two send intervals at 20 states a second, so one lost state or a late one still finds the next.
inline constexpr double RIGIDBODY_SYNC_DELAY = 0.1;
/// Seconds a copy runs on past its newest state before it holds there.
inline constexpr double RIGIDBODY_SYNC_MAX_EXTRAPOLATION = 0.2;
/// Two states further apart than this (seconds; the loss of several in a row) are not joined by a curve:
/// the copy shows the earlier one run on and held, as it did while the later one was missing.
inline constexpr double RIGIDBODY_SYNC_MAX_GAP = 0.3;
/// Units between a copy and its pose beyond which it jumps there rather than catching up.
inline constexpr float RIGIDBODY_SYNC_SNAP_DISTANCE = 1.5f;
/// Seconds in which a correction below the snap distance shrinks to 1/e of itself.
inline constexpr float RIGIDBODY_SYNC_CORRECTION_TIME = 0.1f;
/// States a copy keeps (1.6 s at 20 a second; what lies behind the shown time goes sooner).
inline constexpr std::size_t RIGIDBODY_SYNC_BUFFER = 32;

/// Where a copy's body is to stand at one moment of its owner's clock.
struct SyncedPose {
  eng::Vec2 position;
  /// Degrees.
  float angle = 0.0f;
  eng::Vec2 velocity;
  /// Degrees per second.
  float spin = 0.0f;
};

class RigidbodySync final : public eng::Component, public StreamObserved {
 public:
  /// The body on the same object, taken at start-up.
  eng::Ref<eng::RigidBody> r;
  /// The newest received state.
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

  /// Takes the owner's state sent at `sentAt` (seconds of the owner's clock) into the buffer. A state
  /// a little older than the newest kept one is ignored; one at the same time replaces it; one older by
  /// more than RIGIDBODY_SYNC_MAX_GAP comes from an owner's clock that started again and starts the
  /// buffer afresh.
  void receive(double sentAt, const SyncedPose& pose);
  /// The pose at `ownerTime` (seconds of the owner's clock) by the states kept; none before the first.
  std::optional<SyncedPose> poseAt(double ownerTime) const;
  /// The owner's time whose pose the copy took in its last fixed step; none before it first moved.
  std::optional<double> shownTime() const;
  /// States kept.
  std::size_t buffered() const { return states_.size(); }

 protected:
  void start() override;
  void fixedUpdate() override;

 private:
  struct TimedPose {
    double sentAt = 0.0;
    SyncedPose pose;
  };
  /// The owner's time this step shows, or none while there is nothing to show.
  std::optional<double> stepTime(float h);
  /// One step toward the pose at `t`, from where the body stands.
  void driveTo(double t, float h);
  /// Moves this body and the bodies beside it under the same parent (the fighter's limbs) by `delta`,
  /// so that a jump does not tear the joints between them.
  void jumpBy(eng::Vec2 delta);
  /// The owner's own body is its physics' alone: a body this component made kinematic is given back.
  void release();

  std::deque<TimedPose> states_;
  std::optional<double> shown_;
  /// The last known offset of this participant's clock to the owner's.
  std::optional<double> offset_;
  /// The participant whose clock the kept states' times are on: a view that changes hands starts afresh.
  std::int32_t statesOwner_ = 0;
  bool madeKinematic_ = false;
};

}  // namespace ff
