/*
 * Turns a held input and the limb's contacts into a physics joint and undoes it on release.
 * Depending on the input path, either the polled pointer button or the action callback sets the
 * grabbing flag. The limb's contact event builds the joint, and update drops it when it finds the
 * flag off. Release, a new contact and destruction all go through Reset, which keeps the joint and
 * the borrowed gravity scale in step.
 */
#include "control/grab.h"

#include <cstdint>

#include "body/ragdoll_limb.h"
#include "control/device_control.h"
#include "control/input_system_switcher.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/action.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_listener.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/spring_joint.h"
#include "platform/action_hook.h"

namespace ff {

namespace {

const eng::ComponentRegistration<Grab> registration("Grab", [](eng::TypeBuilder<Grab>& type) {
  type.field("grabMode", &Grab::grabMode)
      .field("grabPoint", &Grab::grabPoint)
      .field("springfrequency", &Grab::springfrequency, eng::Range::atLeast(0.0))
      .field("grabLayer", &Grab::grabLayer)
      .op("Reset", &Grab::Reset);
});

}  // namespace

namespace {
/// The secondary (right) mouse button.
constexpr int SECONDARY_POINTER_BUTTON = 2;
}  // namespace

void Grab::awake() { useNewInputSystem = InputSystemSwitcher::UseNewInputSystem(world()); }

void Grab::start() {
  limb.reset(entity().get<RagdollLimb>());
  if (limb) {
    // Remembers which limb holds the listener, because the public limb field can be reassigned and
    // the listener id is only meaningful to this one.
    listenedLimb_ = limb;
    listenerId_ = limb->OnRagdollLimbCollisionEnter2D.addListener(
        [this](RagdollLimb& l, const eng::Contact& contact) { onLimbContact(l, contact); });
  }
  hookAction(*this, "Grab", [this](const eng::ActionContext& context) { OnGrab(context); });
}

// The listener captures this component, so it must be removed before the component goes, or a
// later contact would call into a dead object.
void Grab::onDestroy() {
  if (RagdollLimb* l = listenedLimb_.get()) l->OnRagdollLimbCollisionEnter2D.removeListener(listenerId_);
  Reset();
}

void Grab::update() {
  // Tested before the button is read, so a button released in this frame lets go in the next
  // update.
  if (!isGrabbing) Reset();
  if (useNewInputSystem || !controlledByThisDevice(entity())) return;
  eng::Input& input = world().input();
  if (input.pointerDown(SECONDARY_POINTER_BUTTON))
    isGrabbing = true;
  else if (input.pointerUp(SECONDARY_POINTER_BUTTON))
    isGrabbing = false;
}

void Grab::OnGrab(const eng::ActionContext& context) {
  if (!useNewInputSystem || !controlledByThisDevice(entity())) return;
  if (context.started())
    isGrabbing = true;
  else if (context.canceled())
    isGrabbing = false;
}

void Grab::onLimbContact(RagdollLimb& touched, const eng::Contact& contact) {
  if (!contact.own) return;
  // Compared as signed 32-bit masks, so the sign bit (layer 31) never counts.
  const auto mask = static_cast<std::int32_t>(grabLayer);
  // A collider on layer 3 gives bit 8: a mask of 12 accepts it, a mask of 4 leaves 0 and the
  // contact is ignored.
  const auto bit = static_cast<std::int32_t>(1u << static_cast<unsigned>(contact.own->entity().layer()));
  if ((mask & bit) <= 0) return;

  // The old grip must end before the new one reads the gravity scale. Otherwise a limb with scale
  // 1 that is already gripping would record the raised 3 as its own, and the first joint would be
  // left behind.
  Reset();
  eng::Entity& limbEntity = touched.entity();
  eng::Joint* made = nullptr;
  switch (grabMode) {
    case GrabMode::Spring: {
      auto& spring = limbEntity.add<eng::SpringJoint>();
      spring.setFrequency(springfrequency);
      made = &spring;
      break;
    }
    case GrabMode::Hinge: {
      auto& hinge = limbEntity.add<eng::HingeJoint>();
      if (grabPoint) {
        const eng::Vec2 anchor = grabPoint->transform().localPosition().xy();
        hinge.setAnchor(anchor);
        hinge.setConnectedAnchor(anchor);
      }
      made = &hinge;
      break;
    }
    default:
      made = &limbEntity.add<eng::FixedJoint>();
      break;
  }
  joint.reset(made);

  eng::RigidBody* own = touched.rigidbody.get();
  // Without another body the joint stays unconnected and the gravity scale is untouched, so
  // holdsBody stays false although a joint exists.
  if (contact.otherBody && own) {
    originalMass = own->gravityScale();
    gravityCaptured_ = true;
    own->setGravityScale(GRAB_GRAVITY_SCALE);
    made->setConnectedBody(contact.otherBody);
  }
}

void Grab::Reset() {
  // Update calls this every frame while nothing is grabbed; the flag keeps those calls from
  // writing an old captured value over the limb's present scale.
  if (gravityCaptured_) {
    if (eng::RigidBody* own = limb ? limb->rigidbody.get() : nullptr) own->setGravityScale(originalMass);
    gravityCaptured_ = false;
  }
  if (eng::Joint* j = joint.get()) {
    // Destroying is deferred to the end of the frame; switching the joint off lets go at once.
    j->setEnabled(false);
    world().destroy(*j);
  }
  joint.reset();
}

}  // namespace ff
