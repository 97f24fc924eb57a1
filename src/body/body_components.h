#pragma once

namespace eng {
class ComponentRegistry;
}

namespace ff {

/// Registers the ragdoll body's components (RagdollLimb, RagdollCreature, RagdollLimbIK,
/// RotationFlipper, DisableCollider2D, RagdollSwitcher) with their data fields and operations.
void registerBodyComponents(eng::ComponentRegistry& registry);

}  // namespace ff
