/*
 * Passes fullscreen queries and switches to the attached backend, answering false while there is
 * none; a switch is tried only after the backend says it can.
 */
#include "engine/backend/window.h"

#include "engine/backend/backend.h"
#include "engine/core/world.h"

namespace eng {

Window::Window(World& world) : WorldSystem(world) {}

Window& Window::of(World& world) { return world.ensureSystem<Window>(); }

bool Window::fullscreenAvailable() const { return backend_ && backend_->canSwitchFullscreen(); }

bool Window::fullscreen() const { return backend_ && backend_->fullscreen(); }

bool Window::setFullscreen(bool on) {
  if (!fullscreenAvailable()) return false;
  return backend_->setFullscreen(on);
}

}  // namespace eng
