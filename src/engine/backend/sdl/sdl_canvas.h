#pragma once
// Replays a DrawList through an SDL renderer; shared by the window and the headless backends. Owns the
// loaded textures, the fonts and a cache of rendered text, all tied to that one renderer.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/result.h"
#include "engine/render/camera_view.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture_table.h"

struct SDL_Renderer;

namespace eng {

/// The font that text is drawn with.
inline constexpr const char* TEXT_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SdlCanvas {
 public:
  /// Draws with `renderer`, which must outlive the canvas.
  explicit SdlCanvas(SDL_Renderer* renderer);
  ~SdlCanvas();
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  /// Renderer output size in pixels.
  Vec2 outputSize() const;
  /// Clears and draws a frame; `view.screenSize` is replaced by the real output size. Text sizes are
  /// font sizes (em height) in the command's units.
  void draw(const DrawList& list, const CameraView& view, TextureTable& textures);
  /// Reads back the drawn pixels and writes them as PNG.
  Result saveScreenshot(const std::string& file);
  /// Rendered texts currently cached (each distinct text and pixel size is rendered once).
  std::size_t cachedTextCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
