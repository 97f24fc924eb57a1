/*
 * Registers the hazard's damage, weapon type and owner as data fields, so that a level can set
 * them without code.
 */
#include "combat/map_item_damage.h"

#include "engine/core/registry.h"

namespace ff {

namespace {

const eng::ComponentRegistration<MapItemDamage> registration("MapItemDamage",
                                                             [](eng::TypeBuilder<MapItemDamage>& type) {
                                                               // The lower bound keeps damage from healing:
                                                               // subtracting -10 from 50 hit points would give 60.
                                                               type.field("damage", &MapItemDamage::damage,
                                                                          eng::Range::atLeast(0.0))
                                                                   .field("weaponType", &MapItemDamage::weaponType)
                                                                   .field("_parent", &MapItemDamage::_parent);
                                                             });

}  // namespace

}  // namespace ff
