// The crates' item lists and the item-to-slot rule.

#include "match/crate.h"

namespace ff {

// The range is checked before subtracting, so code 0 cannot become slot -1; code 8 gives slot 7.
std::optional<int> itemSlot(ItemByte code) {
  if (code < static_cast<ItemByte>(CrateItem::Sword) || code > static_cast<ItemByte>(CrateItem::RocketLauncher_5Ammo))
    return std::nullopt;
  return static_cast<int>(code) - 1;
}

// A number cast to CrateType may match no case and then reaches the nullopt below.
std::optional<std::size_t> crateItemCount(CrateType type) {
  switch (type) {
    case CrateType::Standard:
    case CrateType::Epic:
      return 2;
    case CrateType::Destruction:
      return 3;
    case CrateType::Death:
      return 4;
  }
  return std::nullopt;
}

ItemList standardCrateItems() { return {2, 3}; }

// The list has 20 entries: item 4 fills 14 (70%), item 3 fills 3 (15%), and items 2, 6 and 8 one
// each (5%).
ItemList epicCrateItems() {
  ItemList items{2, 3, 3, 3};
  items.insert(items.end(), 14, 4);
  items.push_back(6);
  items.push_back(8);
  return items;
}

ItemList destructionCrateItems() { return {4, 4, 5, 5, 5, 6, 7, 7, 7, 8}; }

ItemList deathCrateItems() { return {5, 6, 6, 6, 7, 7, 7, 8, 8, 8}; }

}  // namespace ff
