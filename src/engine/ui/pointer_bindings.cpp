#include "engine/ui/pointer_bindings.h"

#include <algorithm>

#include "engine/core/registry.h"

namespace eng {

namespace {

const ComponentRegistration<PointerBindings> registration("PointerBindings", [](TypeBuilder<PointerBindings>& type) {
  type.field("onPointerEnter", &PointerBindings::enter)
      .field("onPointerExit", &PointerBindings::exit)
      .field("onPointerDown", &PointerBindings::down)
      .field("onPointerUp", &PointerBindings::up)
      .field("onClick", &PointerBindings::click)
      .field("onBeginDrag", &PointerBindings::beginDrag)
      .field("onDrag", &PointerBindings::drag)
      .field("onEndDrag", &PointerBindings::endDrag);
});

}  // namespace

PointerMask PointerBindings::pointerEvents() const {
  PointerMask mask = 0;
  auto want = [&](const std::vector<OpBinding>& list, PointerEventKind kind) {
    if (!list.empty()) mask |= pointerBit(kind);
  };
  want(enter, PointerEventKind::Enter);
  want(exit, PointerEventKind::Exit);
  want(down, PointerEventKind::Down);
  want(up, PointerEventKind::Up);
  want(click, PointerEventKind::Click);
  want(beginDrag, PointerEventKind::BeginDrag);
  want(drag, PointerEventKind::Drag);
  want(endDrag, PointerEventKind::EndDrag);
  // Which pointer is heard is kept from the event that starts it: a list for the end or the middle
  // alone (an exit, a drag) still needs to hear the start. Hover and drags go to this entity whatever
  // else it takes, so hearing them changes no routing.
  const PointerMask hover = pointerBit(PointerEventKind::Enter) | pointerBit(PointerEventKind::Exit);
  if (mask & hover) mask |= hover;
  if (mask & POINTER_DRAGS) mask |= POINTER_DRAGS;
  return mask;
}

void PointerBindings::onPointerEnter(const PointerEvent& e) {
  if (std::find(over_.begin(), over_.end(), e.pointerId) != over_.end()) return;
  over_.push_back(e.pointerId);
  if (over_.size() == 1) call(enter, e);
}

void PointerBindings::onPointerExit(const PointerEvent& e) {
  auto it = std::find(over_.begin(), over_.end(), e.pointerId);
  if (it == over_.end()) return;
  over_.erase(it);
  if (over_.empty()) call(exit, e);
}

void PointerBindings::onPointerDown(const PointerEvent& e) {
  if (pressing_ != NO_POINTER) return;
  pressing_ = e.pointerId;
  clickable_ = NO_POINTER;
  call(down, e);
}

void PointerBindings::onPointerUp(const PointerEvent& e) {
  if (e.pointerId != pressing_) return;
  pressing_ = NO_POINTER;
  clickable_ = e.pointerId;  // the router sends a press's click right after its up
  call(up, e);
}

void PointerBindings::onPointerClick(const PointerEvent& e) {
  // A click with no down heard here (bindings with a click list only) is a press of its own.
  if (pressing_ != NO_POINTER && e.pointerId != pressing_) return;
  if (pressing_ == NO_POINTER && clickable_ != NO_POINTER && e.pointerId != clickable_) return;
  clickable_ = NO_POINTER;
  call(click, e);
}

void PointerBindings::onBeginDrag(const PointerEvent& e) {
  if (dragging_ != NO_POINTER) return;
  dragging_ = e.pointerId;
  call(beginDrag, e);
}

void PointerBindings::onDrag(const PointerEvent& e) {
  if (e.pointerId == dragging_) call(drag, e);
}

void PointerBindings::onEndDrag(const PointerEvent& e) {
  if (e.pointerId != dragging_) return;
  dragging_ = NO_POINTER;
  call(endDrag, e);
}

void PointerBindings::onDisable() {
  over_.clear();
  pressing_ = clickable_ = dragging_ = NO_POINTER;
}

}  // namespace eng
