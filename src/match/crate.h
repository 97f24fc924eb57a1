#pragma once
// The loot model: the four crates, the eight items a crate hands out (item code k is weapon slot
// k - 1), and the crates' item lists. A list is a bag: an item's copies are its weight in a draw.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/field_codec.h"

namespace ff {

enum class CrateType : std::int32_t {
  Standard = 0,
  Epic = 1,
  Destruction = 2,
  Death = 3,
};

enum class CrateItem : std::uint8_t {
  Sword = 1,
  TyreIron = 2,
  Handgun_20Ammo = 3,
  AssaultRifle_100Ammo = 4,
  Uzi_100Ammo = 5,
  Grenade_5 = 6,
  Shotgun_10Ammo = 7,
  RocketLauncher_5Ammo = 8,
};

/// One entry of an item list: a CrateItem value (1..8).
using ItemByte = std::uint8_t;
using ItemList = std::vector<ItemByte>;

/// The weapon slot of item code `code` (code - 1); nothing for a code outside 1..8.
std::optional<int> itemSlot(ItemByte code);

/// How many entries of the crate's draw a match uses (Standard 2, Epic 2, Destruction 3, Death 4);
/// nothing for a value outside the four crates.
std::optional<std::size_t> crateItemCount(CrateType type);

/// The crates' item lists as the game ships them.
ItemList standardCrateItems();
ItemList epicCrateItems();
ItemList destructionCrateItems();
ItemList deathCrateItems();

}  // namespace ff

template <>
struct eng::EnumNames<ff::CrateType> {
  static constexpr std::pair<const char*, ff::CrateType> values[] = {
      {"Standard", ff::CrateType::Standard},
      {"Epic", ff::CrateType::Epic},
      {"Destruction", ff::CrateType::Destruction},
      {"Death", ff::CrateType::Death},
  };
};
