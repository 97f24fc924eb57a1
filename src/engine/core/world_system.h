#pragma once
// A subsystem of a world (physics, input, UI, audio, drawing state). The world calls its hooks at fixed
// points of the frame, in the order the systems were installed.

#include <nlohmann/json_fwd.hpp>

namespace eng {

class World;
class Entity;

class WorldSystem {
 public:
  explicit WorldSystem(World& world) : world_(world) {}
  virtual ~WorldSystem() = default;
  WorldSystem(const WorldSystem&) = delete;
  WorldSystem& operator=(const WorldSystem&) = delete;

  World& world() const { return world_; }

  /// Start of a rendered frame, before any fixed step; `unscaledDt` is the real frame time.
  virtual void beginFrame(float /*unscaledDt*/) {}
  /// Once per fixed step, after every component's fixedUpdate; `dt` is the fixed step time.
  virtual void fixedStep(float /*dt*/) {}
  /// Before the components' update calls (input edges and UI pointer events are dispatched here).
  virtual void preUpdate() {}
  /// After every component's lateUpdate (effects that follow their final positions).
  virtual void postLateUpdate() {}
  /// After deferred destroys of the frame have been carried out.
  virtual void endFrame() {}
  /// A scene is being loaded: `settings` is its "settings" object (null when it has none). Systems read
  /// their own key ("physics", ...) and reset what belongs to the old scene.
  virtual void applySceneSettings(const nlohmann::json& /*settings*/) {}
  /// An entity is about to be torn down (its components' onDestroy have run).
  virtual void entityDestroyed(Entity& /*entity*/) {}

 private:
  World& world_;
};

}  // namespace eng
