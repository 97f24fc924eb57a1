#pragma once
// The loading screen: lays its block out for the screen, stays LOADING_SECONDS and then loads the menu
// scene "StartScene" by name, asking again every frame until the scene has changed. While it waits, a
// bar fills towards the switch and a ring of dots turns, so the window never looks frozen.

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class Image;
class Text;
}  // namespace eng

namespace ff {

/// Seconds the loading screen stays before it loads the menu (the load starts strictly after).
inline constexpr float LOADING_SECONDS = 2.0f;
/// The scene the loading screen leads to.
inline constexpr const char* LOADING_NEXT_SCENE = "StartScene";

class LoadingUI final : public eng::Component {
 public:
  /// The block laid out for the resolution (an entity with a UiRect).
  eng::Ref<eng::Entity> UI1;
  /// Optional: a bar filled with the share of LOADING_SECONDS that has passed.
  eng::Ref<eng::Image> progressBar;
  /// Optional: an entity whose child images light up one after another, a turn every spinPeriod.
  eng::Ref<eng::Entity> spinner;
  /// Seconds of one turn of the spinner.
  float spinPeriod = 1.0f;
  /// Optional: a label that shows "Loading" with one to three dots.
  eng::Ref<eng::Text> status;

  /// Seconds since the screen appeared (game time).
  float elapsed() const { return time; }
  /// Whether the load of the menu has been asked for.
  bool loadRequested() const { return loadRequested_; }

 protected:
  void awake() override;
  void update() override;

 private:
  void animate();

  float time = 0.0f;
  bool loadRequested_ = false;
};

}  // namespace ff
