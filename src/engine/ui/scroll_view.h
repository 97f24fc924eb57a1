#pragma once
// A viewport over a content rectangle that the pointer drags. The scroll position is normalised per
// axis: 0 when the content is pushed as far right (up) as it may go, 1 as far left (down), 0.5 centred.
// This holds whether the content is larger than the viewport (a scrolled page) or smaller (a stick's
// knob inside its ring); with equal sizes the axis reads 0.5.
//
// Movement: Clamped keeps the content within its limits; Elastic lets it stretch past them while
// dragged and springs it back over `elasticity` seconds of real time once released; Free has no
// limits. The reported position is held to 0..1. Every change of it calls the value bindings (with the
// position as argument) and the listeners: during drags at once, otherwise in the view's late update
// (for content moved by code or by the spring).
//
// Each view follows one pointer at a time; other pointers can drag other views at the same time.

#include <cstdint>
#include <functional>

#include <vector>
#include "engine/core/event.h"

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/ref.h"
#include "engine/ui/op_binding.h"
#include "engine/ui/pointer_event.h"

namespace eng {

class UiRect;

enum class ScrollMovement : std::uint8_t { Free, Elastic, Clamped };

template <>
struct EnumNames<ScrollMovement> {
  static constexpr std::pair<const char*, ScrollMovement> values[] = {
      {"Free", ScrollMovement::Free},
      {"Elastic", ScrollMovement::Elastic},
      {"Clamped", ScrollMovement::Clamped},
  };
};

class ScrollView final : public Component, public PointerListener {
 public:
  /// The dragged rectangle; its anchored position moves.
  Ref<UiRect> content;
  /// The visible area; empty for this entity's own UiRect.
  Ref<UiRect> viewport;
  bool horizontal = true;
  bool vertical = true;
  ScrollMovement movement = ScrollMovement::Elastic;
  /// Seconds the content takes to spring back (Elastic).
  float elasticity = 0.1f;
  std::vector<OpBinding> onValueChanged;

  /// The normalised position, each axis in 0..1.
  Vec2 scrollPosition() const;
  /// Moves the content to a normalised position (within the limits) and tells bindings and listeners.
  void setScrollPosition(Vec2 position);

  int addChangeListener(std::function<void(Vec2)> fn);
  void removeChangeListener(int id);
  bool isDragging() const { return dragPointer_ >= 0; }
  /// The pointer dragging this view, or -1.
  int dragPointer() const { return dragPointer_; }

  PointerMask pointerEvents() const override { return POINTER_DRAGS; }
  void onBeginDrag(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onEndDrag(const PointerEvent& e) override;

 protected:
  void start() override;
  void onDisable() override;
  void lateUpdate() override;

 private:
  /// One axis in screen pixels with y turned up: the viewport span, the content span, and the content's
  /// allowed lowest edge range [lo, hi].
  struct Axis {
    float viewMin = 0, viewMax = 0, contentMin = 0, contentMax = 0, lo = 0, hi = 0;
    float overshoot() const;
    float normalized() const;
  };
  bool axes(Axis& x, Axis& y) const;
  UiRect* viewRect() const;
  /// Moves the content's lowest edges to these screen positions (y up).
  void moveContentTo(Vec2 edge, const Axis& x, const Axis& y);
  /// Calls bindings and listeners when the position changed since the last call.
  void report();

  int dragPointer_ = -1;
  Vec2 dragStartPointer_;
  Vec2 dragStartEdge_;
  Vec2 springVelocity_;
  Vec2 reported_{0.5f, 0.5f};
  bool hasReported_ = false;
  Event<Vec2> changed_;
};

}  // namespace eng
