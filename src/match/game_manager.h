#pragma once
// The game state that lives for the whole run: the crates' item lists, the items and crate of the last
// opening, the coin values the menu counts between, the single or multi player mode and the flags that
// carry the end of a match into the next visit of the menu. One per world: the first one survives every
// scene load, later copies destroy their whole entity tree. Other components read and write its fields
// through Game_Manager::Instance.

#include <cstdint>

#include "control/match_controls.h"
#include "match/crate.h"

namespace eng {
class World;
}

namespace ff {

class Game_Manager final : public GameState {
 public:
  /// The live game state of `world`, or nullptr.
  static Game_Manager* Instance(eng::World& world);

  /// Coin awards in the current or last match (reset at match start).
  std::int32_t num = 0;
  /// The crates' item lists (bags; never changed, drawing works on copies).
  ItemList standardItems = standardCrateItems();
  ItemList epicItems = epicCrateItems();
  ItemList destructionItems = destructionCrateItems();
  ItemList deathItems = deathCrateItems();
  /// The items of the last crate opened, in draw order; empty until a crate is opened in this run.
  ItemList chestItems;
  /// The type of the last crate opened.
  CrateType selectedType = CrateType::Standard;
  /// The coin balance before and after the latest change; the menu's counter runs between them.
  std::int32_t originCoins = 0;
  std::int32_t updatedCoins = 0;
  /// 0 single player (offline), 1 multi player (online); mirrors the stored "PlayerMode".
  std::int32_t PlayerMode = 0;
  /// True once the game-over panel opened in the last match.
  bool gameOver = false;

 protected:
  /// A second game state destroys its whole entity tree; the first publishes itself.
  void awake() override;
  /// Reads the stored balance and mode, sets the menu's mode toggles and coin label when a menu is shown,
  /// and keeps the entity across scene loads.
  void start() override;

 private:
  bool duplicate_ = false;
};

}  // namespace ff
