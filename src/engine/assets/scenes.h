#pragma once
// Scene loading: the build list, the active scene, loads by build index or name (at the end of the
// frame, or over a few frames with progress), and the scene-loaded listeners. A load replaces every root
// that is not kept across scenes; a scene that cannot be read or built is logged and the current one
// stays.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/core/world_system.h"

namespace eng {

/// One scene of the build list.
struct SceneInfo {
  int buildIndex = -1;
  std::string name;
};

class Scenes : public WorldSystem {
 public:
  explicit Scenes(World& world);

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

  /// Raised after every scene load with the new scene.
  Event<const SceneInfo&> sceneLoaded;

  void endFrame() override;

 private:
  struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncState> state;
    int framesLeft = 0;
  };
  bool switchScene(const std::string& name);
  std::optional<std::string> sceneName(int buildIndex) const;

  std::vector<std::string> buildList_;
  SceneInfo activeScene_;
  std::optional<PendingLoad> pendingLoad_;
};

}  // namespace eng
