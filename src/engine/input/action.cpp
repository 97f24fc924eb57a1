/*
 * Turns the readings of an action's bindings into a stored value and phase, and calls the
 * listeners of each phase change. On each evaluation the strongest reading wins, is shaped by the
 * action's kind, and is compared with the stored state to decide what fires. The frame number has
 * to be set before evaluating, because starts and cancels are stamped with it.
 */
#include "engine/input/action.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/input/input_state.h"

namespace eng {

Action::Action(ActionDef def, std::string mapName) : def_(std::move(def)), mapName_(std::move(mapName)) {}

int Action::onStarted(ActionCallback fn, const Component* owner) {
  return started_.addListener(std::move(fn), owner ? owner->lifeToken() : nullptr);
}
int Action::onPerformed(ActionCallback fn, const Component* owner) {
  return performed_.addListener(std::move(fn), owner ? owner->lifeToken() : nullptr);
}
int Action::onCanceled(ActionCallback fn, const Component* owner) {
  return canceled_.addListener(std::move(fn), owner ? owner->lifeToken() : nullptr);
}

void Action::removeListener(int id) {
  // The three events share one id space.
  started_.removeListener(id);
  performed_.removeListener(id);
  canceled_.removeListener(id);
}

Event<const ActionContext&>& Action::eventOf(ActionPhase phase) {
  if (phase == ActionPhase::Started) return started_;
  if (phase == ActionPhase::Performed) return performed_;
  return canceled_;
}

void Action::fire(ActionPhase phase, int device, float time) {
  ActionContext ctx{this, phase, value_, vector_, device, time};
  // A button can be released while still partly pressed: with a press point of 0.5 and a reading
  // of 0.3, `value_` holds 0.3, yet listeners are told 0.
  if (phase == ActionPhase::Canceled) {
    ctx.value = 0.0f;
    ctx.vector = {};
  }
  eventOf(phase).invoke(ctx);
}

void Action::evaluate(const InputState& state, int deviceFilter, float time) {
  ControlReading best;
  bool best2D = false;
  for (const ActionBinding& b : def_.bindings) {
    ControlReading r = b.read(state, deviceFilter);
    // On a tie the earlier binding keeps the action.
    if (r.magnitude > best.magnitude) {
      best = r;
      best2D = b.is2D();
    }
  }
  if (const ScriptedActionValue* s = state.scriptedAction(def_.name)) {
    bool vectorValue = def_.kind == ActionKind::Vector;
    float m = vectorValue ? s->vector.length() : std::fabs(s->value);
    if (m > best.magnitude) {
      best.magnitude = m;
      best.value = vectorValue ? m : s->value;
      best.vector = vectorValue ? s->vector : Vec2{s->value, 0.0f};
      best.device = ANY_DEVICE;
      best2D = vectorValue;
    }
  }

  float newValue = 0.0f;
  Vec2 newVector;
  bool active = false;
  switch (def_.kind) {
    case ActionKind::Button:
      newValue = std::min(best.magnitude, 1.0f);
      newVector = {newValue, 0.0f};
      // A press point of 0 needs its own test, since `magnitude >= 0` would hold even at rest.
      active = def_.pressPoint > 0.0f ? best.magnitude >= def_.pressPoint : best.magnitude > 0.0f;
      break;
    case ActionKind::Value:
      // One-dimensional readings keep their sign, so an axis at -0.4 gives -0.4 and is active
      // through its magnitude of 0.4.
      newValue = best2D ? best.magnitude : best.value;
      newVector = {newValue, 0.0f};
      active = best.magnitude > 0.0f;
      break;
    case ActionKind::Vector:
      newVector = best.vector;
      newValue = best.magnitude;
      active = best.magnitude > 0.0f;
      break;
  }

  bool wasActive = phase_ == ActionPhase::Performed;
  bool changed = newValue != value_ || !(newVector == vector_);
  // Stored before firing, so a listener that polls the action sees the new state.
  value_ = newValue;
  vector_ = newVector;
  if (active && !wasActive) {
    phase_ = ActionPhase::Performed;
    startedFrame_ = frame_;
    fire(ActionPhase::Started, best.device, time);
    fire(ActionPhase::Performed, best.device, time);
  } else if (active && changed && def_.kind != ActionKind::Button) {
    fire(ActionPhase::Performed, best.device, time);
  } else if (!active && wasActive) {
    phase_ = ActionPhase::Waiting;
    canceledFrame_ = frame_;
    fire(ActionPhase::Canceled, best.device, time);
  }
}

// A control still held afterwards counts as a new press at the next evaluate, which fires Started
// and Performed again.
void Action::reset() {
  phase_ = ActionPhase::Waiting;
  value_ = 0.0f;
  vector_ = {};
}

}  // namespace eng
