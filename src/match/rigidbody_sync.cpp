#include "match/rigidbody_sync.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "platform/network_view.h"

namespace ff {
namespace {

const eng::ComponentRegistration<RigidbodySync> registration("RigidbodySync", nullptr);

bool within(float v, float bound) { return std::isfinite(v) && std::fabs(v) <= bound; }

/// `pose` run on with its velocities for `seconds`, up to the extrapolation limit, then held.
SyncedPose runOn(const SyncedPose& pose, double seconds) {
  const auto ahead = static_cast<float>(std::clamp(seconds, 0.0, RIGIDBODY_SYNC_MAX_EXTRAPOLATION));
  SyncedPose out = pose;
  out.position = pose.position + pose.velocity * ahead;
  out.angle = pose.angle + pose.spin * ahead;
  if (seconds >= RIGIDBODY_SYNC_MAX_EXTRAPOLATION) {
    out.velocity = {};
    out.spin = 0.0f;
  }
  return out;
}

/// The cubic Hermite curve from `a` to `b` (`gap` seconds apart) at share `s` of the way.
SyncedPose hermite(const SyncedPose& a, const SyncedPose& b, float gap, float s) {
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  const float d00 = 6 * s2 - 6 * s, d10 = 3 * s2 - 4 * s + 1, d01 = -6 * s2 + 6 * s, d11 = 3 * s2 - 2 * s;
  // The end angle nearest to where the start's spin leads: a body turning fast goes the way it turns.
  const float lead = a.angle + 0.5f * (a.spin + b.spin) * gap;
  const float endAngle = lead + eng::wrapAngle(b.angle - lead);
  SyncedPose out;
  out.position = a.position * h00 + a.velocity * (h10 * gap) + b.position * h01 + b.velocity * (h11 * gap);
  out.velocity =
      (a.position * d00 + a.velocity * (d10 * gap) + b.position * d01 + b.velocity * (d11 * gap)) * (1.0f / gap);
  out.angle = a.angle * h00 + a.spin * (h10 * gap) + endAngle * h01 + b.spin * (h11 * gap);
  out.spin = (a.angle * d00 + a.spin * (d10 * gap) + endAngle * d01 + b.spin * (d11 * gap)) / gap;
  return out;
}

}  // namespace

void RigidbodySync::start() {
  r.reset(entity().get<eng::RigidBody>());
  quellView.reset(entity().get<NetworkView>());
}

void RigidbodySync::writeStream(RpcArgs& out) {
  const eng::Transform& t = entity().transform();
  const eng::Vec3 p = t.position();
  const eng::Quat q = t.rotation();
  const eng::RigidBody* body = r.get();
  const eng::Vec2 v = body ? body->velocity() : eng::Vec2{};
  const float w = body ? body->angularVelocity() : 0.0f;
  for (float value : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, w}) out.emplace_back(value);
}

bool RigidbodySync::readStream(const RpcArgs& in, std::size_t& at, bool apply) {
  std::array<float, RIGIDBODY_SYNC_VALUES> v{};
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!rpcArg(in, at + i, v[i])) return false;
  for (std::size_t i : {0u, 1u, 2u})
    if (!within(v[i], RIGIDBODY_SYNC_MAX_POSITION)) return false;
  for (std::size_t i : {3u, 4u, 5u, 6u})
    if (!within(v[i], 2.0f)) return false;
  const float norm = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6]);
  // A rotation is a unit quaternion; rounding on the way leaves it near one, never near zero.
  if (norm < 0.5f || norm > 1.5f) return false;
  for (std::size_t i : {7u, 8u, 9u})
    if (!within(v[i], RIGIDBODY_SYNC_MAX_SPEED)) return false;
  at += v.size();
  if (!apply) return true;
  latestPos = {v[0], v[1], v[2]};
  latestRot = {v[3] / norm, v[4] / norm, v[5] / norm, v[6] / norm};
  velocity = {v[7], v[8]};
  angularVelocity = v[9];
  valuesReceived = true;
  // States are on the clock of whoever drives the view: its owner, or the room host while it is away.
  if (const NetworkView* view = entity().get<NetworkView>();
      view && Multiplayer::of(world()).controllerOf(view->owner) != statesOwner_) {
    statesOwner_ = Multiplayer::of(world()).controllerOf(view->owner);
    states_.clear();
    shown_.reset();
    offset_.reset();
  }
  receive(Multiplayer::of(world()).streamSentAt(), {latestPos.xy(), latestRot.zDegrees(), velocity, angularVelocity});
  return true;
}

void RigidbodySync::receive(double sentAt, const SyncedPose& pose) {
  if (!std::isfinite(sentAt)) return;
  // Far behind the newest, the owner's clock started again (the front end refuses a sender's times that
  // run backwards, and forgets its clock when it comes back): the buffer starts afresh.
  if (!states_.empty() && sentAt < states_.back().sentAt - RIGIDBODY_SYNC_MAX_GAP) {
    states_.clear();
    shown_.reset();
  }
  if (!states_.empty() && sentAt < states_.back().sentAt) return;
  if (!states_.empty() && sentAt == states_.back().sentAt) states_.pop_back();
  states_.push_back({sentAt, pose});
  while (states_.size() > RIGIDBODY_SYNC_BUFFER) states_.pop_front();
}

std::optional<SyncedPose> RigidbodySync::poseAt(double ownerTime) const {
  if (states_.empty()) return std::nullopt;
  if (ownerTime <= states_.front().sentAt) return states_.front().pose;
  if (ownerTime >= states_.back().sentAt) return runOn(states_.back().pose, ownerTime - states_.back().sentAt);
  const auto later = std::upper_bound(states_.begin(), states_.end(), ownerTime,
                                      [](double t, const TimedPose& s) { return t < s.sentAt; });
  const TimedPose& a = *(later - 1);
  const TimedPose& b = *later;
  const double gap = b.sentAt - a.sentAt;
  // Far apart in time, or in space beyond what their velocities explain (the owner's body was moved
  // there): no curve joins them.
  const eng::Vec2 unexplained =
      b.pose.position - a.pose.position - (a.pose.velocity + b.pose.velocity) * static_cast<float>(0.5 * gap);
  if (gap > RIGIDBODY_SYNC_MAX_GAP || unexplained.length() > RIGIDBODY_SYNC_SNAP_DISTANCE)
    return runOn(a.pose, ownerTime - a.sentAt);
  return hermite(a.pose, b.pose, static_cast<float>(gap), static_cast<float>((ownerTime - a.sentAt) / gap));
}

std::optional<double> RigidbodySync::shownTime() const { return shown_; }

void RigidbodySync::fixedUpdate() {
  NetworkView* view = quellView.get();
  if (view && view->IsMine()) {
    release();
    return;
  }
  const float h = world().clock().fixedDeltaTime();
  if (const std::optional<double> t = stepTime(h)) driveTo(*t, h);
}

std::optional<double> RigidbodySync::stepTime(float h) {
  if (states_.empty() || !r) return std::nullopt;
  const NetworkView* view = quellView.get();
  Multiplayer& mp = Multiplayer::of(world());
  if (const std::optional<double> offset = view ? mp.clockOffset(mp.controllerOf(view->owner)) : std::nullopt)
    offset_ = offset;
  if (!offset_) return std::nullopt;
  const double display = mp.clock() - *offset_ - RIGIDBODY_SYNC_DELAY;
  // Each step shows one step later than the last, as the physics moves on, kept within the two steps
  // before the frame's time (a frame of 60 Hz holds one step of 50 Hz or none; a slowed world fewer).
  if (!shown_) return display;
  return std::clamp(*shown_ + h, display - 2.0 * h, display);
}

void RigidbodySync::driveTo(double t, float h) {
  eng::RigidBody* body = r.get();
  const std::optional<SyncedPose> target = poseAt(t);
  if (!body || !target) return;
  // Where the body should stand now, by what is known now: a state that came in since may have moved it.
  const SyncedPose now = shown_ ? *poseAt(*shown_) : *target;
  if (!madeKinematic_) {
    body->setKinematic(true);
    madeKinematic_ = true;
  }
  // The transform, not the body: game code may have moved it since the last step.
  const eng::Transform& pose = entity().transform();
  const eng::Vec2 at = pose.position().xy();
  const float keep = std::exp(-h / RIGIDBODY_SYNC_CORRECTION_TIME);
  eng::Vec2 goal = target->position + (at - now.position) * keep;
  float goalAngle = target->angle + eng::wrapAngle(pose.angle() - now.angle) * keep;
  // Farther than a step of any honest motion: a jump, not a sweep through the level.
  if ((goal - at).length() > RIGIDBODY_SYNC_SNAP_DISTANCE) {
    jumpBy(target->position - at);
    goal = target->position;
    goalAngle = target->angle;
  }
  body->setVelocity(target->velocity);
  body->setAngularVelocity(target->spin);
  body->movePosition(goal);
  body->moveRotation(goalAngle);
  shown_ = t;
  // What lies wholly behind the shown time is not needed again.
  while (states_.size() > 2 && states_[1].sentAt <= t) states_.pop_front();
}

void RigidbodySync::jumpBy(eng::Vec2 delta) {
  const eng::Vec3 by{delta.x, delta.y, 0.0f};
  eng::Entity* parent = entity().parentEntity();
  if (!parent) {
    entity().transform().translate(by);
    return;
  }
  for (eng::Transform* child : parent->transform().children())
    if (child->entity().get<eng::RigidBody>()) child->translate(by);
}

void RigidbodySync::release() {
  states_.clear();
  shown_.reset();
  if (!madeKinematic_) return;
  madeKinematic_ = false;
  if (eng::RigidBody* body = r.get()) body->setKinematic(false);
}

}  // namespace ff
