// Fills the lower layers' links with what combat owns: a fighter's hit points for the ragdoll, and which
// held items are melee weapons for the aim, and what a computer fighter knows of its weapons.

#include <optional>

#include "body/body_links.h"
#include "control/ai_controller.h"
#include "combat/health.h"
#include "combat/sniper.h"
#include "combat/sword.h"
#include "control/held_item.h"
#include "engine/core/entity.h"
#include "engine/core/system_registration.h"

namespace ff {
namespace {

class CombatLinks : public eng::WorldSystem {
 public:
  explicit CombatLinks(eng::World& world) : WorldSystem(world) {
    bodyLinks(world).hitPoints = [](eng::Entity& root) -> std::optional<std::int32_t> {
      Health* health = root.get<Health>();
      if (!health) return std::nullopt;
      return health->health;
    };
    world.ensureSystem<MeleeItems>().isMelee = [](const eng::Entity& item) { return item.get<Sword>() != nullptr; };
    world.ensureSystem<AIWeapons>().describe = [](const eng::Entity& item) -> std::optional<AIWeapon> {
      if (item.get<Sword>()) return AIWeapon{.melee = true};
      const Sniper* gun = item.get<Sniper>();
      if (!gun) return std::nullopt;
      return AIWeapon{.kind = gun->weaponKind, .rounds = gun->ammo_num, .speed = gun->bulletSpeed};
    };
  }
};

const eng::SystemRegistration<CombatLinks> registration(eng::SystemRank::GAME);

}  // namespace
}  // namespace ff
