#pragma once
// No window: SDL's dummy video driver for events and a software renderer drawing onto an in-memory
// surface, so frames and screenshots work on machines without a display.

#include <memory>
#include <string>

#include "engine/backend/backend.h"

namespace eng {

class HeadlessBackend : public Backend {
 public:
  /// A width x height pixel surface. nullptr after logging one line when SDL cannot start.
  static std::unique_ptr<HeadlessBackend> create(int width = 1280, int height = 720);
  ~HeadlessBackend() override;

  /// Delivers SDL's queued events (a quit on SIGINT, events pushed by tools).
  void pollEvents(std::vector<InputEvent>& out) override;
  Vec2 screenSize() const override;
  void draw(const DrawList& list, const CameraView& view, TextureTable& textures) override;
  Result saveScreenshot(const std::string& file) override;
  void present() override {}
  bool isHeadless() const override { return true; }

  /// Gives the surface a new size, as a resized window would (the runner lays the world out for it
  /// before the next frame). Textures and texts are loaded again on use. A size below one pixel, or a
  /// surface that cannot be made, is refused and the old surface stays.
  [[nodiscard]] Result resize(int width, int height);

  /// Rendered texts the text cache holds.
  std::size_t cachedTextCount() const;

 private:
  struct Impl;
  explicit HeadlessBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
