#pragma once
// Makes the touch controls playable without a touch screen. Keyboard and gamepad deflect the same
// on-screen sticks and hold the same jump button that a finger would, through their own operations:
//   A / D or the left gamepad stick    deflect the move stick (BeginDrag, OnValueChanged, EndDrag)
//   Space or the south gamepad button  hold the jump button (GamePlay JumpClickedDown / JumpClickedUp)
//   the right gamepad stick            deflects the attack stick and fires like a finger held on its
//                                      handle (OnPointerEnter, BeginDrag, OnValueChanged, OnShot each
//                                      frame, then OnPointerExit and EndDrag on release)
// This is the touch path's desktop stand-in: on the action-based path the keys and sticks reach the
// fighter through the action map instead, and the driver only relays what no other component hears:
// the "Jump" action holds the jump button, the "Aim" action deflects the attack stick and the "Attack"
// action fires like a finger held on its handle. A stick that a pointer is already dragging is left to
// the pointer.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
struct ActionContext;
}

namespace ff {

class SimpleTouchController;

class DesktopStickDriver : public eng::Component {
 public:
  /// The sticks to drive; empty ones are taken from the match controller (GamePlay) each frame.
  eng::Ref<SimpleTouchController> moveStick;
  eng::Ref<SimpleTouchController> attackStick;
  /// Gamepad stick deflections below this length count as rest.
  float deadZone = 0.2f;

  /// The deflection the keyboard and gamepads ask of each stick now (touch path), each component in
  /// [-1, 1], y up.
  eng::Vec2 wantedMove() const;
  eng::Vec2 wantedAttack() const;

 protected:
  /// Subscribes to the "Jump" and "Attack" actions.
  void start() override;
  void update() override;
  void onDisable() override;

 private:
  struct StickDrive {
    bool driving = false;  ///< this driver began the stick's current drag
  };
  SimpleTouchController* stick(const eng::Ref<SimpleTouchController>& own, bool attack) const;
  /// Begins, moves or ends this driver's drag of `s` for the deflection `v`.
  /// `fire`: call the stick's OnShot each frame while deflected, like a finger resting on the handle.
  void drive(SimpleTouchController* s, StickDrive& state, eng::Vec2 v, bool attack, bool fire);
  void release(SimpleTouchController* s, StickDrive& state, bool attack);
  void holdJump(bool held);
  bool onActionPath() const;

  StickDrive move_;
  StickDrive attack_;
  bool jumpHeld_ = false;
  bool attackHeldByAction_ = false;
  eng::Vec2 aimByAction_;
};

}  // namespace ff
