/*
 * Moves a focus among the controls the Ui offers, by arrow keys, d-pad or left stick, and presses
 * the focused one. Queries, moves and presses ask the Ui for a fresh candidate list and resolve
 * the focus against it, so a control no longer on offer is not acted on; commit then stores the
 * outcome. The per-frame update reads the directions, decides whether the focus shows, times the
 * repeats and only then moves or presses.
 */
#include "engine/ui/focus_navigator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/entity.h"
#include "engine/input/control_names.h"
#include "engine/input/input_state.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/ui.h"

namespace eng {
namespace {

/// Across-gaps weigh more than along-gaps: a control a little further on in line beats a nearer one
/// off to the side.
constexpr float ACROSS_WEIGHT = 2.0f;

Vec2 axisOf(FocusDirection d) {
  switch (d) {
    case FocusDirection::Left:
      return {-1.0f, 0.0f};
    case FocusDirection::Right:
      return {1.0f, 0.0f};
    case FocusDirection::Up:
      return {0.0f, -1.0f};  // the screen runs y down
    case FocusDirection::Down:
      return {0.0f, 1.0f};
    case FocusDirection::None:
      break;
  }
  return {};
}

/// The gap between two intervals, 0 when they overlap.
float gapBetween(float aMin, float aMax, float bMin, float bMax) { return std::max({0.0f, bMin - aMax, aMin - bMax}); }

// Null counts as absent, so an empty reference falls through to the next choice in focusedAmong.
bool contains(const std::vector<FocusCandidate>& candidates, const Entity* e) {
  return e && std::any_of(candidates.begin(), candidates.end(), [e](const FocusCandidate& c) { return c.entity == e; });
}

const FocusCandidate* find(const std::vector<FocusCandidate>& candidates, const Entity* e) {
  for (const FocusCandidate& c : candidates)
    if (c.entity == e) return &c;
  return nullptr;
}

bool anyPadPressed(const InputState& input, GamepadButton b) {
  return std::any_of(input.gamepads().begin(), input.gamepads().end(),
                     [b](const GamepadState& g) { return g.connected && g.buttonPressed(b); });
}

bool anyPadHeld(const InputState& input, GamepadButton b) {
  return std::any_of(input.gamepads().begin(), input.gamepads().end(),
                     [b](const GamepadState& g) { return g.connected && g.button(b); });
}

bool anyPadButtonPressed(const InputState& input) {
  for (const GamepadState& g : input.gamepads())
    if (g.connected && std::any_of(g.pressed.begin(), g.pressed.end(), [](bool p) { return p; })) return true;
  return false;
}

struct DirectionControls {
  FocusDirection direction;
  KeyCode key;
  GamepadButton pad;
};

constexpr DirectionControls DIRECTIONS[] = {
    {FocusDirection::Left, keys::LEFT, GamepadButton::DpadLeft},
    {FocusDirection::Right, keys::RIGHT, GamepadButton::DpadRight},
    {FocusDirection::Up, keys::UP, GamepadButton::DpadUp},
    {FocusDirection::Down, keys::DOWN, GamepadButton::DpadDown},
};

/// The direction of an arrow or d-pad button that went down this frame (the first in the table).
FocusDirection pressedDirection(const InputState& input) {
  for (const DirectionControls& c : DIRECTIONS)
    if (input.keyPressed(c.key) || anyPadPressed(input, c.pad)) return c.direction;
  return FocusDirection::None;
}

// Left and Up held together give Left, by table order. Pressing Up while Left is held still steps
// up once, through pressedDirection, and the repeats then go left.
FocusDirection heldDirection(const InputState& input) {
  for (const DirectionControls& c : DIRECTIONS)
    if (input.keyHeld(c.key) || anyPadHeld(input, c.pad)) return c.direction;
  return FocusDirection::None;
}

// A resting finger or a mouse button merely kept down does not count, so it cannot hide the focus
// again on every frame.
bool pointerUsed(const InputState& input) {
  if (input.mousePresent()) {
    Vec2 d = input.mouseDelta();
    if (d.x != 0.0f || d.y != 0.0f) return true;
    for (int b = 0; b < MOUSE_BUTTONS; ++b)
      if (input.mousePressed(b)) return true;
  }
  return std::any_of(input.touches().begin(), input.touches().end(),
                     [](const Touch& t) { return t.began || t.phase == TouchPhase::Moved; });
}

}  // namespace

// Finds the best candidate in one pass, measuring gaps between rectangle edges but direction
// between centres. Returns null for None or when nothing lies that way.
Entity* focusNeighbour(const std::vector<FocusCandidate>& candidates, Entity* fromEntity, const Bounds& from,
                       FocusDirection d) {
  Vec2 axis = axisOf(d);
  if (axis.x == 0.0f && axis.y == 0.0f) return nullptr;
  bool horizontal = axis.x != 0.0f;
  Vec2 origin = from.center();
  Entity* best = nullptr;
  bool bestInLine = false;
  float bestScore = std::numeric_limits<float>::infinity();
  float bestDistance = bestScore;
  for (const FocusCandidate& c : candidates) {
    if (c.entity == fromEntity) continue;
    Vec2 offset = c.rect.center() - origin;
    float ahead = offset.x * axis.x + offset.y * axis.y;
    if (ahead < 0.5f) continue;  // not beyond the centre that way
    float along = horizontal ? gapBetween(from.min.x, from.max.x, c.rect.min.x, c.rect.max.x)
                             : gapBetween(from.min.y, from.max.y, c.rect.min.y, c.rect.max.y);
    float across = horizontal ? gapBetween(from.min.y, from.max.y, c.rect.min.y, c.rect.max.y)
                              : gapBetween(from.min.x, from.max.x, c.rect.min.x, c.rect.max.x);
    bool inLine = across <= 0.0f;
    // Off the line, only what lies more that way than to the side: left of the leftmost control in a
    // column is nothing, not the one far below.
    if (!inLine && ahead < std::fabs(horizontal ? offset.y : offset.x)) continue;
    float score = along + ACROSS_WEIGHT * across;
    float distance = offset.lengthSquared();
    // In-line candidates beat all others, then the lower score wins, then the nearer centre; on a
    // full tie the earlier candidate stays. Going right from x 0..100, y 0..40, a control at x
    // 200..300, y 0..40 scores 100 in line. One at x 110..210, y 50..90 scores 10 + 2 * 10 = 30
    // but loses, being off the line.
    bool better = !best || (inLine && !bestInLine) ||
                  (inLine == bestInLine && (score < bestScore || (score == bestScore && distance < bestDistance)));
    if (!better) continue;
    best = c.entity;
    bestInLine = inLine;
    bestScore = score;
    bestDistance = distance;
  }
  return best;
}

// Resolves the focus without storing it: the stored one if still offered, else the latest in the
// history that is, else the first candidate. A non-null result is therefore in the list, which
// lets move and press dereference what find returns.
Entity* FocusNavigator::focusedAmong(const std::vector<FocusCandidate>& candidates) const {
  if (candidates.empty()) return nullptr;
  if (Entity* f = focused_.get(); contains(candidates, f)) return f;
  for (auto it = history_.rbegin(); it != history_.rend(); ++it)
    if (Entity* e = it->get(); contains(candidates, e)) return e;
  return candidates.front().entity;
}

// Stores the new focus and remembers a lost one. When a dialog covers button A and the focus
// settles on a control in it, A goes into the history; once the dialog closes, focusedAmong finds
// A there.
void FocusNavigator::commit(Entity* e, const std::vector<FocusCandidate>& candidates) {
  Entity* old = focused_.get();
  std::erase_if(history_, [e](const Ref<Entity>& r) { return !r.get() || r.get() == e; });
  // Only a focus that was taken away (hidden, covered) is given back later; one the player moved off is not.
  if (old && old != e && !contains(candidates, old)) {
    // Removing before appending keeps an entity in the history once, newest last, as the backward
    // search expects. Past the limit the oldest entry goes.
    std::erase_if(history_, [old](const Ref<Entity>& r) { return r.get() == old; });
    history_.emplace_back(old);
    if (history_.size() > HISTORY_LIMIT) history_.erase(history_.begin());
  }
  focused_.reset(e);
}

Entity* FocusNavigator::focused() const { return focusedAmong(ui_.focusCandidates()); }

void FocusNavigator::setFocus(Entity* e) {
  std::vector<FocusCandidate> candidates = ui_.focusCandidates();
  // An entity not on offer leaves both the focus and its visibility as they were.
  if (!contains(candidates, e)) return;
  commit(e, candidates);
  visible_ = true;
}

bool FocusNavigator::move(FocusDirection d) {
  std::vector<FocusCandidate> candidates = ui_.focusCandidates();
  Entity* from = focusedAmong(candidates);
  if (!from) return false;
  Entity* to = focusNeighbour(candidates, from, find(candidates, from)->rect, d);
  // With no neighbour the current control is still committed, since it may have been only a
  // fallback from focusedAmong.
  commit(to ? to : from, candidates);
  visible_ = true;
  return to != nullptr;
}

bool FocusNavigator::press() {
  std::vector<FocusCandidate> candidates = ui_.focusCandidates();
  Entity* f = focusedAmong(candidates);
  if (!f) return false;
  // Stored before the tap, so anything the tap sets off that asks for the focus finds it here.
  commit(f, candidates);
  visible_ = true;
  tapEntity(*f, find(candidates, f)->rect.center());
  return true;
}

// Uses the stick pushed furthest among the connected pads. Past the dead zone the larger axis
// decides, and a tie goes to the horizontal: (0.6, -0.8) is Up.
FocusDirection FocusNavigator::stickDirection(const InputState& input) const {
  Vec2 best;
  for (const GamepadState& g : input.gamepads()) {
    if (!g.connected) continue;
    Vec2 v{g.axis(GamepadAxis::LeftX), g.axis(GamepadAxis::LeftY)};
    if (v.lengthSquared() > best.lengthSquared()) best = v;
  }
  if (best.length() < settings.deadZone) return FocusDirection::None;
  // Devices report y down, as the screen does.
  if (std::fabs(best.x) >= std::fabs(best.y)) return best.x < 0.0f ? FocusDirection::Left : FocusDirection::Right;
  return best.y < 0.0f ? FocusDirection::Up : FocusDirection::Down;
}

void FocusNavigator::update(const InputState& input, float dt) {
  FocusDirection stick = stickDirection(input);
  // Only a change of direction counts, so a stick held steady does not bring back a focus the
  // pointer has just hidden.
  bool stickMoved = stick != FocusDirection::None && stick != stickHeld_;
  stickHeld_ = stick;
  FocusDirection pressed = pressedDirection(input);
  FocusDirection held = heldDirection(input);
  // The stick steers only while no arrow or d-pad button is held.
  if (held == FocusDirection::None) held = stick;

  bool wasVisible = visible_;
  if (pointerUsed(input)) visible_ = false;
  // Checked after the pointer, so a key pressed in the same frame as a mouse move leaves the focus
  // showing.
  if (input.anyKeyPressed() || anyPadButtonPressed(input) || stickMoved) visible_ = true;

  // One step at a press (also of a key pressed and let go within the frame), then repeats while held.
  FocusDirection step = FocusDirection::None;
  float interval = std::max(settings.repeatInterval, 0.01f);
  // With a delay of 0.4 s and an interval of 0.1 s, a press steps at once, again after 0.4 s, then
  // every 0.1 s.
  if (pressed != FocusDirection::None || (held != FocusDirection::None && held != held_)) {
    step = pressed != FocusDirection::None ? pressed : held;
    repeatIn_ = std::max(settings.repeatDelay, 0.0f);
  } else if (held != FocusDirection::None) {
    repeatIn_ -= std::max(dt, 0.0f);
    if (repeatIn_ <= 0.0f) {
      step = held;
      // Carrying the overshoot keeps the rate even: -0.02 with an interval of 0.1 waits 0.08.
      // After a long frame, -0.5 is raised to 0 instead of leaving a debt of steps.
      repeatIn_ = std::max(repeatIn_ + interval, 0.0f);
    }
  }
  held_ = held;

  // Input that reveals a hidden focus only shows it in that frame. The repeat timer has started
  // all the same, so a direction kept down begins to move it after the delay.
  if (wasVisible && visible_) {
    if (step != FocusDirection::None) move(step);
    // Pressing follows moving, so a direction and a confirm in the same frame press the control
    // just reached.
    if (input.keyPressed(keys::RETURN) || input.keyPressed(keys::KEYPAD_ENTER) ||
        anyPadPressed(input, GamepadButton::South))
      press();
  }
  // Going back does not depend on the focus being visible.
  if (input.keyPressed(keys::ESCAPE) || anyPadPressed(input, GamepadButton::East)) ui_.backRequested.invoke();
}

}  // namespace eng
