/*
 * Turns interact presses into a networked pick-up or drop, and attack requests into an attack by
 * the fighter. Trigger contacts keep nearestInteractable up to date; a press on either input path
 * goes through sendInteract to the remote call, whose handler first empties the hand and then
 * attaches that item. Reset undoes what the pick-up did to collisions, body, flipper and parent,
 * so a change to one needs the matching change in the other. OnShot does not touch the held item
 * itself but hands the request to the fighter's root.
 */
#include "control/interact.h"

#include <string>

#include "body/ragdoll_creature.h"
#include "body/rotation_flipper.h"
#include "control/device_control.h"
#include "control/input_system_switcher.h"
#include "control/player_controller.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/action.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "platform/action_hook.h"
#include "platform/equipable.h"
#include "platform/online_match.h"

namespace ff {

namespace {

const eng::ComponentRegistration<Interact> registration("Interact", [](eng::TypeBuilder<Interact>& type) {
  type.field("root", &Interact::root)
      .field("parent", &Interact::parent)
      .field("position", &Interact::position)
      .field("soundPickUp", &Interact::soundPickUp)
      .op("RPC_OnInteract", &Interact::RPC_OnInteract)
      .op("Reset", &Interact::Reset)
      .op("OnShot", &Interact::OnShot)
      .rpc("RPC_OnInteract", &Interact::RPC_OnInteract, eng::RpcFrom::Owner);
});

}  // namespace

namespace {
constexpr const char* EQUIPABLE_TAG = "Equipable";
}

void Interact::awake() {
  Instance.reset(this);
  useNewInputSystem = InputSystemSwitcher::UseNewInputSystem(world());
}

// The action is hooked whatever the input path is; OnInteract tests the flag on each call, so the
// path can change later without hooking again.
void Interact::start() {
  hookAction(*this, "Interact", [this](const eng::ActionContext& context) { OnInteract(context); });
}

void Interact::update() {
  if (!useNewInputSystem && world().input().keyDown(eng::keys::letter('e'))) sendInteract();
}

void Interact::OnInteract(const eng::ActionContext& context) {
  // Only the started phase sends, so one press that also reports later phases makes a single call.
  if (context.started() && useNewInputSystem) sendInteract();
}

void Interact::sendInteract() {
  // One press acts through this device's own fighter only, never through the copies of the others'.
  if (!controlledByThisDevice(entity())) return;
  // Outside a room the view drops the call, so offline the key changes nothing.
  if (NetworkView* view = entity().get<NetworkView>()) view->RPC("RPC_OnInteract");
}

void Interact::RPC_OnInteract() {
  Reset();
  eng::Entity* item = nearestInteractable.get();
  // An item with a parent is already attached to something, such as another hand, and is left
  // there.
  if (!item || item->transform().parent() || currentInteractable) return;
  eng::Entity* grip = position.get();
  if (!grip) {
    eng::log::warning("Interact on " + entity().path() + ": no grip position to hold " + item->name());
    return;
  }
  // Collisions go off before the item is moved onto the grip, where it would otherwise overlap the
  // fighter's own colliders.
  ignoreItem(*item, true);
  // The item's local values now count relative to the grip; then it is moved onto the grip.
  item->transform().setParent(&grip->transform(), false);
  item->transform().setPosition(grip->transform().position());
  // A kinematic body is not moved by gravity or contacts, so the item stays with the grip.
  if (auto* body = item->get<eng::RigidBody>()) body->setKinematic(true);
  if (auto* equipable = item->get<Equipable>())
    item->transform().setAngle(grip->transform().angle() + equipable->rotationOffset);
  if (auto* flipper = item->get<RotationFlipper>()) flipper->activeRotationFlip = true;
  take(*item);
}

// Only records the item and plays the sound; attaching it to the grip is the caller's work.
void Interact::take(eng::Entity& item) {
  if (currentInteractable.get() == &item) return;
  currentInteractable.reset(&item);
  if (!soundPickUp) return;
  if (auto* source = entity().rootEntity().get<eng::AudioSource>()) source->playOneShot(soundPickUp);
}

void Interact::Reset() {
  eng::Entity* item = currentInteractable.get();
  if (!item) return;
  ignoreItem(*item, false);
  if (auto* body = item->get<eng::RigidBody>()) body->setKinematic(false);
  if (auto* flipper = item->get<RotationFlipper>()) flipper->activeRotationFlip = false;
  item->transform().setParent(nullptr, true);
  currentInteractable.reset();
}

void Interact::ignoreItem(eng::Entity& item, bool ignore) {
  eng::Collider* itemCollider = item.get<eng::Collider>();
  if (!itemCollider || !root) return;
  eng::PhysicsWorld& physics = world().physics();
  // Inactive entities are skipped, so a collider inactive during this call keeps its earlier
  // setting.
  root->walk(eng::Inactive::Skip, [&](const eng::Entity& e) {
    for (eng::Collider* c : e.getAll<eng::Collider>()) physics.ignoreCollision(*c, *itemCollider, ignore);
    return true;
  });
}

void Interact::OnShot() {
  eng::Entity& fighter = entity().rootEntity();
  if (auto* creature = fighter.get<RagdollCreature>(); creature && creature->isDead) return;
  if (isOnline(world())) {
    // A fighter owned by another participant attacks when its owner's call arrives.
    if (auto* view = fighter.get<NetworkView>(); view && view->IsMine()) view->RPC("RPC_OnAttack", dir);
    // Returns even when nothing was sent, so a copy of another participant's fighter never reaches
    // the offline attack below.
    return;
  }
  if (auto* player = fighter.get<PlayerController>()) player->OnAttack();
}

void Interact::onTriggerEnter(eng::Collider& other) {
  if (other.entity().hasTag(EQUIPABLE_TAG)) nearestInteractable.reset(&other.entity());
}

void Interact::onTriggerExit(eng::Collider& other) {
  // Only the remembered item clears the reference: if A enters, then B, and A leaves, B stays
  // available.
  if (other.entity().hasTag(EQUIPABLE_TAG) && nearestInteractable == &other.entity()) nearestInteractable.reset();
}

}  // namespace ff
