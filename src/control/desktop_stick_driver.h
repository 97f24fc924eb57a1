#pragma once
// Desktop play on the touch controls: keyboard, mouse and gamepads reach the fighter through the same
// on-screen sticks, jump button and weapon bar that a finger uses.
//   A / D or the left gamepad stick    deflect the move stick (BeginDrag, OnValueChanged, EndDrag)
//   Space or the south gamepad button  hold the jump button (GamePlay JumpClickedDown / JumpClickedUp)
//   the mouse cursor                   deflects the attack stick toward the cursor, once the mouse moved
//   the arrow keys or the right stick  deflect the attack stick (they aim before the mouse while held)
//   the left mouse button              attacks while held, when it went down off every UI control
//   F or the right trigger             attacks while held
//   1 to 8                             choose that weapon of the bar, if the bar offers it
//   the wheel, the shoulder buttons    choose the next (wheel down, right shoulder) or previous weapon
// An attack fires like a finger held on the attack stick's handle (OnShot each frame); with a grenade
// in hand, each press throws it along the aim instead. Weapons are chosen through the bar's toggles
// (MatchControls::ChooseWeapon), so a choice travels online as a click on the bar does.
//
// On the touch path the driver reads the devices directly; on the action-based path the same keys,
// buttons and the wheel come as the actions of the shipped map ("Move" reaches the locomotion
// itself; "Jump", "Aim", "Point", "Attack", "PointerAttack", "Weapon1".."Weapon8", "NextWeapon" and
// "PreviousWeapon" are read here), so both paths play alike. A stick that a pointer is already
// dragging is left to the pointer, and while a touch is down or a mouse press that began on a control
// is held, the mouse does not aim.
//
// The driver moves the sticks where a finger's drag does: each frame before any component's update
// (after the pointer events of the frame), so that whatever reads a stick in its update sees this
// frame's deflection, whichever component was made first.

#include <cstdint>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace ff {

class SimpleTouchController;
class StickDriverPass;

/// Weapon slots the number keys choose: 1 to 8.
inline constexpr int WEAPON_KEYS = 8;
/// Right-trigger travel (0 to 1) past which it attacks on the touch path, as the action map's press
/// point does on the action-based path.
inline constexpr float TRIGGER_PRESS_POINT = 0.5f;

/// What the keyboard, mouse and gamepads ask of the match in one frame, read from one input path.
struct DesktopWish {
  /// Move-stick deflection (touch path; the action-based path walks through its "Move" action).
  eng::Vec2 move;
  /// Aim from the arrow keys or the right gamepad stick, each component in [-1, 1].
  eng::Vec2 aim;
  /// The mouse's screen position, once it showed up.
  std::optional<eng::Vec2> mouse;
  /// Moved since the last frame; the driver works it out from `mouse`.
  bool mouseMoved = false;
  /// The left mouse button went down this frame / is down.
  bool mousePressed = false;
  bool mouseHeld = false;
  /// F or the right trigger is held.
  bool attackHeld = false;
  bool jump = false;
  /// A weapon key that went down this frame: slot 0 to 7.
  std::optional<std::int32_t> weaponSlot;
  /// Wheel steps and shoulder presses: positive for the next weapons, negative for the previous.
  std::int32_t cycle = 0;
};

class DesktopStickDriver final : public eng::Component {
 public:
  /// The sticks to drive; empty ones are taken from the match controller (GamePlay) each frame.
  eng::Ref<SimpleTouchController> moveStick;
  eng::Ref<SimpleTouchController> attackStick;
  /// Gamepad stick deflections below this length count as rest.
  float deadZone = 0.2f;

  /// The deflection the keyboard and gamepads ask of the move stick now (touch path), each component
  /// in [-1, 1], y up.
  eng::Vec2 wantedMove() const;
  /// The aim the arrow keys and the right gamepad stick ask for now (touch path).
  eng::Vec2 wantedAttack() const;
  /// The unit direction from the local fighter's body to the world point under `screen` (pixels);
  /// nothing without a local fighter or with the cursor on its body.
  std::optional<eng::Vec2> aimToward(eng::Vec2 screen) const;

 protected:
  /// Joins the world's pass that drives the sticks before the components' update.
  void awake() override;
  void start() override;
  void onDisable() override;

 private:
  friend class StickDriverPass;
  struct StickDrive {
    bool driving = false;  ///< this driver began the stick's current drag
  };
  /// This frame's drive of both sticks, the jump button and the weapon bar.
  void driveSticks();
  DesktopWish readDevices() const;
  DesktopWish readActions() const;
  void chooseWeapon(const DesktopWish& wish);
  /// Decides who aims (keys and sticks, else the mouse) and what attacks, and drives the attack stick.
  void aimAndAttack(SimpleTouchController* attackS, const DesktopWish& wish);
  /// Whether a UI control (anything that takes pointer events) is under `screen`.
  bool controlAt(eng::Vec2 screen) const;
  SimpleTouchController* stick(const eng::Ref<SimpleTouchController>& own, bool attack) const;
  /// Begins, moves or ends this driver's drag of `s` for the deflection `v`.
  void drive(SimpleTouchController* s, StickDrive& state, eng::Vec2 v);
  void release(SimpleTouchController* s, StickDrive& state);
  void holdJump(bool held);
  bool onActionPath() const;

  StickDrive move_;
  StickDrive attack_;
  bool started_ = false;
  bool jumpHeld_ = false;
  /// The mouse moved or pressed since the keys or a stick last aimed.
  bool mouseAims_ = false;
  /// The held left mouse button went down off every control (it attacks), or on one (it does not, and
  /// the control has the pointer).
  bool pressInOpen_ = false;
  bool pressOnControl_ = false;
  bool attackWasHeld_ = false;
  std::optional<eng::Vec2> lastMouse_;
};

}  // namespace ff
