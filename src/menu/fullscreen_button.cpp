// Switching the window to fill the screen from the menu.

#include "menu/fullscreen_button.h"

#include "engine/backend/window.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "menu/screen_fit.h"

namespace ff {

namespace {

const eng::ComponentRegistration<FullscreenButton> registration("FullscreenButton",
                                                                [](eng::TypeBuilder<FullscreenButton>& type) {
                                                                  type.op("Toggle", &FullscreenButton::Toggle);
                                                                });

}  // namespace

void FullscreenButton::awake() { fitToScreen(*this, entity().get<eng::UiRect>(), {1.0f, 1.0f}); }

void FullscreenButton::start() {
  // The runner lends the window to the world before the first frame: by now it is known.
  if (!eng::Window::of(world()).fullscreenAvailable()) entity().setActive(false);
}

void FullscreenButton::Toggle() {
  eng::Window& window = eng::Window::of(world());
  const bool on = !window.fullscreen();
  if (window.setFullscreen(on)) eng::log::info(on ? "the window fills the screen" : "back to a window");
}

}  // namespace ff
