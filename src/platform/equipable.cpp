/*
 * Registers Equipable and its one field by name, from the constructor of a namespace-scope
 * constant.
 */
#include "platform/equipable.h"

#include "engine/core/registry.h"

namespace ff {

namespace {

const eng::ComponentRegistration<Equipable> registration("Equipable", [](eng::TypeBuilder<Equipable>& type) {
  type.field("rotationOffset", &Equipable::rotationOffset);
});

}  // namespace

}  // namespace ff
