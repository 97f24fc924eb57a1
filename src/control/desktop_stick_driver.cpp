#include "control/desktop_stick_driver.h"

#include <string_view>
#include <vector>

#include "control/input_system_switcher.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/core/world_system.h"
#include "engine/input/action.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/render/render_state.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/ui.h"

namespace ff {

namespace {

const eng::ComponentRegistration<DesktopStickDriver> registration(
    "DesktopStickDriver", [](eng::TypeBuilder<DesktopStickDriver>& type) {
      type.field("moveStick", &DesktopStickDriver::moveStick)
          .field("attackStick", &DesktopStickDriver::attackStick)
          .field("deadZone", &DesktopStickDriver::deadZone, eng::Range::between(0.0, 1.0));
    });

constexpr std::string_view WEAPON_ACTIONS[WEAPON_KEYS] = {"Weapon1", "Weapon2", "Weapon3", "Weapon4",
                                                          "Weapon5", "Weapon6", "Weapon7", "Weapon8"};

/// The cursor this close to the fighter's body (world units) gives no direction to aim in.
constexpr float MIN_AIM_DISTANCE = 0.05f;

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

bool anyPadButton(const eng::Input& input, eng::GamepadButton b, bool pressed) {
  for (int pad : input.gamepads())
    if (pressed ? input.gamepadButtonDown(pad, b) : input.gamepadButton(pad, b)) return true;
  return false;
}

bool anyTrigger(const eng::Input& input) {
  for (int pad : input.gamepads())
    if (input.gamepadAxis(pad, eng::GamepadAxis::RightTrigger) > TRIGGER_PRESS_POINT) return true;
  return false;
}

/// Arrow keys as a direction, diagonals of length 1.
eng::Vec2 arrowKeys(const eng::Input& input) {
  eng::Vec2 v{(input.key(eng::keys::RIGHT) ? 1.0f : 0.0f) - (input.key(eng::keys::LEFT) ? 1.0f : 0.0f),
              (input.key(eng::keys::UP) ? 1.0f : 0.0f) - (input.key(eng::keys::DOWN) ? 1.0f : 0.0f)};
  return v.lengthSquared() > 1.0f ? v.normalized() : v;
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

void DesktopStickDriver::start() { started_ = true; }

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
  const eng::Input& input = world().input();
  const eng::Vec2 keys = arrowKeys(input);
  if (keys.lengthSquared() > 0.0f) return keys;
  return clampStick(padStick(input, eng::GamepadAxis::RightX, eng::GamepadAxis::RightY, deadZone));
}

DesktopWish DesktopStickDriver::readDevices() const {
  const eng::Input& input = world().input();
  DesktopWish wish;
  wish.move = wantedMove();
  wish.aim = wantedAttack();
  wish.mouse = input.mousePosition();
  wish.mousePressed = input.mouseButtonDown(0);
  wish.mouseHeld = input.mouseButtonHeld(0);
  wish.attackHeld = input.key(eng::keys::letter('f')) || anyTrigger(input);
  wish.jump = input.key(eng::keys::SPACE) || anyPadButton(input, eng::GamepadButton::South, false);
  for (std::int32_t slot = 0; slot < WEAPON_KEYS; ++slot)
    if (input.keyDown(eng::keys::letter(static_cast<char>('1' + slot)))) wish.weaponSlot = slot;
  // Turning the wheel toward oneself goes on along the bar, as a list scrolls on.
  const float wheel = input.mouseWheel();
  wish.cycle = wheel < 0.0f ? 1 : wheel > 0.0f ? -1 : 0;
  if (anyPadButton(input, eng::GamepadButton::RightShoulder, true)) wish.cycle += 1;
  if (anyPadButton(input, eng::GamepadButton::LeftShoulder, true)) wish.cycle -= 1;
  return wish;
}

DesktopWish DesktopStickDriver::readActions() const {
  // Polled rather than heard: an action that went active before this driver's start would otherwise
  // stay unheard until it changed again.
  const eng::Input& input = world().input();
  auto action = [&](std::string_view name) -> const eng::Action* { return input.action(name); };
  auto active = [&](std::string_view name) { return action(name) && action(name)->isActive(); };
  auto started = [&](std::string_view name) { return action(name) && action(name)->startedThisFrame(); };
  DesktopWish wish;
  if (const eng::Action* aim = action("Aim")) wish.aim = clampStick(aim->vector());
  if (active("Point")) wish.mouse = action("Point")->vector();
  wish.mousePressed = started("PointerAttack");
  wish.mouseHeld = active("PointerAttack");
  wish.attackHeld = active("Attack");
  wish.jump = active("Jump");
  for (std::int32_t slot = 0; slot < WEAPON_KEYS; ++slot)
    if (started(WEAPON_ACTIONS[slot])) wish.weaponSlot = slot;
  wish.cycle = (started("NextWeapon") ? 1 : 0) - (started("PreviousWeapon") ? 1 : 0);
  return wish;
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
  const bool actionPath = onActionPath();
  DesktopWish wish = actionPath ? readActions() : readDevices();
  // Where the mouse rests when the match begins (after clicking through the menu) is no wish to aim.
  wish.mouseMoved = wish.mouse && lastMouse_ && *wish.mouse != *lastMouse_;
  // On the action-based path the move action reaches the locomotion directly.
  if (actionPath)
    release(moveS, move_);
  else
    drive(moveS, move_, wish.move);
  holdJump(wish.jump);
  chooseWeapon(wish);
  aimAndAttack(attackS, wish);
  lastMouse_ = wish.mouse;
}

void DesktopStickDriver::chooseWeapon(const DesktopWish& wish) {
  MatchControls* match = MatchControls::Instance(world());
  if (!match) return;
  if (wish.weaponSlot) match->ChooseWeapon(*wish.weaponSlot);
  if (wish.cycle != 0) match->CycleWeapon(wish.cycle);
}

void DesktopStickDriver::aimAndAttack(SimpleTouchController* attackS, const DesktopWish& wish) {
  const bool touching = !world().input().touches().empty();
  if (wish.mousePressed && wish.mouse) {
    pressOnControl_ = touching || controlAt(*wish.mouse);
    pressInOpen_ = !pressOnControl_;
  }
  if (!wish.mouseHeld) pressInOpen_ = pressOnControl_ = false;

  if (wish.aim.lengthSquared() > 0.0f)
    mouseAims_ = false;
  else if (wish.mouseMoved || wish.mousePressed)
    mouseAims_ = true;
  eng::Vec2 aim = wish.aim;
  if (aim.lengthSquared() <= 0.0f && mouseAims_ && !touching && !pressOnControl_ && wish.mouse)
    aim = aimToward(*wish.mouse).value_or(eng::Vec2{});
  // A control the mouse went down on has the pointer: a drag of the attack stick is the pointer's own.
  drive(attackS, attack_, pressOnControl_ ? eng::Vec2{} : aim);

  const bool held = wish.attackHeld || pressInOpen_;
  const bool pressed = held && !attackWasHeld_;
  attackWasHeld_ = held;
  if (!attackS || !held) return;
  if (pressed) attackS->OnThrow(aim);
  attackS->OnShot();
}

std::optional<eng::Vec2> DesktopStickDriver::aimToward(eng::Vec2 screen) const {
  MatchControls* match = MatchControls::Instance(world());
  PlayerController* player = match ? match->localPlayer.get() : nullptr;
  if (!player) return std::nullopt;
  const eng::Transform& body = (player->body ? *player->body : player->entity()).transform();
  const eng::Vec2 to = world().render().mainView().screenToWorld(screen) - body.position().xy();
  if (to.length() < MIN_AIM_DISTANCE) return std::nullopt;
  return to.normalized();
}

bool DesktopStickDriver::controlAt(eng::Vec2 screen) const {
  eng::Entity* hit = world().ui().hitTest(screen);
  return hit && eng::pointerHandler(hit, eng::POINTER_ALL);
}

void DesktopStickDriver::onDisable() {
  release(stick(moveStick, false), move_);
  release(stick(attackStick, true), attack_);
  holdJump(false);
}

void DesktopStickDriver::drive(SimpleTouchController* s, StickDrive& state, eng::Vec2 v) {
  if (!s) return;
  if (v.lengthSquared() <= 0.0f) {
    release(s, state);
    return;
  }
  if (!state.driving) {
    if (s->touchPresent) return;  // a pointer has it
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
}

void DesktopStickDriver::release(SimpleTouchController* s, StickDrive& state) {
  if (!s || !state.driving) return;
  state.driving = false;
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
