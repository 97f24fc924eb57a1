// The last crate kept in the stored settings: what is read back, that a purchase stores its items with
// its price, and that a later run starts with the crate an earlier one opened.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/store/settings.h"
#include "match/game_manager.h"
#include "match_fixture.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

TEST(StoredCrate, ReadsOnlyAKnownCrateWithTheItemsItGives) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<ff::CrateType> type;  // nothing: refused
    ff::ItemList items;
  };
  // The accepted rows fix the number of items by type: four for Death, two for Standard, three for
  // Destruction. They include codes 1 and 8, while 0 and 9, just outside, are refused. The
  // Destruction row is unsorted, so the order given must survive.
  const Case cases[] = {
      {"a Death crate", "Death:5,6,7,8", ff::CrateType::Death, {5, 6, 7, 8}},
      {"a Standard crate", "Standard:1,2", ff::CrateType::Standard, {1, 2}},
      {"a Destruction crate", "Destruction:8,1,4", ff::CrateType::Destruction, {8, 1, 4}},
      {"empty", "", std::nullopt, {}},
      {"no colon", "Death", std::nullopt, {}},
      {"an unknown type", "Gold:1,2", std::nullopt, {}},
      {"a type in other case", "death:5,6,7,8", std::nullopt, {}},
      {"no items", "Epic:", std::nullopt, {}},
      {"too few items", "Death:5,6,7", std::nullopt, {}},
      {"too many items", "Standard:1,2,3", std::nullopt, {}},
      {"code 0", "Epic:0,2", std::nullopt, {}},
      {"code 9", "Epic:9,2", std::nullopt, {}},
      {"a code of two digits", "Epic:12,2", std::nullopt, {}},
      {"a trailing comma", "Epic:1,2,", std::nullopt, {}},
      {"an empty code", "Epic:1,,2", std::nullopt, {}},
      {"a sign", "Epic:-1,2", std::nullopt, {}},
      {"too long", "Death:" + std::string(100, '1'), std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::optional<ff::StoredCrate> crate = ff::readStoredCrate(c.text, error);
    // Stopping here on a mismatch keeps the code below from reading the type of a row that expects
    // a refusal.
    ASSERT_EQ(crate.has_value(), c.type.has_value()) << error;
    if (!crate) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(crate->type, *c.type);
    EXPECT_EQ(crate->items, c.items);
    EXPECT_EQ(ff::storedCrateText(crate->type, crate->items), c.text) << "written back as read";
  }
}

/// A store in memory whose writes of one key fail, inside transactions as outside.
class OneKeyFails final : public eng::Settings {
 public:
  explicit OneKeyFails(std::string key) : key_(std::move(key)) {}
  bool has(std::string_view key) const override { return at_->has(key); }
  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override { return at_->getInt(key, fallback); }
  std::string getString(std::string_view key, std::string_view fallback) const override {
    return at_->getString(key, fallback);
  }
  eng::Result setInt(std::string_view key, std::int32_t value) override { return at_->setInt(key, value); }
  eng::Result setString(std::string_view key, std::string_view value) override {
    // Fails before anything is written, and for this key alone, so the coins can be written in the
    // same transaction and must then be undone.
    if (key == key_) return eng::Result::failure("the disk is full writing " + key_);
    return at_->setString(key, value);
  }
  eng::Result remove(std::string_view key) override { return at_->remove(key); }
  // The change receives this object and not the inner store, so its writes still meet the failing
  // key. Meanwhile at_ points to the inner store, which makes the other writes part of the
  // transaction. It is set back before returning, since the inner store is only lent for the call.
  eng::Result transact(const std::function<eng::Result(eng::Settings&)>& change) override {
    return memory_->transact([&](eng::Settings& inside) {
      at_ = &inside;
      const eng::Result result = change(*this);
      at_ = memory_.get();
      return result;
    });
  }

 private:
  std::string key_;
  std::unique_ptr<eng::Settings> memory_ = eng::makeMemorySettings();
  // Members are initialised in the order declared, so this must stay below memory_, whose pointer
  // it copies.
  eng::Settings* at_ = memory_.get();
};

TEST(StoredCrate, APurchaseStoresItsItemsWithItsPriceOrNeither) {
  // The price and the extra key travel in one change, so changeStoredCoins can store both or
  // neither.
  ff::CoinChange purchase = ff::coinPrice("Death crate", 2500);
  purchase.withKey = "LastCrate";
  purchase.withValue = "Death:5,6,7,8";
  {
    SCOPED_TRACE("paid");
    auto settings = eng::makeMemorySettings();
    ASSERT_TRUE(settings->setInt("PlayerCoin", 3000));
    EXPECT_EQ(ff::changeStoredCoins(*settings, purchase).outcome, ff::CoinResult::Outcome::Saved);
    EXPECT_EQ(settings->getInt("PlayerCoin"), 500);
    EXPECT_EQ(settings->getString("LastCrate"), "Death:5,6,7,8");
  }
  {
    SCOPED_TRACE("refused");
    auto settings = eng::makeMemorySettings();
    // With 2000 coins against a price of 2500 the purchase is refused, and the crate must not be
    // stored either.
    ASSERT_TRUE(settings->setInt("PlayerCoin", 2000));
    EXPECT_EQ(ff::changeStoredCoins(*settings, purchase).outcome, ff::CoinResult::Outcome::Refused);
    EXPECT_FALSE(settings->has("LastCrate"));
  }
  {
    SCOPED_TRACE("a store that fails the write");
    OneKeyFails failing("LastCrate");
    ASSERT_TRUE(failing.setInt("PlayerCoin", 3000));
    EXPECT_EQ(ff::changeStoredCoins(failing, purchase).outcome, ff::CoinResult::Outcome::Failed);
    // The failed result of the crate's write must undo the whole transaction: 3000 remains, not
    // 3000 - 2500 = 500.
    EXPECT_EQ(failing.getInt("PlayerCoin", 0), 3000) << "the price is not taken without its items";
    EXPECT_FALSE(failing.has("LastCrate"));
  }
}

TEST(StoredCrate, ALaterRunOnTheSameFileStartsWithTheLastCrate) {
  TempDir dir;
  const std::string path = dir.path() + "/settings.db";
  {
    // The inner block ends the first run, and with it its scene, before the second opens the same
    // file.
    MatchScene first;
    first.world.replaceSettings(eng::openSqliteSettings(path));
    ASSERT_TRUE(first.world.settings().setInt("PlayerCoin", 3000));
    ff::CoinChange purchase = ff::coinPrice("Death crate", 2500);
    purchase.withKey = "LastCrate";
    purchase.withValue = ff::storedCrateText(ff::CrateType::Death, {5, 6, 7, 8});
    ASSERT_TRUE(ff::changeStoredCoins(first.world.settings(), purchase).made());
  }
  MatchScene second;
  // The file is put in place before the manager is asked for and the first step runs. Nothing here
  // sets a crate, so what the manager shows can only have come from the file.
  second.world.replaceSettings(eng::openSqliteSettings(path));
  ff::Game_Manager& gm = second.state();
  second.step();
  EXPECT_EQ(gm.selectedType, ff::CrateType::Death);
  EXPECT_EQ(gm.chestItems, (ff::ItemList{5, 6, 7, 8}));
  EXPECT_EQ(gm.originCoins, 500);

  // A value it cannot read is left aside with one line: the run starts as with nothing stored.
  MatchScene third;
  third.world.replaceSettings(eng::openSqliteSettings(path));
  // Four items is the right count for a Death crate, but 9 is no known code, so the whole value is
  // refused and not just that item.
  ASSERT_TRUE(third.world.settings().setString("LastCrate", "Death:5,6,9,8"));
  ff::Game_Manager& fresh = third.state();
  // Capturing starts after the setup and just before the step, so the one line counted comes from
  // reading the stored crate.
  eng::log::Capture capture;
  third.step();
  EXPECT_TRUE(fresh.chestItems.empty());
  EXPECT_EQ(fresh.selectedType, ff::CrateType::Standard);
  EXPECT_EQ(capture.lineCount(), 1u) << capture.text();
}

}  // namespace
}  // namespace fftest
