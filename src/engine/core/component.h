#pragma once
// The base of every behaviour attached to an entity, and its lifecycle.
//
// Lifecycle, in order, all on the main thread:
//   awake        once, when the component first sits in an active hierarchy (at once on creation
//                when it does; for a loaded tree, after every field of the whole tree is set)
//   onEnable     each time it becomes enabled and active in the hierarchy
//   start        once, before its first update (or first fixed step, whichever comes first)
//   fixedUpdate  each fixed step, before the physics step
//   update       each rendered frame
//   lateUpdate   each rendered frame, after every update, due delayed call and due routine
//   onDisable    each time it stops being enabled and active
//   onDestroy    once, when it or its entity is destroyed (only if awake ran)
// Contacts, triggers and particle hits arrive through the listener interfaces in physics/, after the
// physics step that produced them.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {

class Entity;
class Transform;
class World;
struct ComponentType;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Entity& entity() const { return *entity_; }
  Transform& transform() const;
  World& world() const;

  /// The registered type (name, fields, operations); nullptr for an unregistered type.
  const ComponentType* type() const { return type_; }
  std::string_view typeName() const;

  bool enabled() const { return enabled_; }
  /// Switching a component off calls onDisable and stops its update calls; its routines keep running
  /// (only deactivating the entity or destroying the component stops them).
  void setEnabled(bool on);
  /// Enabled and its entity active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Routines -------------------------------------------------------------------------------------
  /// Runs `routine` up to its first wait at once; it then resumes in the frame's routine phase until it
  /// ends, this component is destroyed or its entity is deactivated. Returns an id for stopRoutine.
  std::uint64_t startRoutine(Routine routine);
  void stopRoutine(std::uint64_t id);
  void stopAllRoutines();

  // Delayed calls by operation name (operations are registered with the component's type) ---------
  /// Calls the named operation after `delay` seconds of game time.
  void callLater(std::string_view operation, float delay);
  /// Calls the named operation after `delay`, then every `period` seconds (period > 0).
  void callRepeating(std::string_view operation, float delay, float period);
  /// Cancels every pending call of that name on this component.
  void cancelCall(std::string_view operation);
  void cancelAllCalls();
  bool isCallPending(std::string_view operation) const;
  /// Calls a registered operation now. Returns false (and logs) when the type has none of that name.
  bool callOperation(std::string_view operation);

  const LifeToken& lifeToken() const { return life_; }
  bool isDestroyed() const { return life_ == nullptr; }
  /// Creation order within the world; the engine calls components in this order.
  std::uint64_t serial() const { return serial_; }

 protected:
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  // The base versions of the three per-step calls mark their step as unused, so the world stops calling
  // them: an override must not call them.
  virtual void fixedUpdate() { unusedSteps_ |= FIXED_STEP; }
  virtual void update() { unusedSteps_ |= FRAME_STEP; }
  virtual void lateUpdate() { unusedSteps_ |= LATE_STEP; }
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class Entity;
  friend class World;
  // The flags the world reads before each per-step call come first, next to the object's virtual table
  // pointer that the call reads: a component in a pass costs one cache line, not two.
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // onEnable ran and onDisable has not
  bool destroyQueued_ = false;
  static constexpr std::uint8_t FIXED_STEP = 1, FRAME_STEP = 2, LATE_STEP = 4;
  std::uint8_t unusedSteps_ = 0;
  std::uint8_t steppingIn_ = 0;  // the per-step lists of the world that hold this component
  Entity* entity_ = nullptr;
  const ComponentType* type_ = nullptr;
  LifeToken life_ = makeLifeToken();
  std::uint64_t serial_ = 0;
};

/// `c` as a T, or nullptr: dynamic_cast, save that a final T (a class nothing derives from) is told by
/// the component's type alone, which costs a comparison instead of a walk of the class hierarchy
/// (entities and the world look components up by type many times a frame).
template <class T>
T* componentCast(Component* c) {
  if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>) {
    const std::type_info& type = typeid(*c);
    return &type == &typeid(T) || type == typeid(T) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

}  // namespace eng
