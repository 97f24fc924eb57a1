#pragma once
// Keyboard and gamepad use of the UI: a focus that the arrows, the d-pad and the left stick move
// between buttons and toggles, a press of the focused control, and a "back" request.
//
//   arrows, d-pad, left stick   move the focus to the nearest candidate in that direction
//   Return (or keypad Enter),   press the focused control: Down, Up and Click reach it as a pointer's
//   gamepad south               tap would (a button clicks, a toggle switches)
//   Escape, gamepad east        Ui::backRequested
//
// Candidates are the enabled, active, interactable and navigable buttons and toggles whose centre lies
// on the screen, that draw something, and that a click at their centre would reach (a panel over them
// hides them). Only the topmost root canvas that has candidates takes part, so a panel or dialog on a
// canvas over the menu takes the focus. The focus is hidden until a key or a gamepad is used and hidden
// again by the mouse or a touch; the press that shows it neither moves nor presses. When the focused
// control stops being a candidate (a panel opens over it), the focus goes to the last earlier focus
// that is a candidate again, else to the first candidate in hierarchy order; so closing a panel gives
// the focus back to the control that opened it.
//
// Held directions repeat: once at the press, again after `repeatDelay`, then every `repeatInterval`
// (real seconds). The stick counts only beyond `deadZone`, along its larger axis.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {

class Entity;
class InputState;
class Ui;

enum class FocusDirection : std::uint8_t { None, Left, Right, Up, Down };

/// A control the focus can go to, with its rectangle on the screen (pixels, y down).
struct FocusCandidate {
  Entity* entity = nullptr;
  Bounds rect;
};

struct FocusSettings {
  /// Stick deflection (0..1) below which the stick rests; well above drift so the focus does not race.
  float deadZone = 0.5f;
  /// Real seconds a direction is held before it repeats, and between repeats (> 0).
  float repeatDelay = 0.4f;
  float repeatInterval = 0.15f;
};

/// The candidate nearest to `from` in direction `d`: those whose span across the direction overlaps
/// `from`'s come first, then the smallest gap along the direction plus twice the gap across it. Only
/// candidates whose centre lies beyond `from`'s centre count, and of those off the line only the ones
/// at most 45 degrees off the direction; nullptr when there is none.
Entity* focusNeighbour(const std::vector<FocusCandidate>& candidates, Entity* fromEntity, const Bounds& from,
                       FocusDirection d);

class FocusNavigator {
 public:
  /// Earlier foci kept for giving the focus back after a panel closes.
  static constexpr std::size_t HISTORY_LIMIT = 8;

  explicit FocusNavigator(Ui& ui) : ui_(ui) {}

  FocusSettings settings;

  /// Whether the focus is shown (a key or gamepad was used since the last pointer).
  bool visible() const { return visible_; }
  void setVisible(bool on) { visible_ = on; }
  /// The focused control now (the rule above), or nullptr when there is no candidate.
  Entity* focused() const;
  /// The same, given the candidates of this moment.
  Entity* focusedAmong(const std::vector<FocusCandidate>& candidates) const;
  /// Puts the focus on `e` (ignored unless it is a candidate) and shows it.
  void setFocus(Entity* e);
  /// Moves the focus one step; false when there is no candidate that way (the focus stays).
  bool move(FocusDirection d);
  /// Presses the focused control; false when there is none.
  bool press();

  /// One frame of keys and gamepads, `dt` in real seconds. Called by the Ui system after the pointers.
  void update(const InputState& input, float dt);

 private:
  void commit(Entity* e, const std::vector<FocusCandidate>& candidates);
  FocusDirection stickDirection(const InputState& input) const;

  Ui& ui_;
  Ref<Entity> focused_;
  std::vector<Ref<Entity>> history_;  // oldest first
  bool visible_ = false;
  FocusDirection held_ = FocusDirection::None;
  FocusDirection stickHeld_ = FocusDirection::None;
  float repeatIn_ = 0.0f;
};

}  // namespace eng
