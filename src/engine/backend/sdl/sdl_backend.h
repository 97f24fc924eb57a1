#pragma once
// A window with an SDL renderer (accelerated with vsync when it can, software otherwise).

#include <memory>
#include <string>

#include "engine/backend/backend.h"

namespace eng {

/// The smallest window a resize may leave, screen points: the UI stays readable down to it.
inline constexpr int MIN_WINDOW_WIDTH = 480;
inline constexpr int MIN_WINDOW_HEIGHT = 270;

struct WindowOptions {
  std::string title = "Flopfight";
  /// Window size in screen points.
  int width = 1280;
  int height = 720;
  /// A resizable window keeps the layout: the runner hands the new size to the camera and the UI.
  bool resizable = true;
  bool fullscreen = false;
  /// Wait for the display at present (the frame rate then follows the display).
  bool vsync = true;
};

class SdlBackend : public Backend {
 public:
  /// Opens the window. nullptr after logging one line when no window can be made.
  static std::unique_ptr<SdlBackend> create(const WindowOptions& options = {});
  ~SdlBackend() override;

  void pollEvents(std::vector<InputEvent>& out) override;
  Vec2 screenSize() const override;
  void draw(const DrawList& list, const CameraView& view, TextureTable& textures) override;
  Result saveScreenshot(const std::string& file) override;
  void present() override;
  bool isHeadless() const override { return false; }
  bool rumble(int device, float low, float high, float seconds) override;
  bool canSwitchFullscreen() const override { return true; }
  bool fullscreen() const override;
  bool setFullscreen(bool on) override;

  /// True when the renderer waits for the display at present.
  bool vsynced() const;
  /// The SDL renderer's name ("opengl", "software", ...).
  std::string rendererName() const;

 private:
  struct Impl;
  explicit SdlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
