#pragma once
// Position, rotation and scale of an entity relative to its parent. The engine is 2D: rotation is
// about z only, kept as degrees; the quaternion form is derived from it.

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace eng {

class Entity;

class Transform {
 public:
  explicit Transform(Entity& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Entity& entity() const { return owner_; }

  // Hierarchy ------------------------------------------------------------------------------------
  /// The parent's transform, or nullptr for a root.
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;
  /// Finds a descendant by a slash-separated path of names ("Torso/ArmUpper").
  Transform* find(std::string_view path) const;
  /// Re-parents; with `keepWorld` the world position, rotation and scale stay as they were.
  /// nullptr makes this a root. Re-parenting under one's own descendant is refused (asserts).
  void setParent(Transform* parent, bool keepWorld = true);
  /// Index among the parent's children (or 0 for a root).
  int siblingIndex() const;
  Transform& root();

  // Local values ---------------------------------------------------------------------------------
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    noteWrite();
  }
  /// Local z rotation in degrees, as set (not wrapped).
  float localAngle() const { return localAngle_; }
  void setLocalAngle(float degrees) {
    localAngle_ = degrees;
    noteWrite();
  }
  Quat localRotation() const { return Quat::fromZ(localAngle_); }
  void setLocalRotation(const Quat& q) { setLocalAngle(q.zDegrees()); }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    noteWrite();
  }

  // World values ---------------------------------------------------------------------------------
  Vec3 position() const;
  void setPosition(Vec3 p);
  /// `degrees` as angle() reports it, in [0, 360): a root's world angle is turnAngle(localAngle()).
  static float turnAngle(float degrees) {
    float a = degrees > -360.0f && degrees < 360.0f ? degrees : std::fmod(degrees, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
  }
  /// World z rotation in degrees in [0, 360) (the z Euler angle).
  float angle() const;
  void setAngle(float degrees);
  Quat rotation() const { return Quat::fromZ(angle()); }
  void setRotation(const Quat& q) { setAngle(q.zDegrees()); }
  /// The product of the scales of this transform and its parents (no shear in 2D use).
  Vec3 lossyScale() const;
  /// The local x and y axes in world space (unit length).
  Vec2 right() const;
  Vec2 up() const;
  void setRight(Vec2 direction);

  /// Local point to world point and back, through every parent.
  Vec2 toWorld(Vec2 local) const;
  Vec2 toLocal(Vec2 world) const;
  /// Local direction to world direction (rotation only).
  Vec2 directionToWorld(Vec2 local) const;

  void translate(Vec3 delta) { setPosition(position() + delta); }
  void rotate(float degrees) { setLocalAngle(localAngle_ + degrees); }

  /// How many times the local values or the parent were set so far (a set to the same value counts
  /// too): an equal reading later means that nothing wrote this transform in between.
  std::uint64_t writeCount() const { return writes_; }
  /// From now on a write to this transform or to any of its ancestors (now or later ones) also counts in
  /// World::watchedWriteCount: a system that mirrors some transforms elsewhere (physics) learns from one
  /// number whether any of them may have moved.
  void watchWrites();
  bool watchesWrites() const { return watchedWrites_ != nullptr; }

 private:
  friend class Entity;
  friend class World;
  Entity& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_;
  float localAngle_ = 0.0f;
  Vec3 localScale_{1.0f, 1.0f, 1.0f};
  std::uint64_t writes_ = 0;
  std::uint64_t* watchedWrites_ = nullptr;  // the world's count, once watched

  void noteWrite() {
    ++writes_;
    if (watchedWrites_) ++*watchedWrites_;
  }
};

}  // namespace eng
