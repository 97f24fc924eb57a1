/*
 * Runs the backend interface without a window: create() starts SDL's video subsystem, makes a
 * surface with a software renderer and hands both to an SdlCanvas that does the drawing.
 * Everything SDL-related lives in Impl, whose destructor undoes whatever had been set up, so a
 * create() that fails halfway only has to return. Resizing builds a whole new set of surface,
 * renderer and canvas instead of changing the old one.
 */
#include "engine/backend/headless/headless_backend.h"

#include <SDL.h>

#include "engine/backend/sdl/sdl_canvas.h"
#include "engine/backend/sdl/sdl_events.h"
#include "engine/core/log.h"

namespace eng {

struct HeadlessBackend::Impl {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<SdlCanvas> canvas;
  std::unique_ptr<SdlEventTranslator> events;
  bool videoStarted = false;

  // The order matters: the translator, canvas, renderer and surface go while SDL video is still
  // running.
  ~Impl() {
    events.reset();
    dropSurface();
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void dropSurface() {
    // The canvas's textures belong to the renderer, which draws onto the surface.
    canvas.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    renderer = nullptr;
    surface = nullptr;
  }

  /// A surface of this size with its renderer and canvas, replacing the old ones only on success.
  Result makeSurface(int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return Result::failure(std::string("no surface (") + SDL_GetError() + ")");
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
      SDL_FreeSurface(s);
      return Result::failure(std::string("no software renderer (") + SDL_GetError() + ")");
    }
    // Nothing old is released until the new surface and renderer both exist, so the failure
    // returns above leave the backend usable at its former size.
    dropSurface();
    surface = s;
    renderer = r;
    canvas = std::make_unique<SdlCanvas>(renderer);
    return Result::success();
  }
};

std::unique_ptr<HeadlessBackend> HeadlessBackend::create(int width, int height) {
  if (width <= 0 || height <= 0) {
    log::error("headless surface needs a positive size, not " + std::to_string(width) + "x" + std::to_string(height));
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  // The dummy driver gives the event queue without a display; a real video session already running in
  // this process (a window elsewhere) is shared instead.
  bool chooseDriver = !SDL_WasInit(SDL_INIT_VIDEO);
  if (chooseDriver) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (chooseDriver) SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // a window opened later picks its own driver
  if (started != 0) {
    log::error(std::string("headless backend: SDL video cannot start (") + SDL_GetError() + ")");
    return nullptr;
  }
  // Set only after a successful start, because SDL counts subsystem starts and the destructor must
  // give back exactly the one taken here.
  impl->videoStarted = true;
  if (Result made = impl->makeSurface(width, height); !made) {
    log::error("headless backend: " + made.error);
    return nullptr;
  }
  impl->events = std::make_unique<SdlEventTranslator>();
  // std::make_unique cannot reach the private constructor, hence the plain new.
  return std::unique_ptr<HeadlessBackend>(new HeadlessBackend(std::move(impl)));
}

HeadlessBackend::HeadlessBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::pollEvents(std::vector<InputEvent>& out) {
  impl_->events->pollAll({1.0f, 1.0f}, screenSize(), out);
}

Vec2 HeadlessBackend::screenSize() const {
  return {static_cast<float>(impl_->surface->w), static_cast<float>(impl_->surface->h)};
}

void HeadlessBackend::draw(const DrawList& list, const CameraView& view, TextureTable& textures) {
  impl_->canvas->draw(list, view, textures);
}

Result HeadlessBackend::saveScreenshot(const std::string& file) { return impl_->canvas->saveScreenshot(file); }

Result HeadlessBackend::resize(int width, int height) {
  if (width <= 0 || height <= 0)
    return Result::failure("headless surface needs a positive size, not " + std::to_string(width) + "x" +
                           std::to_string(height));
  // An unchanged size returns early and so keeps the canvas with the textures and texts it has
  // loaded.
  if (width == impl_->surface->w && height == impl_->surface->h) return Result::success();
  return impl_->makeSurface(width, height);
}

std::size_t HeadlessBackend::cachedTextCount() const { return impl_->canvas->cachedTextCount(); }

}  // namespace eng
