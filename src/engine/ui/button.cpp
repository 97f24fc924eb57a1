#include "engine/ui/button.h"

#include "engine/core/entity.h"
#include "engine/ui/ui_graphic.h"

namespace eng {

void Button::click() {
  invokeAll(onClick, OpArg{});
  auto listeners = listeners_;
  for (auto& [id, fn] : listeners) fn();
}

int Button::addClickListener(std::function<void()> fn) {
  int id = nextId_++;
  listeners_.emplace_back(id, std::move(fn));
  return id;
}

void Button::removeClickListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

PointerMask Button::pointerEvents() const {
  return pointerBit(PointerEventKind::Down) | pointerBit(PointerEventKind::Up) | pointerBit(PointerEventKind::Click);
}

void Button::onPointerDown(const PointerEvent&) {
  ++pressCount_;
  refreshTint();
}

void Button::onPointerUp(const PointerEvent&) {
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
