#pragma once
// The game state that lives for the whole run: the crates' item lists, the items and crate of the last
// opening, the coin values the menu counts between, the single or multi player mode and the flags that
// carry the end of a match into the next visit of the menu. One per world: the first one survives every
// scene load, later copies destroy their whole entity tree. Other components read and write its fields
// through Game_Manager::Instance.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "control/match_controls.h"
#include "engine/core/world_system.h"
#include "match/crate.h"

namespace eng {
class Settings;
class World;
}  // namespace eng

namespace ff {

/// One change of the stored coin balance, made as one transaction of the store together with what
/// belongs to it, so that two games on one data folder and a kill at any moment neither lose nor make
/// coins. Every change of the balance goes through changeCoins.
struct CoinChange {
  /// What the change is, for the log ("match settlement", "Death crate").
  std::string what;
  /// Added to the balance as stored when the change is made (negative: taken), held to the coin range.
  std::int32_t coins = 0;
  /// A price: refused, changing nothing, when the balance is below what it takes.
  bool price = false;
  /// A one-time gift: refused when this key is stored already; otherwise `onceValue` is stored under
  /// it with the coins.
  const char* onceKey = nullptr;
  const char* onceValue = "";
  /// Sets the balance to this instead of adding `coins`.
  std::optional<std::int32_t> setTo;
  /// Stored under `withKey` in the same transaction when the change is made (a crate's items).
  const char* withKey = nullptr;
  std::string withValue;
  /// The same change again after it failed (a settlement the player retries): its failure was counted
  /// then, so it is not counted again, and made for good now it is taken off the count.
  bool retry = false;
};

/// The four kinds of change: coins won, a price, a one-time gift marked paid under `key`, and a
/// balance set outright.
CoinChange coinAward(std::string what, std::int32_t coins);
CoinChange coinPrice(std::string what, std::int32_t price);
CoinChange coinGift(std::string what, std::int32_t coins, const char* key, const char* value);
CoinChange coinBalanceSet(std::string what, std::int32_t balance);

struct CoinResult {
  enum class Outcome {
    Saved,    ///< stored for good
    Unsaved,  ///< made, but the store keeps nothing past this run (it could not be opened)
    Refused,  ///< too few coins for a price, or a gift paid before: nothing changed
    Failed,   ///< the store could not make it: nothing changed
  };
  Outcome outcome = Outcome::Failed;
  /// The balance the store held before and holds after the change (equal when nothing changed).
  std::int32_t before = 0;
  std::int32_t after = 0;
  /// Why it failed or is not kept.
  std::string error;
  /// The balance changed in the store (kept for good or for this run).
  bool made() const { return outcome == Outcome::Saved || outcome == Outcome::Unsaved; }
};

/// The last crate opened, as stored under LAST_CRATE_KEY.
struct StoredCrate {
  CrateType type = CrateType::Standard;
  ItemList items;
};

/// The longest stored crate text read back.
inline constexpr std::size_t MAX_STORED_CRATE_BYTES = 64;

/// The stored text of a crate: its type's name, ':', its item codes joined by ','.
std::string storedCrateText(CrateType type, const ItemList& items);

/// Reads a stored crate text: a known type and exactly the number of item codes (1..8) it gives, within
/// MAX_STORED_CRATE_BYTES. Anything else is nothing, with `error` saying why.
std::optional<StoredCrate> readStoredCrate(std::string_view text, std::string& error);

/// Stores the crate that entered the game state without a price (one log line if it cannot).
void storeLastCrate(eng::World& world, CrateType type, const ItemList& items);

/// The store side of changeCoins: reads, checks and writes the balance (and a gift's key) in one
/// transaction of `settings`.
CoinResult changeStoredCoins(eng::Settings& settings, const CoinChange& change);

/// Makes `change` on the world's store (one log line each); a change made hands the store's balance to
/// the game state (`originCoins` before, `updatedCoins` after). A change that failed or is kept only
/// for this run is counted in the world's CoinLedger, for the menu to tell (a retry once: see
/// CoinChange::retry).
CoinResult changeCoins(eng::World& world, const CoinChange& change);

/// What the player is told when the store keeps nothing past the run.
inline constexpr const char* UNSAVED_COINS_NOTICE =
    "Your coins cannot be saved on this device.\nCoins won or spent now are lost\nwhen the game closes.";

/// Coin changes of this run that the store did not keep, and what the player has been told of them.
class CoinLedger final : public eng::WorldSystem {
 public:
  explicit CoinLedger(eng::World& world) : WorldSystem(world) {}
  /// Changes that failed or were kept only in memory.
  int lostChanges = 0;
  /// Why the last of them was not kept.
  std::string lastError;
  /// A message for the player that the menu has not shown yet.
  std::string untold;
  /// The menu has told the player that the store cannot be saved.
  bool toldUnsaved = false;
};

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
  /// Reads the stored balance, mode and last crate, sets the menu's mode toggles and coin label when a menu is shown,
  /// and keeps the entity across scene loads.
  void start() override;

 private:
  /// The crate last opened in an earlier run, when the store holds a valid one.
  void readLastCrate();
  bool duplicate_ = false;
};

}  // namespace ff
