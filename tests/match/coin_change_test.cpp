// Changes of the coin balance: what each kind does to the stored balance and its keys, and that a
// program killed at any moment of settlements, purchases and gifts neither loses nor makes coins.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/settings.h"
#include "match/game_manager.h"
#include "match_fixture.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using Outcome = ff::CoinResult::Outcome;

// Applies coin changes to three kinds of store: one in memory, one whose writes fail and an SQLite
// file whose writer gets killed. changeStoredCoins works on a store alone and reports the balance
// before and after, while changeCoins works on a world's store and also updates the game state or
// counts a lost change in the CoinLedger. The kill test replays its fixed sequence in memory to
// learn which balances the file may hold, so a change number has to mean the same change in both
// processes.
TEST(CoinChange, EachKindChangesTheStoredBalanceAsItSays) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> stored;  // nothing: no balance stored yet
    bool giftPaid;                       // "FaceBook" stored before
    ff::CoinChange change;
    Outcome outcome;
    std::int32_t after;
  };
  // The award near the top is held at the limit: 2147483637 + 20 would pass the largest 32-bit
  // value by 10. The two prices mark the boundary, as 300 coins pay 300 and 299 coins stay
  // untouched.
  const Case cases[] = {
      {"an award adds", 100, false, ff::coinAward("match", 30), Outcome::Saved, 130},
      {"an award on nothing stored", std::nullopt, false, ff::coinAward("match", 20), Outcome::Saved, 20},
      {"an award at the top stays there", 2147483637, false, ff::coinAward("match", 20), Outcome::Saved, 2147483647},
      {"a price paid with exactly enough", 300, false, ff::coinPrice("crate", 300), Outcome::Saved, 0},
      {"a price one short is refused", 299, false, ff::coinPrice("crate", 300), Outcome::Refused, 299},
      {"a price on nothing stored is refused", std::nullopt, false, ff::coinPrice("crate", 2500), Outcome::Refused, 0},
      {"a gift pays once", 50, false, ff::coinGift("gift", 200, "FaceBook", "connected"), Outcome::Saved, 250},
      {"a gift paid before is refused", 50, true, ff::coinGift("gift", 200, "FaceBook", "connected"), Outcome::Refused,
       50},
      {"a balance set outright falls too", 9000, false, ff::coinBalanceSet("gesture", 5000), Outcome::Saved, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto settings = eng::makeMemorySettings();
    if (c.stored) {
      ASSERT_TRUE(settings->setInt("PlayerCoin", *c.stored));
    }
    if (c.giftPaid) {
      ASSERT_TRUE(settings->setString("FaceBook", "connected"));
    }
    const ff::CoinResult r = ff::changeStoredCoins(*settings, c.change);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.before, c.stored.value_or(0));
    EXPECT_EQ(r.after, c.after);
    // Read back from the store, so a result that disagrees with what was written is caught.
    EXPECT_EQ(settings->getInt("PlayerCoin"), c.after);
    // The key has to be there after both gift cases: the paid gift writes it, the refused one
    // finds it.
    if (c.change.onceKey) {
      EXPECT_EQ(settings->getString("FaceBook"), "connected");
    }
  }
}

TEST(CoinChange, AStoreThatCannotWriteMakesNoneOfItAndOneInMemoryInsteadOfAFileSaysSo) {
  {
    SCOPED_TRACE("writes fail");
    FailingSettings failing(100);
    const ff::CoinResult r = ff::changeStoredCoins(failing, ff::coinGift("gift", 200, "FaceBook", "connected"));
    EXPECT_EQ(r.outcome, Outcome::Failed);
    // Neither the 200 coins nor anything else of the gift counts: the balance stays 100, not 300.
    EXPECT_EQ(r.after, 100);
    EXPECT_NE(r.error.find("the disk is full"), std::string::npos) << r.error;
    EXPECT_FALSE(r.made());
  }
  {
    SCOPED_TRACE("kept in memory");
    // Memory settings given a reason stand in for a file that could not be opened. The change is
    // then made but reported as Unsaved, with that reason in the error.
    auto fallback = eng::makeMemorySettings("the settings file /x/settings.db cannot be opened");
    const ff::CoinResult r = ff::changeStoredCoins(*fallback, ff::coinAward("match", 40));
    EXPECT_EQ(r.outcome, Outcome::Unsaved);
    EXPECT_EQ(r.after, 40) << "the coins hold for the run";
    EXPECT_TRUE(r.made());
    EXPECT_NE(r.error.find("/x/settings.db"), std::string::npos) << r.error;
  }
}

class WorldCoins : public ::testing::Test, public MatchScene {};

TEST_F(WorldCoins, AChangeMadeHandsTheStoresBalanceToTheGameStateAndOneNotKeptIsCounted) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  // 7 matches no stored balance in this test, so any write to the game state would show.
  state().originCoins = state().updatedCoins = 7;
  EXPECT_EQ(ff::changeCoins(world, ff::coinPrice("crate", 300)).outcome, Outcome::Refused);
  EXPECT_EQ(state().updatedCoins, 7) << "a change not made leaves the game state alone";
  // Another game on the folder won coins meanwhile: the change adds to what the store holds.
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 500));
  EXPECT_EQ(ff::changeCoins(world, ff::coinAward("match", 20)).outcome, Outcome::Saved);
  EXPECT_EQ(state().originCoins, 500);
  EXPECT_EQ(state().updatedCoins, 520);
  // The ledger does not exist until a change is lost; the refused price did not create it.
  EXPECT_EQ(world.findSystem<ff::CoinLedger>(), nullptr) << "nothing lost";

  // From here writes fail, on a store that starts at the 520 coins reached above.
  world.replaceSettings(std::make_unique<FailingSettings>(520));
  eng::log::Capture capture;
  EXPECT_EQ(ff::changeCoins(world, ff::coinAward("match settlement", 20)).outcome, Outcome::Failed);
  // One lost change gives exactly one log line.
  EXPECT_EQ(capture.lineCount(), 1u) << capture.text();
  const ff::CoinLedger* ledger = world.findSystem<ff::CoinLedger>();
  ASSERT_NE(ledger, nullptr);
  EXPECT_EQ(ledger->lostChanges, 1);
  EXPECT_NE(ledger->untold.find("could not be saved"), std::string::npos) << ledger->untold;
}

// ---- A kill at any moment ----

/// Change `j` of a fixed sequence: an award, a price, a gift under a key of its own.
ff::CoinChange changeNumber(int j, std::vector<std::string>& keys) {
  // Awards run from 20 to 26, so three changes lose about 77 coins on average. Starting at 1000
  // the balance goes 1020, 720, 920, and by change 31 only 252 are left, so that price is refused.
  // The sequence thus covers refusals too.
  switch (j % 3) {
    case 0:
      return ff::coinAward("match settlement", 20 + j % 7);
    case 1:
      return ff::coinPrice("Destruction crate", 300);
    default:
      // Each gift has its own key and so pays once; `j` must lie within `keys`.
      return ff::coinGift("gift", 200, keys[static_cast<std::size_t>(j)].c_str(), "connected");
  }
}

/// The balance after the first `n` changes from `start`, with which gifts they paid.
std::int32_t balanceAfter(int n, std::int32_t start, std::vector<std::string>& keys) {
  auto settings = eng::makeMemorySettings();
  EXPECT_TRUE(settings->setInt("PlayerCoin", start));
  // Results are dropped because refused prices are part of the sequence.
  for (int j = 0; j < n; ++j) (void)ff::changeStoredCoins(*settings, changeNumber(j, keys));
  return settings->getInt("PlayerCoin");
}

// A child process makes the changes on a file while the parent kills it after a random delay. A
// pipe tells the parent how far the child came, which leaves just two balances the file may hold.
TEST(CoinChangeKilled, AKillAtAnyMomentNeitherLosesNorMakesCoins) {
  constexpr int ROUNDS = 40;
  constexpr int CHANGES = 400;
  constexpr std::int32_t START = 1000;
  std::vector<std::string> keys;
  for (int j = 0; j < CHANGES; ++j) keys.push_back("Gift" + std::to_string(j));
  // The fixed seed repeats the same delays on each run, though where a kill lands still depends on
  // the machine's speed.
  std::mt19937 random(17);
  eng::log::setConsoleLevel(eng::log::Level::Error);
  int killedMidway = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    const std::string path = dir.file("settings.db");
    // This store is closed again before the fork, since an SQLite connection must not be carried
    // into a child process.
    ASSERT_TRUE(eng::openSqliteSettings(path)->setInt("PlayerCoin", START));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Says which change it begins before it begins it, and makes them until killed.
      close(fds[0]);
      // Opened after the fork, so the connection is the child's own.
      auto store = eng::openSqliteSettings(path);
      for (int j = 0; store && j < CHANGES; ++j) {
        // Written before the change is made, so the last number in the pipe names the one change
        // that may be half done. All 400 numbers are small enough together that the child does not
        // wait for a reader.
        if (write(fds[1], &j, sizeof j) != sizeof j) break;
        (void)ff::changeStoredCoins(*store, changeNumber(j, keys));
      }
      // Leaves without unwinding, so the child's copies of the temporary folder and the test
      // runner do no cleanup of their own.
      _exit(0);
    }
    // The parent has to give up its writing end, or the reading loop below would wait for an end
    // that does not come.
    close(fds[1]);
    int begun = -1;
    // The first change, then a kill at a moment that moves over the round.
    if (read(fds[0], &begun, sizeof begun) == sizeof begun)
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
    kill(child, SIGKILL);
    // Waiting first means the child can write nothing more, so the loop after it drains the pipe
    // down to the final number. A child that had already finished is handled the same way.
    waitpid(child, nullptr, 0);
    for (int j; read(fds[0], &j, sizeof j) == sizeof j;) begun = j;
    close(fds[0]);
    ASSERT_GE(begun, 0);
    // Number 399 is the last change, so a child that got there does not count as stopped midway.
    if (begun < CHANGES - 1) ++killedMidway;

    // Every change before the last one begun is made; that one is made whole or not at all.
    auto after = eng::openSqliteSettings(path);
    ASSERT_NE(after, nullptr);
    const std::int32_t stored = after->getInt("PlayerCoin", -1);
    // If change 1, a price, was the last begun, the file may hold 1020 without it or 720 with it,
    // and nothing else.
    const std::int32_t without = balanceAfter(begun, START, keys);
    const std::int32_t with = balanceAfter(begun + 1, START, keys);
    EXPECT_TRUE(stored == without || stored == with)
        << "stored " << stored << ", expected " << without << " or " << with << " after change " << begun;
    // Gifts are changes 2, 5, 8 and so on; the earlier ones were completed, so their keys must be
    // stored.
    for (int j = 2; j < begun; j += 3) EXPECT_TRUE(after->has(keys[static_cast<std::size_t>(j)])) << j;
    // With change 2 the last begun, the key Gift2 goes with 920 coins and its absence with 720.
    if (begun % 3 == 2) {
      EXPECT_EQ(after->has(keys[static_cast<std::size_t>(begun)]), stored == with && with != without)
          << "a gift's key is stored exactly when its coins are";
    }
    // A change is announced before it is made, so no key beyond the last number may exist.
    for (int j = begun + 1; j < CHANGES; ++j) EXPECT_FALSE(after->has(keys[static_cast<std::size_t>(j)])) << j;
  }
  eng::log::setConsoleLevel(eng::log::Level::Info);
  // Guards the test's own worth: if the child mostly finished before the kill, the rounds would
  // prove little. At least 21 of the 40 must stop midway.
  EXPECT_GT(killedMidway, ROUNDS / 2) << "most kills fell in the middle of the sequence";
}

}  // namespace
}  // namespace fftest
