#include "engine/ui/pointer_bindings.h"

namespace eng {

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
  return mask;
}

}  // namespace eng
