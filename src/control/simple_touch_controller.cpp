/*
 * Turns the drag of a scroll view into a stick deflection, and the travel of the local player's
 * held item into the direction of its attack. Entering the stick stores the item's position in
 * dir0, drag changes measure dir from it, and leaving hands dir to the hand, so the result depends
 * on that order. On the attack stick, update also fires through OnShot while a held pointer is on
 * the handle; OnShot refuses grenades, which go from OnPointerExit or OnThrow instead.
 */
#include "control/simple_touch_controller.h"

#include "body/body_links.h"
#include "body/ragdoll_limb_ik.h"
#include "control/held_item.h"
#include "control/interact.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect.h"

namespace ff {

namespace {

// The scroll view's callbacks are bound to these op names in data, so renaming one here means
// changing the data with it.
const eng::ComponentRegistration<SimpleTouchController> registration(
    "SimpleTouchController", [](eng::TypeBuilder<SimpleTouchController>& type) {
      type.field("handle", &SimpleTouchController::handle)
          .field("controllerIndex", &SimpleTouchController::controllerIndex)
          .field("joystickArea", &SimpleTouchController::joystickArea)
          .op("BeginDrag", &SimpleTouchController::BeginDrag)
          .op("EndDrag", &SimpleTouchController::EndDrag)
          .op("OnValueChanged", &SimpleTouchController::OnValueChanged)
          .op("OnPointerEnter", &SimpleTouchController::OnPointerEnter)
          .op("OnPointerExit", &SimpleTouchController::OnPointerExit)
          .op("OnShot", &SimpleTouchController::OnShot);
    });

}  // namespace

void SimpleTouchController::BeginDrag() {
  touchPresent = true;
  TouchStateEvent.invoke(true);
}

void SimpleTouchController::OnValueChanged(eng::Vec2 value) {
  if (!touchPresent) return;
  // Flips each axis and stretches it about the centre: 0.25 gives (0.75 - 0.5) * 2 = 0.5, and 0.5
  // gives 0.
  movementVector = {((1.0f - value.x) - 0.5f) * 2.0f, ((1.0f - value.y) - 0.5f) * 2.0f};
  TouchEvent.invoke(movementVector);
  if (eng::Entity* item = localPlayerHeldItem(world())) {
    eng::Vec2 p = item->transform().position().xy();
    _dir = p;
    // An item that was at (2, 1) on entry and is now at (3, 1) gives (1, 0). With an empty hand
    // dir keeps its earlier value.
    dir = p - dir0;
  }
}

void SimpleTouchController::EndDrag() {
  // Cleared before the stick is recentred, so that a value change reported by the recentring is
  // dropped in OnValueChanged and not raised as a deflection.
  touchPresent = false;
  if (joystickArea) joystickArea->anchoredPosition = {};
  movementVector = {};
  TouchStateEvent.invoke(false);
}

void SimpleTouchController::OnPointerEnter() {
  if (eng::Entity* item = localPlayerHeldItem(world())) dir0 = item->transform().position().xy();
}

void SimpleTouchController::OnPointerExit() {
  Interact* hand = localPlayerHand(world());
  if (!hand) return;
  // Set before the stick is checked, so leaving the move stick also writes the hand's direction.
  hand->dir = dir;
  if (!isAttackStick()) return;
  // A grenade is thrown when the finger leaves the attack stick, along the way the item moved meanwhile.
  eng::Entity* item = hand->currentInteractable.get();
  // A zero dir throws nothing: the item has not moved, so there is no direction to throw along.
  if (dir.length() > 0.0f && item && isGrenade(*item)) hand->OnShot();
}

void SimpleTouchController::OnShot() {
  if (!isAttackStick()) return;
  Interact* hand = localPlayerHand(world());
  if (!hand) return;
  // Nothing in hand, nothing to use: online each call would be a remote call a frame.
  eng::Entity* item = hand->currentInteractable.get();
  // update calls this in every frame of a hold, so a grenade let through here would go while the
  // finger still rests on the handle.
  if (!item || isGrenade(*item)) return;
  hand->OnShot();
}

void SimpleTouchController::OnThrow(eng::Vec2 aim) {
  if (!isAttackStick()) return;
  Interact* hand = localPlayerHand(world());
  eng::Entity* item = hand ? hand->currentInteractable.get() : nullptr;
  if (!item || !isGrenade(*item)) return;
  // The hand's dir is replaced either way; a zero aim with the fighter facing left gives (-1, 0).
  hand->dir = aim.lengthSquared() > 0.0f ? aim : eng::Vec2{static_cast<float>(facing()), 0.0f};
  hand->OnShot();
}

int SimpleTouchController::facing() const {
  MatchControls* match = MatchControls::Instance(world());
  PlayerController* player = match ? match->localPlayer.get() : nullptr;
  RagdollLimbIK* arm = player ? player->entity().get<RagdollLimbIK>() : nullptr;
  return arm && arm->fMouse ? arm->fMouse->direction : 1;
}

void SimpleTouchController::update() {
  if (!isAttackStick() || !handle) return;
  // A stick taken off the screen (desktop play) leaves the place where it sits to the game.
  if (const auto* shown = handle->entity().get<eng::UiGraphic>(); shown && !shown->visible) return;
  const eng::Input& input = world().input();
  if (!input.directQueries()) return;
  // Every finger counts, not only the oldest: one may be walking on the move stick meanwhile.
  for (const eng::PointerState& pointer : input.pointers())
    if (pointer.held && handle->containsScreenPoint(pointer.position)) {
      OnShot();
      // One shot a frame is enough, however many fingers rest on the handle.
      return;
    }
}

}  // namespace ff
