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

}  // namespace

eng::Quat blendRotation(const eng::Quat& from, const eng::Quat& to, float t) {
  // q and -q are the same rotation: blend toward the one nearer `from`.
  const float sign = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w < 0.0f ? -1.0f : 1.0f;
  eng::Quat q{eng::lerpf(from.x, sign * to.x, t), eng::lerpf(from.y, sign * to.y, t),
              eng::lerpf(from.z, sign * to.z, t), eng::lerpf(from.w, sign * to.w, t)};
  const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (!(length > 1e-6f)) return to;
  return {q.x / length, q.y / length, q.z / length, q.w / length};
}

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
  return true;
}

void RigidbodySync::update() { follow(world().clock().deltaTime()); }

void RigidbodySync::follow(float dt) {
  NetworkView* view = quellView.get();
  if (!valuesReceived || (view && view->IsMine())) return;
  const float a = std::clamp(dt * RIGIDBODY_SYNC_BLEND, 0.0f, 1.0f);
  eng::Transform& t = entity().transform();
  const eng::Vec3 p = t.position();
  t.setPosition(p + (latestPos - p) * a);
  t.setRotation(blendRotation(t.rotation(), latestRot, a));
  if (eng::RigidBody* body = r.get()) {
    body->setVelocity(velocity);
    body->setAngularVelocity(angularVelocity);
  }
}

}  // namespace ff
