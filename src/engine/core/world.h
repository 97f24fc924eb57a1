#pragma once
// A world: everything of one run of the game. Several worlds can live in one process; nothing here
// reaches a process-wide variable except the log and the program's read-only registrations.
//
// This is what game code may call. The entity and lifecycle bookkeeping that entities, transforms and
// the loader need lives behind engine/internal/world_internals.h.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/entity.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/world_system.h"

namespace eng {

class Template;
class Resources;
class Scenes;
class Settings;
class PhysicsWorld;
class Input;
class Ui;
class AudioSystem;
class RenderState;
class Scheduler;
class WorldInternals;

struct WorldConfig {
  /// Folder holding scenes/, templates/, texts/, sounds/, data/ (default: the source tree's assets).
  std::string assetsDir;
  /// The stored-settings file; empty keeps settings in memory (tests).
  std::string settingsPath;
  std::uint64_t seed = 1;
  bool headless = true;
};

class World {
 public:
  explicit World(WorldConfig config = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  const WorldConfig& config() const { return config_; }

  // Entities -------------------------------------------------------------------------------------
  /// Creates an active, empty entity (a root unless `parent` is given) in the current scene.
  Entity& create(std::string name, Entity* parent = nullptr);
  /// Builds a copy of a template at a world position and angle, optionally under a parent (keeping
  /// the given world position). Returns nullptr (after logging) if the template is empty. Defined by
  /// the assets library, which reads templates.
  Entity* spawn(const Template& tpl, Vec3 position, float angle = 0.0f, Entity* parent = nullptr);
  /// Builds a copy of a template under `parent` at the template's own local position.
  Entity* spawnUnder(const Template& tpl, Entity& parent);
  /// Destroys the entity (and its subtree) at the end of this frame, or after `delay` seconds of game
  /// time. Destroying twice is harmless.
  void destroy(Entity& entity, float delay = 0.0f);
  void destroy(Component& component, float delay = 0.0f);
  /// Keeps a root entity (and its subtree) when another scene is loaded.
  void keepAcrossScenes(Entity& entity);

  /// Root entities in creation order.
  const std::vector<Entity*>& roots() const { return roots_; }
  /// The first active entity with this name (a path with slashes is looked up from the roots).
  Entity* findByName(std::string_view name) const;
  Entity* findByTag(std::string_view tag) const;
  std::vector<Entity*> findAllByTag(std::string_view tag) const;
  /// Components of the whole world, by creation order. A final T (a class nothing derives from) is
  /// looked for among the components of that type alone.
  template <class T>
  T* findFirst(Inactive inactive = Inactive::Skip) const {
    for (Component* c : candidates<T>())
      if (auto* t = componentCast<T>(c); t && visible(*c, inactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findAll(Inactive inactive = Inactive::Skip) const {
    std::vector<T*> out;
    for (Component* c : candidates<T>())
      if (auto* t = componentCast<T>(c); t && visible(*c, inactive)) out.push_back(t);
    return out;
  }

  // Time and the frame ---------------------------------------------------------------------------
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Random& random() { return random_; }
  /// Runs one whole frame of `unscaledDt` real seconds: fixed steps, updates, routines and delayed
  /// calls, late updates, deferred destroys and a pending scene load. Drawing is the backend's. A
  /// negative or non-finite frame time counts as 0.
  void frame(float unscaledDt);
  /// Fixed steps run so far.
  std::uint64_t fixedStepCount() const { return fixedSteps_; }
  /// How many times an entity's layer was set so far: an equal reading later means no layer changed.
  std::uint64_t layerWriteCount() const { return layerWrites_; }
  /// How many times a watched transform (Transform::watchWrites) was written so far.
  std::uint64_t watchedWriteCount() const { return watchedWrites_; }

  // Subsystems (each defined by the library that owns it) -----------------------------------------
  Resources& resources();
  Scenes& scenes();
  Settings& settings();
  PhysicsWorld& physics();
  Input& input();
  Ui& ui();
  AudioSystem& audio();
  RenderState& render();
  Scheduler& scheduler() { return *scheduler_; }

  template <class T>
  T* findSystem() const {
    WorldSystem* const* found = findByType(systemIndex_, typeid(T));
    return found ? static_cast<T*>(*found) : nullptr;
  }
  /// Installs a system of type T; a world holds one of each type, so a second install returns the first.
  template <class T, class... Args>
  T& installSystem(Args&&... args) {
    if (T* existing = findSystem<T>()) return *existing;
    auto owned = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& ref = *owned;
    systemIndex_.add(&typeid(T), owned.get());
    systems_.push_back(std::move(owned));
    return ref;
  }
  /// The system of type T, installed on first use (game-side state of a world lives in such systems).
  template <class T>
  T& ensureSystem() {
    if (T* s = findSystem<T>()) return *s;
    return installSystem<T>();
  }
  /// Uses `settings` from now on (tests hand in a store of their own).
  void replaceSettings(std::unique_ptr<Settings> settings);

  // Single instances ------------------------------------------------------------------------------
  /// The component published as the one instance of T in this world, or nullptr (also once it is gone).
  template <class T>
  T* instance() const {
    const Ref<Component>* found = findByType(instances_, typeid(T));
    return found ? static_cast<T*>(found->get()) : nullptr;
  }
  /// Publishes `component` as the instance of T (nullptr clears it).
  template <class T>
  void setInstance(T* component) {
    if (Ref<Component>* found = const_cast<Ref<Component>*>(findByType(instances_, typeid(T))))
      found->reset(component);
    else
      instances_.add(&typeid(T), Ref<Component>(component));
  }

 private:
  friend class WorldInternals;
  friend class Entity;
  friend class Transform;
  friend class Component;

  Entity& adopt(std::unique_ptr<Entity> entity, Entity* parent);
  void registerComponent(Component& c);
  void activateTree(Entity& root);
  void bringUp(Component& c);
  void applyActivation(Entity& root, bool wasActive);
  void componentEnabledChanged(Component& c, bool wasEnabled);
  void rootChanged(Entity& e, bool isRoot);
  void discard(Entity& root);

  /// Systems and single instances are looked up by type many times a frame (by every limb and
  /// controller), among a handful of entries.
  template <class V>
  struct TypeTable {
    std::vector<std::pair<const std::type_info*, V>> entries;
    /// The last answers by the address of the type's identity object, absent types included (asking
    /// for an absent one is common: whether the match is online, say). An addition may move the
    /// entries and answer an absent type, so it empties the cache.
    struct Answer {
      const std::type_info* type = nullptr;
      const V* found = nullptr;
    };
    static constexpr std::size_t CACHE_SLOTS = 16;
    mutable std::array<Answer, CACHE_SLOTS> cache{};
    void add(const std::type_info* type, V value) {
      entries.emplace_back(type, std::move(value));
      cache = {};
    }
    static std::size_t slotOf(const std::type_info& type) {
      // Identity objects are at least pointer-aligned: the bits above the alignment spread them.
      return (reinterpret_cast<std::uintptr_t>(&type) >> 3) % CACHE_SLOTS;
    }
  };
  template <class V>
  static const V* findByType(const TypeTable<V>& table, const std::type_info& type) {
    typename TypeTable<V>::Answer& answer = table.cache[TypeTable<V>::slotOf(type)];
    if (answer.type == &type) return answer.found;
    // A type's identity object is unique within one program, so its address usually decides at once.
    const V* found = nullptr;
    for (const auto& entry : table.entries)
      if (entry.first == &type) {
        found = &entry.second;
        break;
      }
    if (!found)
      for (const auto& entry : table.entries)
        if (*entry.first == type) {
          found = &entry.second;
          break;
        }
    answer = {&type, found};
    return found;
  }

  struct PendingDestroy {
    Ref<Entity> entity;
    Ref<Component> component;
    double due;
  };

  /// The components that may use one per-step call, creation order: those enabled on an active entity
  /// (a fighter's unused weapons are not), until their base version shows that they do not use it, so a
  /// pass touches only the components that work in it.
  struct Steppers {
    explicit Steppers(std::uint8_t passStep) : step(passStep) {}
    std::uint8_t step;
    std::vector<Component*> list;
    /// While a pass runs: the index it has reached, which a component joining before it moves on.
    std::size_t at = 0;
    bool running = false;
  };

  static bool visible(const Component& c, Inactive inactive);
  /// The components made as exactly `type`, by creation order, inactive and destroyed ones included.
  const std::vector<Component*>& componentsOfType(std::type_index type) const;
  template <class T>
  const std::vector<Component*>& candidates() const {
    if constexpr (std::is_final_v<T> && std::is_base_of_v<Component, T>)
      return componentsOfType(std::type_index(typeid(T)));
    else
      return components_;
  }
  void runStarts();
  void runFixedStep(float dt);
  /// Calls `call` (the per-step call of `steppers`) on its components that are started, enabled and
  /// alive, then drops those that turned out not to use it and those no longer enabled.
  void runStep(Steppers& steppers, void (Component::*call)());
  /// Puts a component that has just been enabled into the per-step lists it is not in yet.
  void joinSteppers(Component& c);
  void processDestroys(bool all);
  void tearDown(Entity& e);
  void tearDownComponent(Component& c);
  void bringDown(Component& c);
  void removeDestroyed();
  /// Calls `fn` on every system by index: a system's hook may install another (a scene load does),
  /// which grows the list while it is walked. Systems installed meanwhile are called too.
  template <class F>
  void forEachSystem(F&& fn) {
    for (std::size_t i = 0; i < systems_.size(); ++i) fn(*systems_[i]);
  }

  WorldConfig config_;
  Clock clock_;
  Random random_;
  std::unique_ptr<Scheduler> scheduler_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  TypeTable<Ref<Component>> instances_;
  TypeTable<WorldSystem*> systemIndex_;

  std::vector<std::unique_ptr<Entity>> entities_;  // every entity, creation order
  std::vector<Entity*> roots_;
  std::vector<Component*> components_;  // creation order
  std::unordered_map<std::type_index, std::vector<Component*>> byType_;  // the same, by exact type
  // The components that may use each per-step call (see Steppers).
  Steppers fixedSteppers_{Component::FIXED_STEP}, frameSteppers_{Component::FRAME_STEP},
      lateSteppers_{Component::LATE_STEP};
  std::vector<Component*> startQueue_;
  std::vector<PendingDestroy> destroyQueue_;
  bool dirty_ = false;  // something was torn down this frame
  std::uint64_t nextSerial_ = 1;
  std::uint64_t fixedSteps_ = 0;
  std::uint64_t layerWrites_ = 0;
  std::uint64_t watchedWrites_ = 0;
  float accumulator_ = 0.0f;
};

}  // namespace eng
