/*
 * Registers the binding lists under their data keys and derives the pointer mask from the lists
 * that are filled. The router uses that mask to choose an entity, so a component with only click
 * bindings leaves drags to its ancestors.
 */
#include "engine/ui/pointer_bindings.h"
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
  // Built afresh on each call, so lists changed at run time count at once. With only down and
  // click filled, bits 2 and 4 give 0x14.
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
  return mask;
}

}  // namespace eng
