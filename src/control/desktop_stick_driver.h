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
//
// The driver moves the sticks where a finger's drag does: each frame before any component's update
// (after the pointer events of the frame), so that whatever reads a stick in its update sees this
// frame's deflection, whichever component was made first.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
struct ActionContext;
}

namespace ff {

class SimpleTouchController;
class StickDriverPass;

class DesktopStickDriver final : public eng::Component {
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
  /// Joins the world's pass that drives the sticks before the components' update.
  void awake() override;
  /// Subscribes to the "Jump", "Attack" and "Aim" actions.
  void start() override;
  void onDisable() override;

 private:
  friend class StickDriverPass;
  /// This frame's drive of both sticks and the jump button.
  void driveSticks();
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
  bool started_ = false;
  bool jumpHeld_ = false;
  bool attackHeldByAction_ = false;
  eng::Vec2 aimByAction_;
};

}  // namespace ff
