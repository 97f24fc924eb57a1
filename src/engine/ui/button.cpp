/*
 * Turns pointer events into clicks and shows the button's state as a tint on the graphic beside
 * it. Presses are counted per pointer, and the tint is worked out afresh on enabling, on each
 * press or release and in every late update, so a changed `interactable` shows without a call.
 */
#include "engine/ui/button.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/ui/ui_graphic.h"

namespace eng {

namespace {

const ComponentRegistration<Button> registration("Button", [](TypeBuilder<Button>& type) {
  type.field("onClick", &Button::onClick)
      .field("interactable", &Button::interactable)
      .field("navigable", &Button::navigable)
      .field("pressedTint", &Button::pressedTint)
      .field("disabledTint", &Button::disabledTint)
      .op("Click", &Button::click);
});

}  // namespace

void Button::click() {
  invokeAll(onClick, OpArg{});
  clicked_.invoke();
}

int Button::addClickListener(std::function<void()> fn) { return clicked_.addListener(std::move(fn)); }

void Button::removeClickListener(int id) { clicked_.removeListener(id); }

PointerMask Button::pointerEvents() const {
  return pointerBit(PointerEventKind::Down) | pointerBit(PointerEventKind::Up) | pointerBit(PointerEventKind::Click);
}

void Button::onPointerDown(const PointerEvent&) {
  ++pressCount_;
  refreshTint();
}

void Button::onPointerUp(const PointerEvent&) {
  // Disabling clears the count while a pointer may still be down. Its late release would otherwise
  // give -1, and the next press would only reach 0, which is not pressed.
  if (pressCount_ > 0) --pressCount_;
  refreshTint();
}

void Button::onPointerClick(const PointerEvent&) {
  if (interactable && isActiveAndEnabled()) click();
}

void Button::onDisable() {
  pressCount_ = 0;
  if (UiGraphic* g = entity().get<UiGraphic>()) g->tint = Color{};
}

void Button::refreshTint() {
  UiGraphic* g = entity().get<UiGraphic>();
  if (!g) return;
  g->tint = !interactable ? disabledTint : isPressed() ? pressedTint : Color{};
}

}  // namespace eng
