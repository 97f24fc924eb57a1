#pragma once
// The control that makes the game fill the screen and go back to a window. It switches on the press
// itself (a pointer going down, or a key's or gamepad's press of the focused control), not on the
// release: a browser grants fullscreen only while it handles the player's input, and the press's frame
// leaves the request to the release's handler. Where the window cannot switch (a headless run) the
// control hides itself. Laid out for the screen as the menu's blocks are.

#include "engine/core/component.h"
#include "engine/ui/pointer_event.h"

namespace ff {

class FullscreenButton final : public eng::Component, public eng::PointerListener {
 public:
  /// Fills the screen, or leaves fullscreen when it fills it already.
  void Toggle();

  eng::PointerMask pointerEvents() const override { return eng::pointerBit(eng::PointerEventKind::Down); }
  void onPointerDown(const eng::PointerEvent&) override { Toggle(); }

 protected:
  void awake() override;
  void start() override;
};

}  // namespace ff
