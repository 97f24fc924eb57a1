#pragma once
// A fighter's hand: holds at most one usable item (its current item) and turns attack requests into a
// use of that item. A loose item tagged "Equipable" that enters the hand's trigger can be picked up with
// the interact key (E) or action; the pick-up travels as the remote call "RPC_OnInteract" through the
// network view on the hand's own entity, so offline (outside a room) the key changes nothing. Only the
// hand of the fighter this device controls sends it; the copies of other participants' fighters never do.

#include <memory>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/contact_listener.h"
#include "platform/i_input_system.h"
#include "platform/network_view.h"

namespace eng {
class AudioClip;
class Collider;
class Entity;
class RigidBody;
struct ActionContext;
}  // namespace eng

namespace ff {

class Interact final : public eng::Component, public IInputSystem, public eng::ContactListener {
 public:
  /// This component itself, set at creation; other behaviours reach the hand through it.
  eng::Ref<Interact> Instance;
  /// Aim direction passed to the item on every attack; written by the attack stick. (0, 0) at creation.
  eng::Vec2 dir;
  /// The fighter's root entity: the held item never collides with a collider below it.
  eng::Ref<eng::Entity> root;
  /// The hand's body; its entity is the `parent` argument of the item's interact.
  eng::Ref<eng::RigidBody> parent;
  /// The grip point an item is attached to.
  eng::Ref<eng::Entity> position;
  /// Input path; the world's flag at creation.
  bool useNewInputSystem = false;
  /// The last "Equipable" item that entered the hand's trigger; none once it leaves.
  eng::Ref<eng::Entity> nearestInteractable;
  /// The held item; none when the hand is empty.
  eng::Ref<eng::Entity> currentInteractable;
  /// Played on the fighter's audio source when an item comes into the hand; none when unset.
  std::shared_ptr<eng::AudioClip> soundPickUp;

  /// Callback of the interact action (action-based path): sends "RPC_OnInteract" when it starts.
  void OnInteract(const eng::ActionContext& context);
  /// Handler of "RPC_OnInteract": drops the held item, then picks up nearestInteractable if it lies free
  /// in the level and the hand is empty.
  void RPC_OnInteract();
  /// Puts `item` in the hand as its current item with the pick-up sound (nothing when it is held already).
  void take(eng::Entity& item);
  /// Drops the held item (nothing when the hand is empty): collisions with the fighter come back, its
  /// body is dynamic again and it is detached, keeping its world position.
  void Reset();
  /// Attack request: nothing for a dead fighter; online the fighter's owner sends "RPC_OnAttack" with
  /// dir, offline the fighter's PlayerController attacks at once.
  void OnShot();

  bool UseNewInputSystem() const override { return useNewInputSystem; }
  void SetUseNewInputSystem(bool b) override { useNewInputSystem = b; }
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;

 protected:
  void awake() override;
  /// Subscribes OnInteract to the "Interact" action.
  void start() override;
  /// The E key (touch path).
  void update() override;

 private:
  void sendInteract();
  /// Lets every collider on root and its active descendants collide with `item`'s first collider or not.
  void ignoreItem(eng::Entity& item, bool ignore);
};

}  // namespace ff
