/*
 * Decides whether a real display can be used, trying the cheap environment checks before asking
 * SDL.
 */
#include "engine/backend/backend.h"

#include <cstdlib>
#include <cstring>

#include <SDL.h>

namespace eng {

namespace {
bool isDummyDriver(const char* name) {
  return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}
}  // namespace

bool displayAvailable() {
  if (isDummyDriver(std::getenv("SDL_VIDEODRIVER"))) return false;
#if defined(__linux__) && !defined(__ANDROID__)
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return false;
#endif
  // A video session that is already running is only queried, never restarted or shut down.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return !isDummyDriver(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  bool ok = !isDummyDriver(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
  // Ends the session begun just above for the probe, so the check leaves video as it found it.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return ok;
}

}  // namespace eng
