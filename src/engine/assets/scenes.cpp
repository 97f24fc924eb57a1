/*
 * Swaps the running scene for one read from a JSON file. A request by index or name fills a single
 * pending slot; endFrame counts it down and then calls switchScene, which loadSceneNow calls
 * directly. The new entities are built while the old ones still exist, so a scene that fails to
 * read or build leaves the current roots in place. An asynchronous load shares its AsyncState with
 * the returned AsyncOp, which is how progress and outcome reach the caller.
 */
#include "engine/assets/scenes.h"

#include "engine/assets/loader.h"
#include "engine/assets/resources.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/internal/world_internals.h"

namespace eng {
namespace {

const SystemRegistration<Scenes> registration(SystemRank::SCENES);

/// Frames an asynchronous load takes, so that a progress bar has something to show.
constexpr int ASYNC_LOAD_FRAMES = 4;

}  // namespace

Scenes& World::scenes() { return *findSystem<Scenes>(); }

Scenes::Scenes(World& world) : WorldSystem(world), buildList_(world.resources().loadBuildList()) {}

std::optional<std::string> Scenes::sceneName(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) return std::nullopt;
  return buildList_[static_cast<std::size_t>(buildIndex)];
}

void Scenes::loadScene(int buildIndex) {
  auto name = sceneName(buildIndex);
  if (!name) {
    log::error("loadScene: no scene at build index " + std::to_string(buildIndex));
    return;
  }
  loadScene(*name);
}

void Scenes::loadScene(std::string_view name) { pendingLoad_ = PendingLoad{std::string(name), nullptr, 0}; }

AsyncOp Scenes::loadSceneAsync(std::string_view name) {
  auto state = std::make_shared<AsyncState>();
  pendingLoad_ = PendingLoad{std::string(name), state, ASYNC_LOAD_FRAMES};
  return AsyncOp(state);
}

AsyncOp Scenes::loadSceneAsync(int buildIndex) {
  auto name = sceneName(buildIndex);
  if (!name) {
    log::error("loadSceneAsync: no scene at build index " + std::to_string(buildIndex));
    // The state is already finished and failed when it is returned, so a caller waiting on it does
    // not wait for a load that was never queued.
    auto state = std::make_shared<AsyncState>();
    state->done = state->failed = true;
    return AsyncOp(state);
  }
  return loadSceneAsync(*name);
}

bool Scenes::loadSceneNow(std::string_view name) { return switchScene(std::string(name)); }

void Scenes::endFrame() {
  if (!pendingLoad_) return;
  // With 4 frames, progress goes 0.225, 0.45, 0.675, 0.9 over four calls, and the fifth call makes
  // the switch.
  if (pendingLoad_->framesLeft > 0) {
    pendingLoad_->framesLeft--;
    if (pendingLoad_->state)
      pendingLoad_->state->progress =
          0.9f * (1.0f - static_cast<float>(pendingLoad_->framesLeft) / static_cast<float>(ASYNC_LOAD_FRAMES));
    return;
  }
  // The slot is emptied before the switch, so a load requested by a sceneLoaded listener is kept
  // for the next endFrame.
  PendingLoad load = std::move(*pendingLoad_);
  pendingLoad_.reset();
  bool ok = switchScene(load.name);
  if (load.state) {
    load.state->progress = 1.0f;
    load.state->failed = !ok;
    load.state->done = true;
  }
}

bool Scenes::switchScene(const std::string& name) {
  World& w = world();
  auto scene = w.resources().readScene(name);
  if (!scene) return false;  // the reader logged why; the current scene stays
  // Collected before the build, so the list cannot include the new roots.
  std::vector<Entity*> old = WorldInternals::sceneRoots(w);
  BuildResult built = buildEntities(w, scene->entities, scene->file, "/entities", nullptr);
  if (!built.ok()) {
    log::error(built.error);
    return false;
  }
  WorldInternals::tearDownNow(w, old);
  WorldInternals::applySceneSettings(w, scene->settings);

  int index = -1;
  for (std::size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i] == name) index = static_cast<int>(i);
  activeScene_ = SceneInfo{index, name};
  // Activation waits until the old roots are torn down and activeScene_ names the new scene.
  for (Entity* r : built.roots) WorldInternals::activateTree(w, *r);
  sceneLoaded.invoke(activeScene_);
  return true;
}

}  // namespace eng
