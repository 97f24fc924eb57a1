#pragma once
// A named action ("Jump", "Move") that reads its bindings every time input changes and tells
// listeners when it starts, performs and is canceled.
//
// Phases, by kind:
//   Button  pressed past `pressPoint`: Started then Performed at once; released: Canceled.
//   Value   leaves 0: Started then Performed; every later change while non-zero: Performed;
//   Vector  back to 0: Canceled.
// When several bindings are actuated, the one actuated most drives the action. A value that scripted
// input gives the action counts as one more binding.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/action_binding.h"

namespace eng {

class Component;
class InputState;

enum class ActionKind : std::uint8_t { Button, Value, Vector };
enum class ActionPhase : std::uint8_t { Waiting, Started, Performed, Canceled };

struct ActionDef {
  std::string name;
  ActionKind kind = ActionKind::Button;
  std::vector<ActionBinding> bindings;
  /// Button actions: the actuation (0..1) at which they count as pressed.
  float pressPoint = 0.5f;
};

class Action;

/// What a listener is told. Valid only during the call.
struct ActionContext {
  const Action* action = nullptr;
  ActionPhase phase = ActionPhase::Waiting;
  /// Button and Value actions: the value (0 on Canceled); Vector actions: the vector's length.
  float value = 0.0f;
  /// Vector actions: the vector ((0, 0) on Canceled).
  Vec2 vector;
  /// The device that drove the change (KEYBOARD_MOUSE, a gamepad id, or ANY_DEVICE for scripted values).
  int device = -2;
  /// Game seconds of the world clock.
  float time = 0.0f;

  bool started() const { return phase == ActionPhase::Started; }
  bool performed() const { return phase == ActionPhase::Performed; }
  bool canceled() const { return phase == ActionPhase::Canceled; }
};

using ActionCallback = std::function<void(const ActionContext&)>;

class Action {
 public:
  Action(ActionDef def, std::string mapName);
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  const std::string& name() const { return def_.name; }
  /// "Map/Action".
  std::string fullName() const { return mapName_ + "/" + def_.name; }
  ActionKind kind() const { return def_.kind; }
  const ActionDef& definition() const { return def_; }

  // Polled state (stable between input updates) ------------------------------------------------
  /// Waiting when at rest, Performed while actuated.
  ActionPhase phase() const { return phase_; }
  bool isActive() const { return phase_ == ActionPhase::Performed; }
  float value() const { return value_; }
  Vec2 vector() const { return vector_; }
  /// Went active / back to rest during the current frame.
  bool startedThisFrame() const { return startedFrame_ == frame_ && frame_ != 0; }
  bool canceledThisFrame() const { return canceledFrame_ == frame_ && frame_ != 0; }

  // Listeners ---------------------------------------------------------------------------------------
  /// Adds a listener for one phase and returns its id. With an `owner`, the listener is dropped once the
  /// owner is destroyed, so components need not remove themselves. Listeners run in the order added;
  /// adding or removing during a call takes effect from the next change.
  int onStarted(ActionCallback fn, const Component* owner = nullptr);
  int onPerformed(ActionCallback fn, const Component* owner = nullptr);
  int onCanceled(ActionCallback fn, const Component* owner = nullptr);
  void removeListener(int id);
  std::size_t listenerCount() const {
    return started_.listenerCount() + performed_.listenerCount() + canceled_.listenerCount();
  }

  // Driven by the action set -------------------------------------------------------------------------
  void beginFrame(std::uint64_t frame) { frame_ = frame; }
  /// Reads the bindings and fires the phases that the change implies.
  void evaluate(const InputState& state, int deviceFilter, float time);
  /// Back to rest without telling anyone (a disabled set or map).
  void reset();

 private:
  Event<const ActionContext&>& eventOf(ActionPhase phase);
  void fire(ActionPhase phase, int device, float time);

  ActionDef def_;
  std::string mapName_;
  ActionPhase phase_ = ActionPhase::Waiting;
  float value_ = 0.0f;
  Vec2 vector_;
  std::uint64_t frame_ = 0, startedFrame_ = 0, canceledFrame_ = 0;
  ListenerIds ids_;
  Event<const ActionContext&> started_{ids_}, performed_{ids_}, canceled_{ids_};
};

}  // namespace eng
