/*
 * Fills a registry with components of control and play, giving each a text name and, where it has
 * them, fields and methods that can be reached by name. Everything happens in one call of
 * registerControlComponents, on the registry the caller passes in. Each chain of field and op
 * calls belongs to the add that opens it, and the pairing of a text name with a C++ member is made
 * only on its own line.
 */
#include "control/control_components.h"

#include "body/ragdoll_creature_movement.h"
#include "combat/beam_action.h"
#include "combat/health.h"
#include "combat/sword.h"
#include "control/ai_controller.h"
#include "control/camera_follow.h"
#include "control/desktop_stick_driver.h"
#include "control/follow_mouse.h"
#include "control/grab.h"
#include "control/input_system_switcher.h"
#include "control/interact.h"
#include "control/player_controller.h"
#include "control/ragdoll_creature_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/assets/record.h"
#include "engine/core/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/ui_rect.h"
#include "match/game_play.h"
#include "match/room_manager.h"
#include "platform/network_view.h"

namespace ff {

// The names are plain strings, so renaming a member in C++ leaves its text name as it was, and
// data that uses the old name keeps matching. Taking a member's address needs the full class, so a
// component added here needs its header included above.
void registerControlComponents(eng::ComponentRegistry& registry) {
  using SC = SimpleTouchController;

  // Tuning values are not listed one by one: movement refers to a record that several fighters can
  // share.
  registry.add<RagdollCreatureController>("RagdollCreatureController")
      .field("movement", &RagdollCreatureController::movement);
  registry.add<InputSystemSwitcher>("InputSystemSwitcher");
  // The alias shortens the code only; the registered name is the full one.
  registry.add<SC>("SimpleTouchController")
      .field("handle", &SC::handle)
      .field("controllerIndex", &SC::controllerIndex)
      .field("joystickArea", &SC::joystickArea)
      .op("BeginDrag", &SC::BeginDrag)
      .op("EndDrag", &SC::EndDrag)
      .op("OnValueChanged", &SC::OnValueChanged)
      .op("OnPointerEnter", &SC::OnPointerEnter)
      .op("OnPointerExit", &SC::OnPointerExit)
      .op("OnShot", &SC::OnShot);
  registry.add<FollowMouse>("FollowMouse").field("direction", &FollowMouse::direction);
  registry.add<CameraFollow>("CameraFollow").field("followTransform", &CameraFollow::followTransform);
  registry.add<Grab>("Grab")
      .field("grabMode", &Grab::grabMode)
      .field("grabPoint", &Grab::grabPoint)
      .field("springfrequency", &Grab::springfrequency)
      .field("grabLayer", &Grab::grabLayer)
      .op("Reset", &Grab::Reset);
  // enemy is not among the fields: each EnemyInAttackRange call clears it, so a stored value would
  // not last.
  registry.add<AIController>("AIController")
      .field("AIName", &AIController::AIName)
      .field("attackRange", &AIController::attackRange)
      .field("interact", &AIController::interact)
      .field("weapons", &AIController::weapons);
  registry.add<Interact>("Interact")
      .field("root", &Interact::root)
      .field("parent", &Interact::parent)
      .field("position", &Interact::position)
      .op("RPC_OnInteract", &Interact::RPC_OnInteract)
      .op("Reset", &Interact::Reset)
      .op("OnShot", &Interact::OnShot);
  registry.add<PlayerController>("PlayerController")
      .field("Weapons", &PlayerController::Weapons)
      .field("interact", &PlayerController::interact)
      .field("body", &PlayerController::body)
      .field("targetEnemy", &PlayerController::targetEnemy)
      .op("OnAttack", &PlayerController::OnAttack)
      .op("DisableWeapon", &PlayerController::DisableWeapon)
      .op("GetBoneBonus", &PlayerController::GetBoneBonus);
  registry.add<DesktopStickDriver>("DesktopStickDriver")
      .field("moveStick", &DesktopStickDriver::moveStick)
      .field("attackStick", &DesktopStickDriver::attackStick)
      .field("deadZone", &DesktopStickDriver::deadZone);

  registry.add<GamePlay>("GamePlay")
      .field("boneScoreObj", &GamePlay::boneScoreObj)
      .field("boneBonusObj", &GamePlay::boneBonusObj)
      .field("localPlayer", &GamePlay::localPlayer)
      .field("MoveController", &GamePlay::MoveController)
      .field("AttackController", &GamePlay::AttackController)
      .field("beams", &GamePlay::beams)
      .op("JumpClickedDown", &GamePlay::JumpClickedDown)
      .op("JumpClickedUp", &GamePlay::JumpClickedUp)
      .op("AddCoins", &GamePlay::AddCoins);
  // Registered by name alone, with no fields or methods offered here.
  registry.add<RoomManager>("RoomManager");

  registry.add<Health>("Health")
      .field("maxHealth", &Health::maxHealth)
      .field("health", &Health::health)
      .field("floatHealthBar", &Health::floatHealthBar)
      .field("floatName", &Health::floatName);
  registry.add<BeamAction>("BeamAction")
      .field("LB", &BeamAction::LB)
      .field("RB", &BeamAction::RB)
      .field("LT", &BeamAction::LT);
  // The same fields appear in sword.cpp with a lower bound of 0 on the numbers, while this list
  // gives none; a field added to one list has to be added to the other to keep them in step.
  registry.add<Sword>("Sword")
      .field("damage", &Sword::damage)
      .field("hitForce", &Sword::hitForce)
      .field("hitDelay", &Sword::hitDelay)
      .field("lastHitTime", &Sword::lastHitTime)
      .field("weaponType", &Sword::weaponType)
      .field("_parent", &Sword::_parent);

  registry.add<NetworkView>("NetworkView").field("viewID", &NetworkView::viewID).field("owner", &NetworkView::owner);
}

}  // namespace ff
