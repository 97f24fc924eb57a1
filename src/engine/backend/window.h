#pragma once
// What a game may ask of the window it runs in, apart from drawing: to fill the screen, and whether it
// may end the program itself. The runner lends the world its backend for as long as it runs; without one
// (a world that no runner drives) nothing can be switched.

#include "engine/core/world_system.h"

namespace eng {

class Backend;

class Window final : public WorldSystem {
 public:
  explicit Window(World& world);
  /// The world's window controls, made on first use.
  static Window& of(World& world);

  /// Whether the player may end the program from inside the game (a Quit, back from the menu). Not in
  /// a browser: a page ends when its tab is closed, and a game that stopped its own loop would leave a
  /// still canvas behind. Elsewhere true; a platform (or a test) changes it at run time.
  bool quitAvailable() const { return quitAvailable_; }
  void setQuitAvailable(bool available) { quitAvailable_ = available; }

  /// Whether the window can be switched to fill the screen and back (a window, not a headless surface).
  bool fullscreenAvailable() const;
  /// Whether it fills the screen now, as the platform reports it (the player may have left fullscreen
  /// through the platform's own means, a browser's Escape).
  bool fullscreen() const;
  /// Fills the screen (at the desktop's resolution) or goes back to a window. Call it while handling the
  /// player's press: a browser grants fullscreen only in answer to a user's input. Returns whether the
  /// switch was made; false, changing nothing, where it cannot be.
  bool setFullscreen(bool on);
  /// Switches to the other state; returns whether it was made.
  bool toggleFullscreen() { return setFullscreen(!fullscreen()); }

  /// The backend under the running world (nullptr: none). The runner sets it while it lives.
  void attach(Backend* backend) { backend_ = backend; }

 private:
  Backend* backend_ = nullptr;
#ifdef __EMSCRIPTEN__
  bool quitAvailable_ = false;
#else
  bool quitAvailable_ = true;
#endif
};

}  // namespace eng
