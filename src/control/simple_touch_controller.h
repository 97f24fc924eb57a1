#pragma once
// An on-screen stick: a component on a ScrollView entity. The scroll view's value callback is bound to
// OnValueChanged and its pointer events to BeginDrag, EndDrag, OnPointerEnter and OnPointerExit (in
// data). A match has two: the move stick and the attack stick (controllerIndex 1), which also fires the
// local player's held weapon while a finger rests on its handle (whatever other fingers do) and throws a
// held grenade when the finger leaves it; desktop presses throw one along the aim (OnThrow).

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class UiRect;
}

namespace ff {

class SimpleTouchController final : public eng::Component {
 public:
  /// The stick's handle area; the attack stick fires while a touch (or the held left mouse button)
  /// rests inside it, unless the handle's graphic is hidden.
  eng::Ref<eng::UiRect> handle;
  /// 1 marks the attack stick; the move stick has another value.
  std::int32_t controllerIndex = 0;
  /// Raised with the new movementVector while the stick is dragged (add and remove listeners on it).
  eng::Event<eng::Vec2> TouchEvent;
  /// Raised with touchPresent when a drag begins or ends.
  eng::Event<bool> TouchStateEvent;
  /// The moving part of the stick; recentred when a drag ends.
  eng::Ref<eng::UiRect> joystickArea;
  /// A drag is in progress.
  bool touchPresent = false;
  /// The deflection, each component in [-1, 1]; (0, 0) at rest.
  eng::Vec2 movementVector;
  /// Displacement of the held item since the pointer entered the stick, world units.
  eng::Vec2 dir;
  /// Last world position of the held item seen while dragging.
  eng::Vec2 _dir;
  /// World position of the held item when the pointer entered the stick.
  eng::Vec2 dir0;

  /// A drag begins.
  void BeginDrag();
  /// A drag ends: the stick returns to rest.
  void EndDrag();
  /// The scroll position changed; `value` is normalised, (0.5, 0.5) at the centre. Ignored outside a
  /// drag. Value 0 maps to +1 and 1 to -1 on each axis.
  void OnValueChanged(eng::Vec2 value);
  void OnPointerEnter();
  void OnPointerExit();
  /// Fires the local player's held weapon (attack stick only, never a grenade, nothing with an empty
  /// hand).
  void OnShot();
  /// Throws a held grenade along `aim` (along the fighter's facing when `aim` is zero): a desktop
  /// attack press (attack stick only; nothing for other items or an empty hand).
  void OnThrow(eng::Vec2 aim);
  /// movementVector.
  eng::Vec2 GetTouchPosition() const { return movementVector; }

 protected:
  /// Continuous fire of the attack stick.
  void update() override;

 private:
  bool isAttackStick() const { return controllerIndex == 1; }
  /// The local fighter's facing, 1 right or -1 left (1 without one).
  int facing() const;
};

}  // namespace ff
