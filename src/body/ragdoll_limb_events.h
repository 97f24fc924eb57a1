#pragma once
// The limb events: raised by every limb on its contacts and trigger overlaps, and relayed by its
// creature. The first argument is always the limb concerned.

#include "engine/core/event.h"
#include "engine/physics/contact_listener.h"

namespace eng {
class Collider;
}

namespace ff {

class RagdollLimb;

/// (the limb that was touched, the contact record). The record is valid only during the call.
class RagdollLimbCollisionEvent : public eng::Event<RagdollLimb&, const eng::Contact&> {};

/// (the limb concerned, the other collider). The collider reference is valid only during the call.
class RagdollLimbTriggerEvent : public eng::Event<RagdollLimb&, eng::Collider&> {};

}  // namespace ff
