#pragma once
// Pointer events bound to operations in data: each list is called when its event reaches this entity,
// with the pointer's screen position as the value. Kinds with an empty list pass on to ancestors.
// Data keys: "onPointerEnter", "onPointerExit", "onPointerDown", "onPointerUp", "onClick",
// "onBeginDrag", "onDrag", "onEndDrag", each a list of bindings (op_binding.h):
//   {"type": "PointerBindings",
//    "onPointerDown": [{"target": "Match", "component": "GamePlay", "operation": "JumpClickedDown"}]}
// The bindings follow one pointer at a time, as a control held by one finger does (a stick, a jump
// button): while one pointer holds a press or a drag here, another's Down, Up, Click and drags are not
// heard, so a second finger neither takes the control nor, lifting, lets it go. Enter is heard when the
// first pointer comes over the entity and Exit when the last one leaves.

#include <vector>

#include "engine/core/component.h"
#include "engine/ui/op_binding.h"
#include "engine/ui/pointer_event.h"

namespace eng {

class PointerBindings final : public Component, public PointerListener {
 public:
  std::vector<OpBinding> enter, exit, down, up, click, beginDrag, drag, endDrag;

  PointerMask pointerEvents() const override;
  void onPointerEnter(const PointerEvent& e) override;
  void onPointerExit(const PointerEvent& e) override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;
  void onPointerClick(const PointerEvent& e) override;
  void onBeginDrag(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onEndDrag(const PointerEvent& e) override;

 protected:
  /// A control switched off while held forgets its pointers (the router no longer reaches it).
  void onDisable() override;

 private:
  static constexpr int NO_POINTER = -2;  // below every pointer id, KEY_POINTER (-1) included
  void call(const std::vector<OpBinding>& list, const PointerEvent& e) {
    if (!list.empty()) invokeAll(list, OpArg{e.position});
  }

  std::vector<int> over_;       // the pointers over the entity, in the order they came
  int pressing_ = NO_POINTER;   // the pointer whose press is heard
  int clickable_ = NO_POINTER;  // the pointer whose press just ended, until its click
  int dragging_ = NO_POINTER;   // the pointer whose drag is heard
};

}  // namespace eng
