// The game-over panel: showing the match's coins and settling them.

#include "match/game_over_panel.h"

#include <string>

#include <vector>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "match/game_manager.h"
#include "match/game_play.h"
#include "platform/number_effect.h"

namespace ff {

namespace {

// Fields and operations are bound by string name, so the strings are a contract of their own:
// renaming a C++ member leaves the registered name as it was. The four operations are the ways a
// match's coins are collected, retried or dropped.
const eng::ComponentRegistration<GameOverPanel> registration(
    "GameOverPanel", [](eng::TypeBuilder<GameOverPanel>& type) {
      type.field("earnedCoinTxt", &GameOverPanel::earnedCoinTxt)
          .field("coinTxt", &GameOverPanel::coinTxt)
          .field("summaryTxt", &GameOverPanel::summaryTxt)
          .field("saveFailed", &GameOverPanel::saveFailed)
          .field("saveFailedTxt", &GameOverPanel::saveFailedTxt)
          .op("CollectCoins", &GameOverPanel::CollectCoins)
          .op("CollectCoinsAfterAD", &GameOverPanel::CollectCoinsAfterAD)
          .op("RetrySettlement", &GameOverPanel::RetrySettlement)
          .op("GiveUpCoins", &GameOverPanel::GiveUpCoins);
    });

// A pointer that went down in this frame counts as well as one held longer, so a press that
// coincides with the opening also locks the buttons.
bool anyPointerHeld(eng::World& world) {
  for (const eng::PointerState& p : world.input().pointers())
    if (p.held || p.pressed) return true;
  return false;
}

}  // namespace

std::string matchSummaryText(const MatchTally& tally) {
  // The fraction is cut, not rounded: 83.9 seconds become 83, shown as "1:23", and 65 becomes
  // "1:05". Minutes do not roll over into hours, so 3600 seconds read "60:00".
  const int seconds = static_cast<int>(tally.secondsAlive);
  const int s = seconds % 60;
  return "Kills " + std::to_string(tally.kills) + "   Hits " + std::to_string(tally.hits) + "   Alive " +
         std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s) + "   Coins +" +
         std::to_string(tally.coins);
}

GameOverPanel* GameOverPanel::Instance(eng::World& world) { return world.instance<GameOverPanel>(); }

void GameOverPanel::onEnable() {
  GamePlay* match = GamePlay::Instance(world());
  if (earnedCoinTxt && match) earnedCoinTxt->setText(std::to_string(match->earnedCoins));
  // The comparison with `this` lets the same panel be enabled again without destroying itself.
  if (GameOverPanel* live = Instance(world()); live && live != this) world().destroy(*live);
  world().setInstance<GameOverPanel>(this);
  if (coinTxt && match) {
    // Read from the store, not from the match's Coins, which already contain the earned ones: with
    // 100 stored and 40 earned this shows 100, not 140.
    const std::int32_t stored = match->GetOriginCoins();
    coinTxt->setText(std::to_string(stored));
    if (NumberEffect* counter = coinTxt->entity().get<NumberEffect>()) {
      counter->mark = stored;
      counter->num = stored;
    }
  }
  if (summaryTxt && match) summaryTxt->setText(matchSummaryText(match->tally()));
  if (Game_Manager* state = Game_Manager::Instance(world())) state->gameOver = true;
  locked_ = anyPointerHeld(world());
  if (locked_) setButtonsInteractable(false);
}

void GameOverPanel::update() {
  // Looks at every pointer, not only those down at the opening, so a second finger put down before
  // the first lifts keeps the lock.
  if (!locked_ || anyPointerHeld(world())) return;
  locked_ = false;
  setButtonsInteractable(true);
}

void GameOverPanel::setButtonsInteractable(bool on) {
  // Every button of the whole game-over panel: its parent entity is the panel object.
  eng::Transform* top = entity().transform().parent();
  // Walks the tree with an explicit stack. Without a parent the walk starts at this entity.
  // Earlier button states are not remembered: unlocking makes each button it reaches interactable.
  std::vector<eng::Entity*> todo{top ? &top->entity() : &entity()};
  while (!todo.empty()) {
    eng::Entity* e = todo.back();
    todo.pop_back();
    if (auto* button = e->get<eng::Button>()) button->interactable = on;
    for (eng::Transform* child : e->transform().children()) todo.push_back(&child->entity());
  }
}

void GameOverPanel::CollectCoins() {
  GamePlay* match = GamePlay::Instance(world());
  if (match) collect(*match, match->earnedCoins);
}

void GameOverPanel::CollectCoinsAfterAD() {
  GamePlay* match = GamePlay::Instance(world());
  // 40 earned coins settle as 80; coinSum holds a doubled amount that is too large at the top of
  // the 32-bit range.
  if (match) collect(*match, coinSum(match->earnedCoins, match->earnedCoins));
}

void GameOverPanel::collect(GamePlay& match, std::int32_t coins) {
  if (collected_) return;
  // Set before the attempt and not cleared on failure, so neither collect button can settle a
  // second time. Further attempts go through RetrySettlement, which bypasses this flag.
  collected_ = true;
  settle(match, coins, false);
}

void GameOverPanel::settle(GamePlay& match, std::int32_t coins, bool retry) {
  const CoinResult result = match.settleCoins(coins, retry);
  if (result.outcome == CoinResult::Outcome::Failed) {
    // Kept here, not lost on the way to the menu: the store may take them on the next try (a lock
    // another game held, a disk with room again).
    waiting_ = coins;
    if (saveFailedTxt)
      saveFailedTxt->setText("Your coins could not be saved.\n+" + std::to_string(coins) +
                             " wait here until they are.\nTry again, or give them up.");
    showSaveFailed(true);
    return;
  }
  // When the change was made, settleCoins has already started the way back to the menu. Clearing
  // the amount turns later retry and give-up calls into no-ops.
  waiting_.reset();
  showSaveFailed(false);
  // Only coins the store kept for good count as collected; the menu tells the player of the others.
  settled_ = result.outcome == CoinResult::Outcome::Saved;
}

void GameOverPanel::RetrySettlement() {
  GamePlay* match = GamePlay::Instance(world());
  // The amount is passed by value, so settle can clear or rewrite `waiting_` meanwhile.
  if (match && waiting_) settle(*match, *waiting_, true);
}

void GameOverPanel::GiveUpCoins() {
  GamePlay* match = GamePlay::Instance(world());
  if (!match || !waiting_) return;
  eng::log::warning("game over: " + std::to_string(*waiting_) + " coins given up; the store could not take them");
  // Cleared before leaving, so a second press finds nothing to give up. BackToMenu is called
  // directly because settleCoins would try the store again.
  waiting_.reset();
  showSaveFailed(false);
  match->BackToMenu();
}

void GameOverPanel::showSaveFailed(bool on) {
  if (eng::Entity* mask = saveFailed.get(); mask && mask->activeSelf() != on) mask->setActive(on);
}

}  // namespace ff
