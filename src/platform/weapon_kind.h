#pragma once
// The eight weapons a fighter can carry. The value is also the weapon's index in the fighter's weapon
// set (PlayerController::Weapons), the position of its toggle in the weapon bar and of its ammunition
// counter.

#include <cstdint>
#include <utility>

#include "engine/core/field_codec.h"

namespace ff {

enum class WeaponKind : std::int32_t {
  Sword = 0,
  TyreIron = 1,
  HandGun = 2,
  AssaultRifle = 3,
  Uzi = 4,
  Grenade = 5,
  ShotGun = 6,
  RocketLauncher = 7,
};

/// Number of weapon kinds (the size of a full weapon set).
inline constexpr int WEAPON_KIND_COUNT = 8;

}  // namespace ff

template <>
struct eng::EnumNames<ff::WeaponKind> {
  static constexpr std::pair<const char*, ff::WeaponKind> values[] = {
      {"Sword", ff::WeaponKind::Sword},     {"TyreIron", ff::WeaponKind::TyreIron},
      {"HandGun", ff::WeaponKind::HandGun}, {"AssaultRifle", ff::WeaponKind::AssaultRifle},
      {"Uzi", ff::WeaponKind::Uzi},         {"Grenade", ff::WeaponKind::Grenade},
      {"ShotGun", ff::WeaponKind::ShotGun}, {"RocketLauncher", ff::WeaponKind::RocketLauncher},
  };
};
