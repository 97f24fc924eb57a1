#pragma once

namespace eng {

class ComponentRegistry;

/// Registers RigidBody, BoxCollider, CircleCollider, CapsuleCollider, PolygonCollider, HingeJoint,
/// FixedJoint and SpringJoint with their data fields. Call once at start-up (again is harmless).
void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace eng
