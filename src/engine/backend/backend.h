#pragma once
// The platform under a running world: a drawing surface, a source of input events, and screenshots.
// Two implementations: SdlBackend (a window) and HeadlessBackend (an off-screen surface). Both replay a
// DrawList through an SDL renderer, so a headless screenshot shows what a window would.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"
#include "engine/input/input_event.h"
#include "engine/render/camera_view.h"
#include "engine/render/draw_list.h"
#include "engine/render/texture_table.h"

namespace eng {

class Backend {
 public:
  virtual ~Backend() = default;

  /// Appends every input event that arrived since the last call (window close becomes Quit).
  virtual void pollEvents(std::vector<InputEvent>& out) = 0;
  /// The drawing surface in pixels (it changes when a window is resized).
  virtual Vec2 screenSize() const = 0;
  /// Clears to the view's background, draws the world commands through `view`, then the screen
  /// commands. Textures are loaded from `textures` on first use, which records their size or failure.
  virtual void draw(const DrawList& list, const CameraView& view, TextureTable& textures) = 0;
  /// Writes what draw() has drawn to a PNG file. Call after draw() and before present().
  virtual Result saveScreenshot(const std::string& file) = 0;
  /// Shows the drawn frame (a window backend may wait for the display here).
  virtual void present() = 0;
  /// Drives the motors of gamepad `device` (strengths 0 to 1, seconds). False where there are none to
  /// drive: no window, or a device without rumble.
  virtual bool rumble(int device, float low, float high, float seconds) {
    (void)device, (void)low, (void)high, (void)seconds;
    return false;
  }
  /// No window: runs use a fixed frame time.
  virtual bool isHeadless() const = 0;
  /// Whether the surface can be switched to fill the screen and back (a window can; a headless surface
  /// cannot).
  virtual bool canSwitchFullscreen() const { return false; }
  /// Whether it fills the screen now.
  virtual bool fullscreen() const { return false; }
  /// Fills the screen at the desktop's resolution, or goes back to a window. False where that cannot be
  /// done (the state stays as it was).
  virtual bool setFullscreen(bool on) {
    (void)on;
    return false;
  }
};

/// Whether a window can be opened here (a display is reachable and the video driver is not a dummy).
bool displayAvailable();

}  // namespace eng
