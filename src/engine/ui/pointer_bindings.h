#pragma once
// Pointer events bound to operations in data: each list is called when its event reaches this entity,
// with the pointer's screen position as the value. Kinds with an empty list pass on to ancestors.
// Data keys: "onPointerEnter", "onPointerExit", "onPointerDown", "onPointerUp", "onClick",
// "onBeginDrag", "onDrag", "onEndDrag", each a list of bindings (op_binding.h):
//   {"type": "PointerBindings",
//    "onPointerDown": [{"target": "Match", "component": "GamePlay", "operation": "JumpClickedDown"}]}

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/op_binding.h"
#include "engine/ui/pointer_event.h"

namespace eng {

class PointerBindings final : public Component, public PointerListener {
 public:
  std::vector<OpBinding> enter, exit, down, up, click, beginDrag, drag, endDrag;

  PointerMask pointerEvents() const override;
  void onPointerEnter(const PointerEvent& e) override { call(enter, e); }
  void onPointerExit(const PointerEvent& e) override { call(exit, e); }
  void onPointerDown(const PointerEvent& e) override { call(down, e); }
  void onPointerUp(const PointerEvent& e) override { call(up, e); }
  void onPointerClick(const PointerEvent& e) override { call(click, e); }
  void onBeginDrag(const PointerEvent& e) override { call(beginDrag, e); }
  void onDrag(const PointerEvent& e) override { call(drag, e); }
  void onEndDrag(const PointerEvent& e) override { call(endDrag, e); }

 private:
  void call(const std::vector<OpBinding>& list, const PointerEvent& e) {
    if (!list.empty()) invokeAll(list, OpArg{e.position});
  }
};

}  // namespace eng
