#include "control/follow_mouse.h"

#include "body/ragdoll_creature.h"
#include "control/held_item.h"
#include "control/input_system_switcher.h"
#include "control/match_controls.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/action.h"
#include "platform/action_hook.h"

namespace ff {

namespace {

const eng::ComponentRegistration<FollowMouse> registration("FollowMouse", [](eng::TypeBuilder<FollowMouse>& type) {
  type.field("direction", &FollowMouse::direction);
});

}  // namespace

namespace {

constexpr float AIM_REACH = 5.0f;
constexpr eng::Vec3 AI_AIM_POINT{5.0f, 2.0f, 0.0f};
/// Attack-stick length past which the stick aims on the touch path (the dead zone).
constexpr float ATTACK_DEAD_ZONE = 0.3f;
/// Attack-stick length past which the stick aims on the action path.
constexpr float ACTION_ATTACK_THRESHOLD = 0.2f;
/// Move-stick y past which the move stick aims.
constexpr float MOVE_AIM_THRESHOLD = 0.2f;
constexpr float AIM_LIFT = 0.4f;
constexpr float REST_OFFSET = 0.01f;

struct Sticks {
  eng::Vec2 attack;
  eng::Vec2 move;
};

Sticks readSticks(eng::World& world) {
  Sticks s;
  if (MatchControls* match = MatchControls::Instance(world)) {
    if (match->AttackController) s.attack = match->AttackController->movementVector;
    if (match->MoveController) s.move = match->MoveController->movementVector;
  }
  return s;
}

}  // namespace

void FollowMouse::awake() { useNewInputSystem = InputSystemSwitcher::UseNewInputSystem(world()); }

void FollowMouse::start() {
  hookAction(*this, "Aim", [this](const eng::ActionContext& context) { OnMouseMove(context); });
}

void FollowMouse::update() {
  RagdollCreature* creature = entity().rootEntity().get<RagdollCreature>();
  if (creature && creature->aiCont) {
    transform().setLocalPosition(AI_AIM_POINT);
    return;
  }
  eng::Vec2 m = GetMouseInput();
  transform().setLocalPosition({AIM_REACH * m.x, AIM_REACH * m.y, 0.0f});
}

eng::Vec2 FollowMouse::GetMouseInput() {
  // The aim action calls back only when its value changes, before anything has moved the sticks that
  // frame; so the action path takes the sticks as they are now, every frame.
  if (useNewInputSystem) return position = actionPathAim();
  const Sticks s = readSticks(world());
  const eng::Vec2 a = s.attack;
  if (a.x > 0.0f)
    direction = 1;
  else if (a.x < 0.0f)
    direction = -1;
  if (a.length() > ATTACK_DEAD_ZONE) return {a.x - 1.0f, a.y + AIM_LIFT};
  if (s.move.y > MOVE_AIM_THRESHOLD) {
    if (s.move.x > 0.0f)
      direction = 1;
    else if (s.move.x < 0.0f)
      direction = -1;
    return {s.move.x - 1.0f, s.move.y + AIM_LIFT};
  }
  if (aimsWithStickAlways(world(), localPlayerHeldItem(world()))) return {a.x - 1.0f, a.y + AIM_LIFT};
  return {static_cast<float>(direction) * REST_OFFSET, AIM_LIFT};
}

void FollowMouse::OnMouseMove(const eng::ActionContext& /*context*/) { position = actionPathAim(); }

eng::Vec2 FollowMouse::actionPathAim() {
  const Sticks s = readSticks(world());
  if (s.attack.length() > ACTION_ATTACK_THRESHOLD) return s.attack;
  if (s.move.y > MOVE_AIM_THRESHOLD) return s.move;
  if (aimsWithStickAlways(world(), localPlayerHeldItem(world()))) return s.attack;
  return {};
}

}  // namespace ff
