#pragma once
// How a touching object hurts. The damage handling treats Bullet and Meele alike; only Harmless is special.

#include <cstdint>
#include <utility>

#include "engine/core/field_codec.h"

namespace ff {

enum class WeaponType : std::int32_t {
  Harmless = 0,  ///< touches do no damage
  Bullet = 1,    ///< a projectile
  Meele = 2,     ///< a melee weapon or a damaging hazard
};

}  // namespace ff

template <>
struct eng::EnumNames<ff::WeaponType> {
  static constexpr std::pair<const char*, ff::WeaponType> values[] = {
      {"Harmless", ff::WeaponType::Harmless},
      {"Bullet", ff::WeaponType::Bullet},
      {"Meele", ff::WeaponType::Meele},
  };
};
