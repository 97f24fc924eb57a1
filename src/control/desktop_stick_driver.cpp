#include "control/desktop_stick_driver.h"

#include <vector>

#include "control/input_system_switcher.h"
#include "control/match_controls.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/core/world_system.h"
#include "engine/input/action.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/ui/scroll_view.h"
#include "platform/action_hook.h"

namespace ff {

namespace {

const eng::ComponentRegistration<DesktopStickDriver> registration(
    "DesktopStickDriver", [](eng::TypeBuilder<DesktopStickDriver>& type) {
      type.field("moveStick", &DesktopStickDriver::moveStick)
          .field("attackStick", &DesktopStickDriver::attackStick)
          .field("deadZone", &DesktopStickDriver::deadZone, eng::Range::between(0.0, 1.0));
    });

}  // namespace

namespace {

eng::Vec2 clampStick(eng::Vec2 v) { return {eng::clampf(v.x, -1.0f, 1.0f), eng::clampf(v.y, -1.0f, 1.0f)}; }

/// The most deflected stick among the connected gamepads, y up; zero inside the dead zone.
eng::Vec2 padStick(const eng::Input& input, eng::GamepadAxis xAxis, eng::GamepadAxis yAxis, float deadZone) {
  eng::Vec2 best;
  for (int pad : input.gamepads()) {
    // Devices report y down.
    eng::Vec2 v{input.gamepadAxis(pad, xAxis), -input.gamepadAxis(pad, yAxis)};
    if (v.length() >= deadZone && v.lengthSquared() > best.lengthSquared()) best = v;
  }
  return best;
}

}  // namespace

/// Runs every driver of a world at the moment pointer drags reach the sticks: after the UI system's
/// pointer events and before any component's update.
class StickDriverPass : public eng::WorldSystem {
 public:
  using WorldSystem::WorldSystem;
  void add(DesktopStickDriver& driver) { drivers_.emplace_back(&driver); }
  void preUpdate() override {
    std::erase_if(drivers_, [](const eng::Ref<DesktopStickDriver>& d) { return !d; });
    // A driver made by another's drive joins next frame.
    const std::size_t count = drivers_.size();
    for (std::size_t i = 0; i < count; ++i) {
      DesktopStickDriver* d = drivers_[i].get();
      if (d && d->started_ && d->isActiveAndEnabled()) d->driveSticks();
    }
  }

 private:
  std::vector<eng::Ref<DesktopStickDriver>> drivers_;
};

void DesktopStickDriver::awake() { world().ensureSystem<StickDriverPass>().add(*this); }

void DesktopStickDriver::start() {
  started_ = true;
  hookAction(*this, "Jump", [this](const eng::ActionContext& c) {
    if (!onActionPath()) return;
    if (c.started()) holdJump(true);
    if (c.canceled()) holdJump(false);
  });
  hookAction(*this, "Attack", [this](const eng::ActionContext& c) {
    if (c.started()) attackHeldByAction_ = true;
    if (c.canceled()) attackHeldByAction_ = false;
  });
  hookAction(*this, "Aim", [this](const eng::ActionContext& c) { aimByAction_ = c.vector; });
}

bool DesktopStickDriver::onActionPath() const { return InputSystemSwitcher::UseNewInputSystem(world()); }

eng::Vec2 DesktopStickDriver::wantedMove() const {
  const eng::Input& input = world().input();
  float keys = 0.0f;
  if (input.key(eng::keys::letter('a'))) keys -= 1.0f;
  if (input.key(eng::keys::letter('d'))) keys += 1.0f;
  eng::Vec2 pad = padStick(input, eng::GamepadAxis::LeftX, eng::GamepadAxis::LeftY, deadZone);
  return clampStick({keys != 0.0f ? keys : pad.x, pad.y});
}

eng::Vec2 DesktopStickDriver::wantedAttack() const {
  return clampStick(padStick(world().input(), eng::GamepadAxis::RightX, eng::GamepadAxis::RightY, deadZone));
}

SimpleTouchController* DesktopStickDriver::stick(const eng::Ref<SimpleTouchController>& own, bool attack) const {
  if (own) return own.get();
  MatchControls* match = MatchControls::Instance(world());
  if (!match) return nullptr;
  return attack ? match->AttackController.get() : match->MoveController.get();
}

void DesktopStickDriver::driveSticks() {
  SimpleTouchController* moveS = stick(moveStick, false);
  SimpleTouchController* attackS = stick(attackStick, true);
  if (onActionPath()) {
    // The move action reaches the locomotion directly; the attack stick still aims and fires.
    release(moveS, move_, false);
    drive(attackS, attack_, clampStick(aimByAction_), true, false);
    if (attackHeldByAction_ && attackS) attackS->OnShot();
    return;
  }
  drive(moveS, move_, wantedMove(), false, false);
  drive(attackS, attack_, wantedAttack(), true, true);

  const eng::Input& input = world().input();
  bool jump = input.key(eng::keys::SPACE);
  for (int pad : input.gamepads()) jump = jump || input.gamepadButton(pad, eng::GamepadButton::South);
  holdJump(jump);
}

void DesktopStickDriver::onDisable() {
  release(stick(moveStick, false), move_, false);
  release(stick(attackStick, true), attack_, true);
  holdJump(false);
}

void DesktopStickDriver::drive(SimpleTouchController* s, StickDrive& state, eng::Vec2 v, bool attack, bool fire) {
  if (!s) return;
  if (v.lengthSquared() <= 0.0f) {
    release(s, state, attack);
    return;
  }
  if (!state.driving) {
    if (s->touchPresent) return;  // a pointer has it
    if (attack) s->OnPointerEnter();
    s->BeginDrag();
    state.driving = true;
  }
  // The stick's mapping is movementVector = 1 - 2 * value per axis.
  const eng::Vec2 value{(1.0f - v.x) * 0.5f, (1.0f - v.y) * 0.5f};
  // Through the scroll view the knob moves too, and a value binding of the view delivers a changed
  // value itself. Otherwise the stick is told directly, every frame, as a finger that never holds quite
  // still would: the held item's displacement keeps being tracked while the stick is held.
  bool delivered = false;
  if (auto* view = s->entity().get<eng::ScrollView>(); view && view->content) {
    const eng::Vec2 before = s->movementVector;
    view->setScrollPosition(value);
    delivered = s->movementVector != before;
  }
  if (!delivered) s->OnValueChanged(value);
  if (fire) s->OnShot();
}

void DesktopStickDriver::release(SimpleTouchController* s, StickDrive& state, bool attack) {
  if (!s || !state.driving) return;
  state.driving = false;
  if (attack) s->OnPointerExit();
  s->EndDrag();
}

void DesktopStickDriver::holdJump(bool held) {
  if (held == jumpHeld_) return;
  MatchControls* match = MatchControls::Instance(world());
  if (!match) return;
  jumpHeld_ = held;
  if (held)
    match->JumpClickedDown();
  else
    match->JumpClickedUp();
}

}  // namespace ff
