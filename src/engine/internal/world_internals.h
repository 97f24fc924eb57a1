#pragma once
// The world's entity and lifecycle bookkeeping, for the engine libraries that build and replace entity
// trees (the loader and the scene switch). Game code never includes this.

#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/entity.h"
#include "engine/core/world.h"

namespace eng {

class WorldInternals {
 public:
  /// Adopts an entity made by the loader (not yet known to the world) under `parent` or as a root.
  static Entity& adopt(World& world, std::unique_ptr<Entity> entity, Entity* parent) {
    return world.adopt(std::move(entity), parent);
  }
  /// Runs awake and onEnable of a freshly built subtree, parents before children.
  static void activateTree(World& world, Entity& root) { world.activateTree(root); }
  /// Removes a loader-built subtree whose lifecycle never ran, without any callback.
  static void discard(World& world, Entity& root) { world.discard(root); }
  /// The roots that the next scene replaces (those not kept across scenes).
  static std::vector<Entity*> sceneRoots(const World& world) {
    std::vector<Entity*> out;
    for (Entity* r : world.roots_)
      if (!r->survivesSceneLoad()) out.push_back(r);
    return out;
  }
  /// Tears `roots` down and carries out every pending destroy now, whatever its delay.
  static void tearDownNow(World& world, const std::vector<Entity*>& roots) {
    for (Entity* r : roots)
      if (r->alive_) world.tearDown(*r);
    world.processDestroys(true);
  }
  /// Hands a new scene's "settings" object to every system.
  static void applySceneSettings(World& world, const nlohmann::json& settings) {
    for (auto& s : world.systems_) s->applySceneSettings(settings);
  }
};

}  // namespace eng
