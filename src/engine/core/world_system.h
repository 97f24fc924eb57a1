#pragma once
// A subsystem of a world (physics, input, UI, audio, drawing state, and the game's own per-world state).
// The world calls its hooks at fixed points of the frame, in the order of the systems' ranks.
//
// A system that every world needs registers itself in its own source file (system_registration.h).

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

/// Install order of the registered systems, and so the order of their frame hooks. Input comes first:
/// its beginFrame applies the frame's events before anything reads them, and the UI's preUpdate
/// dispatches pointer events from that state before the components' update.
namespace SystemRank {
inline constexpr int STORE = 0;
inline constexpr int RESOURCES = 10;
inline constexpr int INPUT = 20;
inline constexpr int PHYSICS = 30;
inline constexpr int UI = 40;
inline constexpr int AUDIO = 50;
inline constexpr int RENDER = 60;
/// Scene switches run after every other engine system's end of frame.
inline constexpr int SCENES = 70;
/// The game's own per-world systems.
inline constexpr int GAME = 100;
}  // namespace SystemRank

}  // namespace eng
