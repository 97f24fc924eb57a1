/*
 * Opens an SDL window with a renderer and serves the backend calls on top of them. Events and
 * rumble go to the event translator; drawing, surface size and screenshots go to the canvas;
 * presenting and fullscreen go straight to SDL. create() builds subsystems, window, renderer,
 * canvas and translator in that order, and Impl releases them in reverse.
 */
#include "engine/backend/sdl/sdl_backend.h"

#include <SDL.h>

#include "engine/backend/sdl/sdl_canvas.h"
#include "engine/backend/sdl/sdl_events.h"
#include "engine/core/log.h"

namespace eng {

namespace {
// Used for both start and quit: SDL counts users per subsystem, so the two masks have to match.
constexpr Uint32 SUBSYSTEMS = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;
}

struct SdlBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlCanvas> canvas;
  std::unique_ptr<SdlEventTranslator> events;
  bool vsync = false;

  // Also runs on a half-built Impl when create() gives up early, hence the null checks.
  ~Impl() {
    // Controllers and textures belong to SDL's video and renderer: release them first.
    events.reset();
    canvas.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SUBSYSTEMS);
  }

  // Scale from window points to drawn pixels: a 1280 point wide window with a 2560 pixel output
  // gives 2. A window without area gives 1, which avoids dividing by zero.
  Vec2 pixelsPerPoint() const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GetRendererOutputSize(renderer, &pw, &ph);
    if (ww <= 0 || wh <= 0) return {1.0f, 1.0f};
    return {static_cast<float>(pw) / static_cast<float>(ww), static_cast<float>(ph) / static_cast<float>(wh)};
  }
};

std::unique_ptr<SdlBackend> SdlBackend::create(const WindowOptions& options) {
  if (SDL_InitSubSystem(SUBSYSTEMS) != 0) {
    log::error(std::string("no window: SDL video cannot start (") + SDL_GetError() + ")");
    return nullptr;
  }
  // Made only after the subsystems have started, because ~Impl quits them unconditionally.
  auto impl = std::make_unique<Impl>();
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                  options.height, flags);
  if (!impl->window) {
    log::error(std::string("no window: ") + SDL_GetError());
    return nullptr;
  }
  if (options.resizable) SDL_SetWindowMinimumSize(impl->window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);
  Uint32 rflags = SDL_RENDERER_ACCELERATED;
  if (options.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
  impl->renderer = SDL_CreateRenderer(impl->window, -1, rflags);
  if (!impl->renderer) {
    log::warning(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!impl->renderer) {
    log::error(std::string("no renderer for the window: ") + SDL_GetError());
    return nullptr;
  }
  SDL_RendererInfo info;
  // Asks the renderer what it really got: the software fallback is requested without vsync,
  // whatever the options say. If the query fails, vsync stays false.
  if (SDL_GetRendererInfo(impl->renderer, &info) == 0) impl->vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  impl->canvas = std::make_unique<SdlCanvas>(impl->renderer);
  impl->events = std::make_unique<SdlEventTranslator>();
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type; unique_ptr needs that to delete it.
SdlBackend::~SdlBackend() = default;

void SdlBackend::pollEvents(std::vector<InputEvent>& out) {
  // Scale and size are read anew at each poll, so they follow a resize or a move to another
  // display.
  impl_->events->pollAll(impl_->pixelsPerPoint(), screenSize(), out);
}

Vec2 SdlBackend::screenSize() const { return impl_->canvas->outputSize(); }

void SdlBackend::draw(const DrawList& list, const CameraView& view, TextureTable& textures) {
  impl_->canvas->draw(list, view, textures);
}

Result SdlBackend::saveScreenshot(const std::string& file) { return impl_->canvas->saveScreenshot(file); }

void SdlBackend::present() { SDL_RenderPresent(impl_->renderer); }

bool SdlBackend::rumble(int device, float low, float high, float seconds) {
  return impl_->events->rumble(device, low, high, seconds);
}

bool SdlBackend::fullscreen() const {
  // The desktop flag contains the plain fullscreen bit as well, so the whole mask is compared;
  // testing for any bit would also accept a real mode change.
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

bool SdlBackend::setFullscreen(bool on) {
  // The desktop's mode, not a mode change of the display: a browser's SDL maps it to the page's
  // fullscreen, and the surface's new size reaches the layout through screenSize() on the next frame.
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log::warning(std::string("the window cannot ") + (on ? "fill the screen" : "leave fullscreen") + ": " +
                 SDL_GetError());
    return false;
  }
  return true;
}

bool SdlBackend::vsynced() const { return impl_->vsync; }

std::string SdlBackend::rendererName() const {
  SDL_RendererInfo info;
  // A null name must not reach std::string, so it becomes an empty one.
  return SDL_GetRendererInfo(impl_->renderer, &info) == 0 && info.name ? info.name : "";
}

}  // namespace eng
