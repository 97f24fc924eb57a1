// The game state's start-up.

#include "match/game_manager.h"

#include <algorithm>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "match/game_play.h"
#include "match/menu_link.h"
#include "match/stored_keys.h"

namespace ff {

namespace {

// The same 1..8 that CrateItem spans and readStoredCrate() accepts, so a new item code has to be
// added in all three places.
const eng::Range ITEM_CODE = eng::Range::between(1.0, 8.0);
// The full span of a signed 32-bit integer, so a negative balance is a valid field value too.
const eng::Range COINS = eng::Range::between(-2147483648.0, 2147483647.0);

const eng::ComponentRegistration<Game_Manager> registration("Game_Manager", [](eng::TypeBuilder<Game_Manager>& type) {
  type.field("num", &Game_Manager::num, eng::Range::atLeast(0.0))
      .field("standardItems", &Game_Manager::standardItems, ITEM_CODE)
      .field("epicItems", &Game_Manager::epicItems, ITEM_CODE)
      .field("destructionItems", &Game_Manager::destructionItems, ITEM_CODE)
      .field("deathItems", &Game_Manager::deathItems, ITEM_CODE)
      .field("chestItems", &Game_Manager::chestItems, ITEM_CODE)
      .field("selectedType", &Game_Manager::selectedType)
      .field("originCoins", &Game_Manager::originCoins, COINS)
      .field("updatedCoins", &Game_Manager::updatedCoins, COINS)
      .field("ended", &Game_Manager::ended)
      .field("PlayerMode", &Game_Manager::PlayerMode, eng::Range::between(0.0, 1.0))
      .field("gameOver", &Game_Manager::gameOver);
});

}  // namespace

CoinChange coinAward(std::string what, std::int32_t coins) {
  CoinChange change;
  change.what = std::move(what);
  change.coins = coins;
  return change;
}

// Takes the price as a positive number and stores it negated: a price of 50 becomes coins = -50.
// The price flag is what makes changeStoredCoins() refuse a balance that cannot cover it; a plain
// negative award is not checked.
CoinChange coinPrice(std::string what, std::int32_t price) {
  CoinChange change = coinAward(std::move(what), -price);
  change.price = true;
  return change;
}

// The key's presence alone marks the gift as given, whatever value it holds. changeStoredCoins()
// writes it in the same transaction as the coins.
CoinChange coinGift(std::string what, std::int32_t coins, const char* key, const char* value) {
  CoinChange change = coinAward(std::move(what), coins);
  change.onceKey = key;
  change.onceValue = value;
  return change;
}

// setTo takes the place of the computed sum, so the 0 passed as coins has no effect on the
// balance.
CoinChange coinBalanceSet(std::string what, std::int32_t balance) {
  CoinChange change = coinAward(std::move(what), 0);
  change.setTo = balance;
  return change;
}

// A Standard crate with items 3 and 7 becomes "Standard:3,7". A type outside the name table leaves
// the part before the colon empty, which readStoredCrate() turns down as unknown.
std::string storedCrateText(CrateType type, const ItemList& items) {
  std::string text;
  for (const auto& [name, value] : eng::EnumNames<CrateType>::values)
    if (value == type) text = name;
  text += ":";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + std::to_string(items[i]);
  return text;
}

// Reads back what storedCrateText() writes and takes the text whole or not at all. `error` is
// written only on failure.
std::optional<StoredCrate> readStoredCrate(std::string_view text, std::string& error) {
  if (text.size() > MAX_STORED_CRATE_BYTES) {
    error = "longer than " + std::to_string(MAX_STORED_CRATE_BYTES) + " bytes";
    return std::nullopt;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    error = "no ':' after the crate type";
    return std::nullopt;
  }
  StoredCrate crate;
  bool known = false;
  for (const auto& [name, value] : eng::EnumNames<CrateType>::values)
    if (text.substr(0, colon) == name) {
      crate.type = value;
      known = true;
    }
  if (!known) {
    error = "unknown crate type";
    return std::nullopt;
  }
  std::string_view rest = text.substr(colon + 1);
  // The second condition forces one pass over an empty list, so "Epic:" fails on its missing code.
  // For "Epic:3,7" the first pass takes 3 and leaves "7"; the second finds no comma, takes 7 and
  // breaks.
  while (!rest.empty() || crate.items.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view code = rest.substr(0, comma);
    if (code.size() != 1 || code[0] < '1' || code[0] > '8') {
      error = "an item code outside 1..8";
      return std::nullopt;
    }
    crate.items.push_back(static_cast<ItemByte>(code[0] - '0'));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
    // Without this check a trailing comma, as in "Epic:3,7,", would end the loop normally and be
    // accepted.
    if (rest.empty()) {
      error = "an item code outside 1..8";
      return std::nullopt;
    }
  }
  // At least one item has been read by now, so the fallback of 0 makes a type without a count
  // fail.
  if (crate.items.size() != crateItemCount(crate.type).value_or(0)) {
    error = "not the number of items the crate gives";
    return std::nullopt;
  }
  return crate;
}

void storeLastCrate(eng::World& world, CrateType type, const ItemList& items) {
  if (eng::Result stored = world.settings().setString(LAST_CRATE_KEY, storedCrateText(type, items)); !stored)
    eng::log::error("the crate's items are not kept past this run: " + stored.error);
}

// A refusal returns success from the transaction, since nothing was written and storage did not
// fail; the `refused` flag carries it out to the outcome below.
CoinResult changeStoredCoins(eng::Settings& settings, const CoinChange& change) {
  CoinResult out;
  bool refused = false;
  const eng::Result done = settings.transact([&](eng::Settings& store) -> eng::Result {
    // Both are set at once so that a refusal reports an unchanged balance.
    out.before = out.after = store.getInt(PLAYER_COIN_KEY, 0);
    if (change.onceKey && store.has(change.onceKey)) {
      refused = true;
      return eng::Result::success();
    }
    // Widened to 64 bits so that the sum cannot overflow before it is compared. A balance of 30
    // with a price of 50 gives -20 and is refused; a balance of 50 gives 0 and passes.
    if (change.price && static_cast<std::int64_t>(out.before) + change.coins < 0) {
      refused = true;
      return eng::Result::success();
    }
    const std::int32_t after = change.setTo.value_or(coinSum(out.before, change.coins));
    if (eng::Result written = store.setInt(PLAYER_COIN_KEY, after); !written) return written;
    if (change.onceKey)
      if (eng::Result written = store.setString(change.onceKey, change.onceValue); !written) return written;
    if (change.withKey)
      if (eng::Result written = store.setString(change.withKey, change.withValue); !written) return written;
    // Set only after every write has passed.
    out.after = after;
    return eng::Result::success();
  });
  if (!done) {
    out.outcome = CoinResult::Outcome::Failed;
    out.after = out.before;
    out.error = done.error;
  } else if (refused) {
    out.outcome = CoinResult::Outcome::Refused;
  } else if (std::string why = settings.unsaved(); !why.empty()) {
    out.outcome = CoinResult::Outcome::Unsaved;
    out.error = why;
  } else {
    out.outcome = CoinResult::Outcome::Saved;
  }
  return out;
}

namespace {

// The text also serves as an identity: changeCoins() compares it with the ledger's untold notice
// to see whether a retry has settled that very loss.
std::string notMadeNotice(const CoinChange& change) {
  return "The coins could not be saved:\nthe " + change.what + " was not made.\nThe log says why.";
}

}  // namespace

CoinResult changeCoins(eng::World& world, const CoinChange& change) {
  CoinResult result = changeStoredCoins(world.settings(), change);
  // Gives "=200" for a set balance, "+50" for an award and "-50" for a price, whose minus sign
  // comes from the number itself.
  const std::string amount = change.setTo ? "=" + std::to_string(*change.setTo)
                                          : (change.coins >= 0 ? "+" : "") + std::to_string(change.coins);
  const std::string line = "coins " + amount + " (" + change.what + "): ";
  switch (result.outcome) {
    case CoinResult::Outcome::Saved:
      eng::log::info(line + std::to_string(result.before) + " -> " + std::to_string(result.after));
      if (change.retry) {
        // Kept at last: what its failure counted and would have told is no loss any more.
        CoinLedger& ledger = world.ensureSystem<CoinLedger>();
        // Held at 0 for a retry that succeeds when no loss is counted.
        ledger.lostChanges = std::max(0, ledger.lostChanges - 1);
        if (ledger.untold == notMadeNotice(change)) ledger.untold.clear();
      }
      break;
    case CoinResult::Outcome::Refused:
      eng::log::info(line + "refused at " + std::to_string(result.before));
      break;
    case CoinResult::Outcome::Unsaved:
    case CoinResult::Outcome::Failed: {
      const bool failed = result.outcome == CoinResult::Outcome::Failed;
      eng::log::error(line + (failed ? "not made: " : "made for this run only, not saved: ") + result.error);
      CoinLedger& ledger = world.ensureSystem<CoinLedger>();
      // A retry's loss was counted at its first failure: failing, failing again on retry and then
      // being saved takes the count through 1, 1 and 0.
      if (!change.retry) ++ledger.lostChanges;
      ledger.lastError = result.error;
      ledger.untold = failed ? notMadeNotice(change) : std::string(UNSAVED_COINS_NOTICE);
      break;
    }
  }
  // A change that was not made leaves the game state as it was.
  if (Game_Manager* state = Game_Manager::Instance(world); state && result.made()) {
    state->originCoins = result.before;
    state->updatedCoins = result.after;
  }
  return result;
}

Game_Manager* Game_Manager::Instance(eng::World& world) { return world.instance<Game_Manager>(); }

void Game_Manager::awake() {
  if (Game_Manager* live = Instance(world()); live && live != this) {
    // Every return to the menu scene brings a copy; the first game state keeps all its values.
    duplicate_ = true;
    world().destroy(entity().rootEntity());
    return;
  }
  world().setInstance<Game_Manager>(this);
  publishState();
}

void Game_Manager::start() {
  // Keeps a copy that awake() has marked for destruction from reading the store, updating the menu
  // or being kept across scenes.
  if (duplicate_) return;
  ended = false;
  originCoins = world().settings().getInt(PLAYER_COIN_KEY, 0);
  PlayerMode = world().settings().getInt(PLAYER_MODE_KEY, 0);
  // The menu published itself at its creation, before this start-up: its mode toggles follow the stored
  // mode, and storing the toggles' state again copies it back into PlayerMode.
  if (MenuLink* menu = MenuLink::Instance(world())) menu->SetPlayerMode();
  // The two differ only once a change is made, when changeCoins() sets them to the balance before
  // and after it.
  updatedCoins = originCoins;
  readLastCrate();
  world().keepAcrossScenes(entity().rootEntity());
  if (MenuLink* menu = MenuLink::Instance(world())) menu->SetCoins();
}

void Game_Manager::readLastCrate() {
  const eng::Settings& settings = world().settings();
  // No stored crate is an ordinary state and passes silently; an unreadable one is logged. Either
  // way selectedType and chestItems keep their values.
  if (!settings.has(LAST_CRATE_KEY)) return;
  std::string error;
  const std::optional<StoredCrate> crate = readStoredCrate(settings.getString(LAST_CRATE_KEY), error);
  if (!crate) {
    eng::log::warning(std::string("stored \"") + LAST_CRATE_KEY + "\" ignored: " + error);
    return;
  }
  // Assigned only after the whole text has passed, so the type and its items come from the same
  // crate.
  selectedType = crate->type;
  chestItems = crate->items;
}

}  // namespace ff
