/*
 * Runs a world's input once per frame: events queued by feed() are applied one by one to a single
 * InputState, and the shared and added action sets are evaluated against it after each. The
 * queries then read that state, which stays put until the next beginFrame(). Key and pointer
 * queries answer as if at rest while direct_ is off, whereas gamepad queries, pointers() and
 * actions go on reading. Scripts and action files are parsed completely before they replace or add
 * to anything.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/data_number.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"

namespace eng {

namespace {
const SystemRegistration<Input> registration(SystemRank::INPUT);
}  // namespace

// Dereferences the lookup without a test, so the world must already hold its Input system.
Input& World::input() { return *findSystem<Input>(); }

Input::Input(World& world) : WorldSystem(world) {}
Input::~Input() = default;

void Input::feed(const InputEvent& e) {
  queue_.push_back(e);
  // Whatever the source, a position or value that is not a finite, sane number stops here rather than in
  // the camera, the sticks and the fighter.
  InputEvent& kept = queue_.back();
  auto limit = static_cast<float>(MAX_DATA_MAGNITUDE);
  kept.position = {clampFinite(kept.position.x, limit), clampFinite(kept.position.y, limit)};
  kept.value = clampFinite(kept.value, limit);
  // Axis values get a tighter range on top: 1.5 becomes 1, while a wheel value keeps only the
  // wider limit above.
  if (kept.kind == InputEvent::Kind::GamepadAxisMotion) kept.value = std::clamp(kept.value, -1.0f, 1.0f);
}

void Input::beginFrame(float /*unscaledDt*/) {
  ++frame_;
  state_.newFrame();
  actions_.beginFrame(frame_);
  for (ActionSet* s : sets_) s->beginFrame(frame_);
  // Deltas went back to zero with the new frame; actions bound to them follow.
  evaluateActions();
  // The frame's game time is already known here: events due by then belong to this frame.
  const Clock& clock = world().clock();
  // Comes before the swap below, so whatever the script feeds is applied in this same frame,
  // behind the events already queued.
  if (script_) script_->feedDue(clock.preciseTime() + clock.deltaTime(), *this);
  std::vector<InputEvent> events;
  // Leaves queue_ empty while listeners run: an event that one of them feeds waits for the next
  // frame instead of growing the vector being walked.
  events.swap(queue_);
  for (const InputEvent& e : events) {
    state_.apply(e);
    // Actions are read after every event, so a press and release within one frame still starts and
    // cancels them.
    evaluateActions();
  }
}

void Input::evaluateActions() {
  // The time at the end of this frame's step: with time 2.0 and delta 0.02, actions are evaluated
  // at 2.02.
  float time = world().clock().time() + world().clock().deltaTime();
  actions_.evaluate(state_, time);
  // A copy: a listener may switch a player's input off (removing its set) while this runs.
  std::vector<ActionSet*> sets = sets_;
  // Each pointer is only compared until it is known to be registered still, so a set removed by an
  // earlier listener is not dereferenced. A set added meanwhile waits for the next evaluation.
  for (ActionSet* s : sets)
    if (std::find(sets_.begin(), sets_.end(), s) != sets_.end()) s->evaluate(state_, time);
}

Vec2 Input::pointerPosition() const {
  if (!direct_) return {};
  // A touch that ended this frame still counts, so its last position can be read in the frame that
  // reports the release.
  return state_.touches().empty() ? state_.mousePosition() : state_.touches().front().position;
}

Vec2 Input::pointerDelta() const {
  if (!direct_) return {};
  return state_.touches().empty() ? state_.mouseDelta() : state_.touches().front().delta;
}

bool Input::pointerDown(int button) const {
  if (!direct_) return false;
  if (state_.mousePressed(button)) return true;
  // Tests `began` rather than the phase: a tap that starts and ends within one frame has phase
  // Ended but must still count as a press.
  return button == 0 &&
         std::any_of(state_.touches().begin(), state_.touches().end(), [](const Touch& t) { return t.began; });
}

bool Input::pointerHeld(int button) const {
  if (!direct_) return false;
  if (state_.mouseHeld(button)) return true;
  return button == 0 && std::any_of(state_.touches().begin(), state_.touches().end(),
                                    [](const Touch& t) { return t.phase != TouchPhase::Ended; });
}

bool Input::pointerUp(int button) const {
  if (!direct_) return false;
  if (state_.mouseReleased(button)) return true;
  // A lone tap within one frame makes this and pointerDown() true, while pointerHeld() stays
  // false.
  return button == 0 && std::any_of(state_.touches().begin(), state_.touches().end(),
                                    [](const Touch& t) { return t.phase == TouchPhase::Ended; });
}

std::vector<PointerState> Input::pointers() const {
  std::vector<PointerState> out;
  if (state_.mousePresent())
    out.push_back({0, state_.mousePosition(), state_.mouseDelta(), state_.mousePressed(0), state_.mouseHeld(0),
                   state_.mouseReleased(0)});
  for (const Touch& t : state_.touches()) {
    bool ended = t.phase == TouchPhase::Ended;
    out.push_back({t.id, t.position, t.delta, t.began, !ended, ended});
  }
  return out;
}

std::vector<int> Input::gamepads() const {
  std::vector<int> out;
  // Pads removed this frame are still in the state so that their releases can be read; the filter
  // keeps them out here.
  for (const GamepadState& g : state_.gamepads())
    if (g.connected) out.push_back(g.device);
  return out;
}

bool Input::rumble(int device, float low, float high, float seconds) {
  // std::clamp hands NaN back, since comparisons with it are false, so NaN is turned into 0 first.
  // For example, low 1.5, high NaN and 5 seconds become 1, 0 and 2.
  const auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  low = unit(low);
  high = unit(high);
  seconds = std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, MAX_RUMBLE_SECONDS);
  if (!motors_ || seconds <= 0.0f || (low <= 0.0f && high <= 0.0f) || !gamepadConnected(device)) return false;
  return motors_(device, low, high, seconds);
}

int Input::rumbleAll(float low, float high, float seconds) {
  if (!motors_) return 0;
  int rumbled = 0;
  for (int device : gamepads()) rumbled += rumble(device, low, high, seconds) ? 1 : 0;
  return rumbled;
}

bool Input::gamepadConnected(int device) const {
  const GamepadState* g = state_.gamepad(device);
  return g && g->connected;
}

bool Input::gamepadButton(int device, GamepadButton b) const {
  const GamepadState* g = state_.gamepad(device);
  return g && g->button(b);
}

bool Input::gamepadButtonDown(int device, GamepadButton b) const {
  const GamepadState* g = state_.gamepad(device);
  return g && g->buttonPressed(b);
}

// Does not ask for `connected`, so buttons let go by a disconnect still show as released in that
// frame.
bool Input::gamepadButtonUp(int device, GamepadButton b) const {
  const GamepadState* g = state_.gamepad(device);
  return g && g->buttonReleased(b);
}

float Input::gamepadAxis(int device, GamepadAxis a) const {
  const GamepadState* g = state_.gamepad(device);
  return g ? g->axis(a) : 0.0f;
}

bool Input::probeKeyDown(KeyCode k, std::string& error) const {
  if (!direct_) {
    error = "direct key and pointer queries are switched off on this platform; read input through actions";
    return false;
  }
  // `error` is left as it was on this path, so a caller that tells "not pressed" from "cannot
  // answer" by its text must pass it in empty.
  return state_.keyPressed(k);
}

bool Input::loadActions(const std::string& file) {
  std::string error;
  auto def = loadActionSet(file, error);
  if (!def) {
    log::error(error);
    return false;
  }
  // Reached only with a fully parsed file, so a refused one leaves the shared set as it was.
  actions_.add(*def);
  return true;
}

void Input::addActionSet(ActionSet& set) {
  // A set listed twice would be evaluated twice per event, so a duplicate is ignored.
  if (std::find(sets_.begin(), sets_.end(), &set) == sets_.end()) sets_.push_back(&set);
}

void Input::removeActionSet(ActionSet& set) {
  // Only a set that was registered is reset; removing it again does nothing.
  if (std::erase(sets_, &set) > 0) set.reset();
}

bool Input::loadScript(const std::string& file) {
  std::string error;
  auto script = ScriptedInput::load(file, error);
  if (!script) {
    log::error(error);
    return false;
  }
  // Until this point a script already playing is untouched, so a refused file does not stop it.
  playScript(std::move(*script));
  return true;
}

void Input::playScript(ScriptedInput script) { script_ = std::move(script); }

}  // namespace eng
