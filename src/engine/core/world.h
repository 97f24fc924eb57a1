#pragma once
// A world: everything of one run of the game. Several worlds can live in one process; nothing here
// reaches a process-wide variable except the log and the component-type registry (program data).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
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
class Settings;
class PhysicsWorld;
class Input;
class Ui;
class AudioSystem;
class RenderState;
class Scheduler;

struct WorldConfig {
  /// Folder holding scenes/, templates/, texts/, sounds/, data/ (default: the source tree's assets).
  std::string assetsDir;
  /// The stored-settings file; empty keeps settings in memory (tests).
  std::string settingsPath;
  std::uint64_t seed = 1;
  bool headless = true;
};

/// One scene of the build list.
struct SceneInfo {
  int buildIndex = -1;
  std::string name;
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
  /// the given world position). Returns nullptr (after logging) if the template is empty.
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
  /// Components of the whole world, by creation order.
  template <class T>
  T* findFirst(Inactive inactive = Inactive::Skip) const {
    for (Component* c : components_)
      if (auto* t = dynamic_cast<T*>(c); t && visible(*c, inactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findAll(Inactive inactive = Inactive::Skip) const {
    std::vector<T*> out;
    for (Component* c : components_)
      if (auto* t = dynamic_cast<T*>(c); t && visible(*c, inactive)) out.push_back(t);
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

  // Scenes ---------------------------------------------------------------------------------------
  /// The build list (from assets/scenes/build.json unless set).
  const std::vector<std::string>& buildList() const { return buildList_; }
  void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
  const SceneInfo& activeScene() const { return activeScene_; }
  /// Replaces the current scene at the end of this frame. Unknown scenes are logged and ignored.
  void loadScene(int buildIndex);
  void loadScene(std::string_view name);
  /// Loads over the following frames, reporting progress; the switch happens when it is done.
  AsyncOp loadSceneAsync(std::string_view name);
  AsyncOp loadSceneAsync(int buildIndex);
  /// Loads a scene now (start-up and tests). Returns false after logging if it cannot be loaded.
  bool loadSceneNow(std::string_view name);
  /// Called after every scene load with the new scene. Returns an id for removeSceneLoadedListener.
  int addSceneLoadedListener(std::function<void(const SceneInfo&)> listener);
  void removeSceneLoadedListener(int id);

  // Subsystems -----------------------------------------------------------------------------------
  Resources& resources();
  Settings& settings();
  PhysicsWorld& physics();
  Input& input();
  Ui& ui();
  AudioSystem& audio();
  RenderState& render();
  Scheduler& scheduler() { return *scheduler_; }

  template <class T>
  T* findSystem() const {
    auto it = systemIndex_.find(std::type_index(typeid(T)));
    return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
  }
  /// Installs a system of type T; a world holds one of each type, so a second install returns the first.
  template <class T, class... Args>
  T& installSystem(Args&&... args) {
    if (T* existing = findSystem<T>()) return *existing;
    auto owned = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T& ref = *owned;
    systemIndex_[std::type_index(typeid(T))] = owned.get();
    systems_.push_back(std::move(owned));
    return ref;
  }
  /// The system of type T, installed on first use (game-side state of a world lives in such systems).
  template <class T>
  T& ensureSystem() {
    if (T* s = findSystem<T>()) return *s;
    return installSystem<T>();
  }
  void replaceSettings(std::unique_ptr<Settings> settings);

  // Single instances ------------------------------------------------------------------------------
  /// The component published as the one instance of T in this world, or nullptr (also once it is gone).
  template <class T>
  T* instance() const {
    auto it = instances_.find(std::type_index(typeid(T)));
    return it == instances_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  /// Publishes `component` as the instance of T (nullptr clears it).
  template <class T>
  void setInstance(T* component) {
    instances_[std::type_index(typeid(T))] = Ref<Component>(component);
  }

  // Engine internals (entity and component bookkeeping) -------------------------------------------
  /// Adopts an entity made by the loader (not yet known to the world) under `parent` or as a root.
  Entity& adopt(std::unique_ptr<Entity> entity, Entity* parent);
  void registerComponent(Component& c);
  /// Runs awake and onEnable of a freshly built subtree, parents before children.
  void activateTree(Entity& root);
  /// Brings a component's lifecycle up to date with its entity's activity (awake, onEnable, start queue).
  void bringUp(Component& c);
  void applyActivation(Entity& root, bool wasActive);
  void componentEnabledChanged(Component& c, bool wasEnabled);
  void rootChanged(Entity& e, bool isRoot);
  /// Removes a loader-built subtree whose lifecycle never ran, without any callback.
  void discard(Entity& root);

 private:
  struct PendingDestroy {
    Ref<Entity> entity;
    Ref<Component> component;
    double due;
  };
  struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncState> state;
    int framesLeft = 0;
  };

  static bool visible(const Component& c, Inactive inactive);
  void runStarts();
  void runFixedStep(float dt);
  void processDestroys(bool all);
  void tearDown(Entity& e);
  void tearDownComponent(Component& c);
  void bringDown(Component& c);
  void removeDestroyed();
  void finishSceneLoad(const std::string& name);
  bool switchScene(const std::string& name);
  std::optional<std::string> sceneName(int buildIndex) const;

  WorldConfig config_;
  Clock clock_;
  Random random_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<Settings> settings_;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  std::unordered_map<std::type_index, Ref<Component>> instances_;
  std::unordered_map<std::type_index, WorldSystem*> systemIndex_;

  std::vector<std::unique_ptr<Entity>> entities_;  // every entity, creation order
  std::vector<Entity*> roots_;
  std::vector<Component*> components_;  // creation order
  std::vector<Component*> startQueue_;
  std::vector<PendingDestroy> destroyQueue_;
  bool dirty_ = false;  // something was torn down this frame
  std::uint64_t nextSerial_ = 1;
  std::uint64_t fixedSteps_ = 0;
  float accumulator_ = 0.0f;

  std::vector<std::string> buildList_;
  SceneInfo activeScene_;
  std::optional<PendingLoad> pendingLoad_;
  std::vector<std::pair<int, std::function<void(const SceneInfo&)>>> sceneListeners_;
  int nextListenerId_ = 1;
};

}  // namespace eng
