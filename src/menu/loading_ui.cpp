// The loading screen's wait, its moving bar and dots, and the switch to the menu.

#include "menu/loading_ui.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "menu/screen_fit.h"

namespace ff {

namespace {

const eng::ComponentRegistration<LoadingUI> registration("LoadingUI", [](eng::TypeBuilder<LoadingUI>& type) {
  type.field("UI1", &LoadingUI::UI1)
      .field("progressBar", &LoadingUI::progressBar)
      .field("spinner", &LoadingUI::spinner)
      .field("spinPeriod", &LoadingUI::spinPeriod, eng::Range::between(0.1, 60.0))
      .field("status", &LoadingUI::status);
});

/// Brightness of the dim dots of the spinner, and how many dots trail the lit one.
constexpr float SPINNER_DIM = 0.18f;
constexpr float SPINNER_TAIL = 3.0f;

}  // namespace

void LoadingUI::awake() {
  if (eng::Entity* block = UI1.get()) fitToScreen(*this, block->get<eng::UiRect>(), {1.0f, 1.0f});
  animate();
}

void LoadingUI::update() {
  time += world().clock().deltaTime();
  animate();
  if (time > LOADING_SECONDS) {
    // Asked again every frame: a load that did not happen (the scene could not be built) is retried.
    world().scenes().loadScene(LOADING_NEXT_SCENE);
    loadRequested_ = true;
  }
}

void LoadingUI::animate() {
  if (eng::Image* bar = progressBar.get()) bar->setFillAmount(time / LOADING_SECONDS);
  if (eng::Text* label = status.get()) {
    int dots = 1 + static_cast<int>(time * 3.0f) % 3;
    label->setText("Loading" + std::string(static_cast<std::size_t>(dots), '.'));
  }
  eng::Entity* ring = spinner.get();
  if (!ring) return;
  const auto& dots = ring->transform().children();
  if (dots.empty()) return;
  const auto n = static_cast<float>(dots.size());
  const float turn = time / spinPeriod;
  const float lit = (turn - std::floor(turn)) * n;
  for (std::size_t i = 0; i < dots.size(); ++i) {
    eng::Image* dot = dots[i]->entity().get<eng::Image>();
    if (!dot) continue;
    // How far the dot lags behind the lit one, in dots: the lit one is bright, its tail fades.
    float behind = lit - static_cast<float>(i);
    if (behind < 0.0f) behind += n;
    float glow = std::clamp(1.0f - behind / SPINNER_TAIL, 0.0f, 1.0f);
    dot->tint.a = SPINNER_DIM + (1.0f - SPINNER_DIM) * glow;
  }
}

}  // namespace ff
