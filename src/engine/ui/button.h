#pragma once
// A push button: a click (press and release over it) calls its bindings and listeners. While pressed
// it tints the graphic of its entity.

#include <functional>

#include <vector>
#include "engine/core/event.h"

#include "engine/core/component.h"
#include "engine/ui/op_binding.h"
#include "engine/ui/pointer_event.h"

namespace eng {

class Button final : public Component, public PointerListener {
 public:
  std::vector<OpBinding> onClick;
  /// A button that is not interactable takes the pointer (nothing behind it reacts) but ignores it.
  bool interactable = true;
  /// Whether arrows, sticks and the d-pad can move the focus onto it (off for controls that the game's
  /// own keys already drive, such as a match's buttons while it is played).
  bool navigable = true;
  Color pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

  /// Runs the bindings, then the listeners, as a click does.
  void click();
  int addClickListener(std::function<void()> fn);
  void removeClickListener(int id);
  bool isPressed() const { return pressCount_ > 0; }

  PointerMask pointerEvents() const override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;

 protected:
  void onEnable() override { refreshTint(); }
  void onDisable() override;
  void lateUpdate() override { refreshTint(); }

 private:
  void refreshTint();
  Event<> clicked_;
  int pressCount_ = 0;  // pointers holding it down
};

}  // namespace eng
