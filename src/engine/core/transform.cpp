/*
 * Keeps a tree of transforms, each storing its position, angle and scale relative to its parent,
 * and works out world values on demand by walking up the parent links. Nothing world-space is
 * cached here, so a change to a parent shows in its descendants at the next read. World setters
 * convert through the parent and store the local result. Reparenting also tells the world about
 * root and activation changes.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <cassert>

#include "engine/core/entity.h"
#include "engine/core/world.h"

namespace eng {

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

// Descends one name per slash-separated part; the first match wins among children of the same
// name. An empty path gives this transform, and "a/" finds the same child as "a".
Transform* Transform::find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->children_)
      if (c->owner_.name() == name) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_) {
    assert(p != this && "cannot parent a transform under its own descendant");
    if (p == this) return;
  }
  // Read before relinking, because all four depend on the old chain of parents.
  Vec3 worldPos = position();
  float worldAngle = angle();
  Vec3 worldScale = lossyScale();
  bool wasActive = owner_.activeInHierarchy();

  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  noteWrite();
  // Appended, so the moved transform becomes the last sibling.
  if (parent_) parent_->children_.push_back(this);
  // Every ancestor of a watched transform must be watched too, since their writes move it;
  // watchWrites relies on this to stop at the first one already watched.
  if (watchedWrites_ && parent_) parent_->watchWrites();

  if (keepWorld) {
    setPosition(worldPos);
    setAngle(worldAngle);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
    // World scale 6 under a parent scale of 2 stores 3; under a zero scale it stores 6 undivided.
    setLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
  }
  owner_.world().rootChanged(owner_, parent_ == nullptr);
  owner_.world().applyActivation(owner_, wasActive);
}

void Transform::watchWrites() {
  std::uint64_t* count = &owner_.world().watchedWrites_;
  for (Transform* t = this; t && !t->watchedWrites_; t = t->parent_) t->watchedWrites_ = count;
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  Vec2 p = parent_->toWorld(localPosition_.xy());
  // Depth only adds up along the chain, untouched by scale or rotation.
  return {p.x, p.y, parent_->position().z + localPosition_.z};
}

void Transform::setPosition(Vec3 p) {
  if (!parent_) {
    setLocalPosition(p);
    return;
  }
  Vec2 local = parent_->toLocal(p.xy());
  setLocalPosition({local.x, local.y, p.z - parent_->position().z});
}

float Transform::angle() const {
  float a = localAngle_;
  // Rotation is kept apart from scale: a mirrored parent flips its children's points, not their angle.
  for (const Transform* t = parent_; t; t = t->parent_) a += t->localAngle_;
  return turnAngle(a);
}

void Transform::setAngle(float degrees) {
  if (!parent_) {
    setLocalAngle(degrees);
    return;
  }
  setLocalAngle(wrapAngle(degrees - parent_->angle()));
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_)
    s = {s.x * t->localScale_.x, s.y * t->localScale_.y, s.z * t->localScale_.z};
  return s;
}

// Scales, rotates, then translates at each level up to the root: with scale 2, angle 90 and
// position (5, 0), local (1, 0) becomes (5, 2).
Vec2 Transform::toWorld(Vec2 local) const {
  Vec2 p{local.x * localScale_.x, local.y * localScale_.y};
  p = eng::rotate(p, localAngle_) + localPosition_.xy();
  return parent_ ? parent_->toWorld(p) : p;
}

// Undoes toWorld in reverse, outermost parent first. An axis with zero scale cannot be inverted
// and gives 0.
Vec2 Transform::toLocal(Vec2 world) const {
  Vec2 p = parent_ ? parent_->toLocal(world) : world;
  p = eng::rotate(p - localPosition_.xy(), -localAngle_);
  auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
  return {div(p.x, localScale_.x), div(p.y, localScale_.y)};
}

Vec2 Transform::directionToWorld(Vec2 local) const {
  Vec2 origin = toWorld({0.0f, 0.0f});
  // Subtracting the origin cancels translation; the original length is then restored, so scale can
  // bend the direction but not stretch it.
  return (toWorld(local) - origin).normalized() * local.length();
}

Vec2 Transform::right() const { return eng::rotate({1.0f, 0.0f}, angle()); }
Vec2 Transform::up() const { return eng::rotate({0.0f, 1.0f}, angle()); }
void Transform::setRight(Vec2 direction) { setAngle(std::atan2(direction.y, direction.x) * RAD_TO_DEG); }

}  // namespace eng
